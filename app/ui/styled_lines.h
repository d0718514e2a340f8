#pragma once

#include "app/app_export.h"
#include "app/ui/shaped_line.h"
#include "app/ui/text_style.h"

#include <QFont>
#include <QStringList>

#include <array>
#include <optional>

class QPainter;

namespace orvex {

// A text in one style cut with an ellipsis after `maxLines` lines, measured once per width: the
// text of a styled text, and of cards that paint their texts themselves.
class ORVEX_APP_EXPORT StyledLines {
public:
    StyledLines(const QString &text, const TextStyle &style, int maxLines = 1);

    void setText(const QString &text);
    const QString &text() const { return _text; }
    void setMaxLines(int lines);
    int maxLines() const { return _maxLines; }
    const TextStyle &style() const { return _style; }
    const QFont &font() const { return _font; }
    qreal lineAdvance() const { return _lineAdvance; }
    // Width of the text on one line, rounded up to a whole pixel.
    int naturalWidth() const;
    // Measured since the text was last set.
    bool measured() const { return _whole.has_value(); }
    int heightForWidth(int width) const;
    // The lines as shown at `width`, each already cut to it.
    QStringList linesAt(int width) const;
    bool elidedAt(int width) const;
    // Draws the lines in `box` with the painter's pen.
    void paint(QPainter &painter, const QRect &box, Qt::Alignment alignment) const;

private:
    // The lines at one width, and whether the whole text fits on the first.
    struct Lines {
        int width = -1;
        QStringList lines;
        bool fits = false;
    };

    // The whole text shaped once on one line: measured by the layouts, drawn when it fits.
    const ShapedLine &shapedWhole() const;
    bool hasLineBreak() const;
    bool fitsOnOneLine(int width) const;
    const Lines &linesFor(int width) const;
    Lines layOutLines(int width) const;
    Lines wrapLines(int width) const;
    void forgetLayout();

    QString _text;
    TextStyle _style;
    QFont _font;
    qreal _lineAdvance;
    int _maxLines;
    // Layouts ask for hints and heights again and again: the text is measured once per width.
    mutable std::optional<ShapedLine> _whole;
    mutable std::array<Lines, 2> _linesAt;
};

} // namespace orvex
