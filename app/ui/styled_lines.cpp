/*
 * Lays out and paints one styled text, cut to a maximum number of lines. Two caches carry the
 * work: the whole text shaped on one line, and the lines at the two widths laid out last.
 * Measuring, elision checks and painting fill them on demand from const methods, so a change of
 * text or line limit has to drop both. Text that fits on one line is normally painted from the
 * shaped copy, other text line by line.
 */
#include "app/ui/styled_lines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvex {

// The free function needs its namespace here, since the member `lineAdvance()` hides it. A limit
// below 1 becomes 1.
StyledLines::StyledLines(const QString &text, const TextStyle &style, int maxLines)
    : _text(text),
      _style(style),
      _font(textFont(style)),
      _lineAdvance(orvex::lineAdvance(style)),
      _maxLines(qMax(1, maxLines))
{
}

void StyledLines::setText(const QString &text)
{
    _text = text;
    forgetLayout();
}

void StyledLines::setMaxLines(int lines)
{
    _maxLines = qMax(1, lines);
    forgetLayout();
}

const ShapedLine &StyledLines::shapedWhole() const
{
    if (!_whole)
        _whole.emplace(_text, _font);
    return *_whole;
}

int StyledLines::naturalWidth() const
{
    return int(std::ceil(shapedWhole().advance()));
}

// Rounded up so that the last line keeps its fraction of a pixel: three lines of 15.6 take 46.8,
// hence 47. A one-line text is answered without any layout.
int StyledLines::heightForWidth(int width) const
{
    const qsizetype lines = _maxLines > 1 ? qMax<qsizetype>(1, linesAt(width).size()) : 1;
    return int(std::ceil(_lineAdvance * lines));
}

bool StyledLines::elidedAt(int width) const
{
    if (fitsOnOneLine(width))
        return false;
    // U+2026 is the ellipsis that `elidedText` puts at the end of a cut line.
    const QStringList &lines = linesFor(width).lines;
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
}

void StyledLines::forgetLayout()
{
    _whole.reset();
    // No real width is negative, so -1 makes both slots miss on the next lookup.
    for (Lines &lines : _linesAt)
        lines.width = -1;
}

QStringList StyledLines::linesAt(int width) const
{
    return linesFor(width).lines;
}

// The reference points into the cache and holds only until another width is laid out or the layout
// is forgotten.
const StyledLines::Lines &StyledLines::linesFor(int width) const
{
    for (const Lines &lines : _linesAt) {
        if (lines.width == width)
            return lines;
    }
    // The older of the two goes.
    std::swap(_linesAt[0], _linesAt[1]);
    // With widths {200, 120} held, asking for 300 swaps them to {120, 200} and overwrites the
    // first, leaving {300, 200}. A hit does not reorder the slots.
    _linesAt[0] = layOutLines(width);
    return _linesAt[0];
}

StyledLines::Lines StyledLines::layOutLines(int width) const
{
    Lines laid {width, {}, false};
    // Wrapping comes first while nothing is shaped yet: if the text turns out to fit, `wrapLines`
    // hands over its own layout as the shaped text, and the text is shaped once instead of twice.
    if (_maxLines > 1 && !_whole)
        return wrapLines(width);
    // Text that fits on one line is shown whole and needs no line breaking.
    laid.fits = naturalWidth() <= width && !hasLineBreak();
    if (laid.fits) {
        // With several lines allowed the text is trimmed, as `wrapLines` trims its lines, so both
        // routes give the same result.
        laid.lines << (_maxLines == 1 ? _text : _text.trimmed());
        return laid;
    }
    if (_maxLines > 1)
        return wrapLines(width);
    laid.lines << QFontMetricsF(_font).elidedText(_text, Qt::ElideRight, width);
    return laid;
}

StyledLines::Lines StyledLines::wrapLines(int width) const
{
    const QFontMetricsF metrics(_font);
    Lines laid {width, {}, false};
    auto layout = std::make_shared<QTextLayout>(_text, _font);
    // Keeps the shaping data after `endLayout`, because the layout may be kept for drawing.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // The last line allowed takes all the remaining text, not just its own part, so an
        // ellipsis appears only when that rest is too wide. With a limit of 2, this is reached
        // once one line is stored.
        if (laid.lines.size() + 1 == _maxLines) {
            laid.lines << metrics.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        laid.lines << _text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout->endLayout();
    // The whole text on the first line: that line is the text shaped whole, kept for drawing
    // instead of shaping it again.
    laid.fits = layout->lineCount() == 1 && layout->lineAt(0).textLength() == _text.size()
        && !hasLineBreak();
    if (laid.fits && !_whole)
        _whole.emplace(std::move(layout));
    return laid;
}

bool StyledLines::hasLineBreak() const
{
    return _text.contains(QLatin1Char('\n')) || _text.contains(QChar::LineSeparator);
}

// Reuses the answer of a width already laid out; otherwise the natural width decides, without
// breaking lines.
bool StyledLines::fitsOnOneLine(int width) const
{
    for (const Lines &lines : _linesAt) {
        if (lines.width == width)
            return lines.fits;
    }
    return naturalWidth() <= width && !hasLineBreak();
}

void StyledLines::paint(QPainter &painter, const QRect &box, Qt::Alignment alignment) const
{
    painter.setFont(_font);
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // A shaped line taller than the line advance, for example through a fallback font, goes the
    // slower way below.
    if (fitsOnOneLine(box.width()) && shapedWhole().height() <= _lineAdvance) {
        // Placed where a one-line drawText in the line box would, without shaping it again.
        qreal lineTop = box.top();
        if (alignment & Qt::AlignVCenter)
            lineTop += (box.height() - _lineAdvance) / 2;
        else if (alignment & Qt::AlignBottom)
            lineTop += box.height() - _lineAdvance;
        shapedWhole().draw(painter, QRectF(box.left(), lineTop, box.width(), _lineAdvance),
            horizontal | Qt::AlignVCenter);
        return;
    }
    const QStringList &lines = linesFor(box.width()).lines;
    const qreal blockHeight = _lineAdvance * lines.size();
    qreal top = box.top();
    // Two lines of 15 in a box 40 high start 5 below its top. A block taller than the box gets a
    // negative offset and sticks out equally above and below.
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - blockHeight) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - blockHeight;
    for (const QString &text : lines) {
        const QRectF line(box.left(), top, box.width(), _lineAdvance);
        painter.drawText(line, int(horizontal) | Qt::AlignVCenter, text);
        top += _lineAdvance;
    }
}

} // namespace orvex
