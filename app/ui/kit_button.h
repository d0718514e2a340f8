#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QAbstractButton>

namespace orvex {

// The kit's push buttons: filled (accent), outlined (hairline side) and text buttons, 24 high,
// 12/600 labels, radius 3. Colours are read when they paint.
class ORVEX_APP_EXPORT KitButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { filled, outlined, text };

    KitButton(Kind kind, const QString &label, QWidget *parent = nullptr);

    void setColors(ColorGetter background, ColorGetter foreground);
    void setForeground(ColorGetter foreground);
    void setBorderColor(ColorGetter border);
    void setGlyph(char32_t codePoint, qreal size = 14);
    // Shows `widget` of a fixed size in front of the label in place of a glyph; the button owns it.
    void setLeadingWidget(QWidget *widget);
    // While busy a turning ring stands in for the glyph; the glyph returns afterwards.
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    void setFixedButtonHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal leadingWidth() const;

    Kind _kind;
    ColorGetter _background;
    ColorGetter _foreground;
    ColorGetter _border;
    char32_t _glyph = 0;
    qreal _glyphSize = 14;
    QWidget *_leading = nullptr;
    QWidget *_spinner = nullptr;
    bool _busy = false;
    int _height = 24;
    bool _hovered = false;
};

// A 24 by 24 icon button showing one glyph at 16.
class ORVEX_APP_EXPORT KitIconButton : public QAbstractButton {
    Q_OBJECT
public:
    KitIconButton(char32_t codePoint, ColorGetter color, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t _glyph;
    ColorGetter _color;
};

} // namespace orvex
