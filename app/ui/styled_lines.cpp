#include "app/ui/styled_lines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvex {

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

int StyledLines::heightForWidth(int width) const
{
    const qsizetype lines = _maxLines > 1 ? qMax<qsizetype>(1, linesAt(width).size()) : 1;
    return int(std::ceil(_lineAdvance * lines));
}

bool StyledLines::elidedAt(int width) const
{
    if (fitsOnOneLine(width))
        return false;
    const QStringList lines = linesAt(width);
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
}

void StyledLines::forgetLayout()
{
    _whole.reset();
    for (auto &[width, lines] : _linesAt)
        width = -1;
}

QStringList StyledLines::linesAt(int width) const
{
    for (const auto &[measured, lines] : _linesAt) {
        if (measured == width)
            return lines;
    }
    // The older of the two goes.
    std::swap(_linesAt[0], _linesAt[1]);
    _linesAt[0] = {width, layOutLines(width)};
    return _linesAt[0].second;
}

QStringList StyledLines::layOutLines(int width) const
{
    const QFontMetricsF metrics(_font);
    QStringList lines;
    if (_maxLines == 1) {
        // A text that fits is shown whole; only a longer one needs cutting.
        lines << (naturalWidth() <= width ? _text
                                          : metrics.elidedText(_text, Qt::ElideRight, width));
        return lines;
    }
    // Text that fits on one line needs no line breaking.
    if (fitsOnOneLine(width)) {
        lines << _text.trimmed();
        return lines;
    }
    QTextLayout layout(_text, _font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == _maxLines) {
            lines << metrics.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << _text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

bool StyledLines::fitsOnOneLine(int width) const
{
    return naturalWidth() <= width && !_text.contains(QLatin1Char('\n'))
        && !_text.contains(QChar::LineSeparator);
}

void StyledLines::paint(QPainter &painter, const QRect &box, Qt::Alignment alignment) const
{
    painter.setFont(_font);
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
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
    const QStringList lines = linesAt(box.width());
    const qreal blockHeight = _lineAdvance * lines.size();
    qreal top = box.top();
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
