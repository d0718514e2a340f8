#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/styled_lines.h"

#include <QWidget>

namespace orvex {

// A read-only text in one style, cut with an ellipsis after `maxLines` lines. Reads its colour
// when it paints.
class ORVEX_APP_EXPORT StyledText : public QWidget {
    Q_OBJECT
public:
    StyledText(
        const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return _lines.text(); }
    void setColor(ColorGetter color);
    ColorGetter color() const { return _color; }
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    const TextStyle &style() const { return _lines.style(); }
    // Width of the text on one line, rounded up to a whole pixel.
    int naturalWidth() const;
    // The lines as shown, each already cut to the width.
    QStringList visibleLines() const;
    // Cut short with an ellipsis at its width; without a tooltip of its own it then shows the
    // whole text as one.
    bool elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _lines.maxLines() > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    StyledLines _lines;
    ColorGetter _color;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A Material Icons glyph at a size, coloured at paint time.
class ORVEX_APP_EXPORT IconGlyph : public QWidget {
    Q_OBJECT
public:
    IconGlyph(char32_t codePoint, qreal size, ColorGetter color, QWidget *parent = nullptr);

    void setColor(ColorGetter color);
    void setGlyph(char32_t codePoint);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _glyph;
    qreal _size;
    ColorGetter _color;
};

} // namespace orvex
