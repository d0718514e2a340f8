#include "app/ui/styled_text.h"

#include "app/ui/material_icons.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace orvex {

StyledText::StyledText(
    const QString &text, const TextStyle &style, ColorGetter color, QWidget *parent)
    : QWidget(parent),
      _text(text),
      _style(style),
      _font(textFont(style)),
      _lineAdvance(lineAdvance(style)),
      _color(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledText::setText(const QString &text)
{
    if (text == _text)
        return;
    // Polls change digits more often than widths: a one-line text as wide as before keeps every
    // layout above it as it is.
    const int widthBefore = _whole && _maxLines == 1 ? naturalWidth() : -1;
    _text = text;
    forgetLayout();
    if (widthBefore < 0 || naturalWidth() != widthBefore)
        updateGeometry();
    update();
}

void StyledText::setColor(ColorGetter color)
{
    _color = color;
    update();
}

void StyledText::setMaxLines(int lines)
{
    _maxLines = qMax(1, lines);
    forgetLayout();
    QSizePolicy policy = sizePolicy();
    // Wrapped text takes the height its width needs.
    policy.setVerticalPolicy(_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

void StyledText::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

const ShapedLine &StyledText::shapedWhole() const
{
    if (!_whole)
        _whole.emplace(_text, _font);
    return *_whole;
}

int StyledText::naturalWidth() const
{
    return int(std::ceil(shapedWhole().advance()));
}

QSize StyledText::sizeHint() const
{
    const int lines = _maxLines > 1 ? int(linesFor(naturalWidth()).size()) : 1;
    return {naturalWidth(), int(std::ceil(_lineAdvance * lines))};
}

QSize StyledText::minimumSizeHint() const
{
    return {0, int(std::ceil(_lineAdvance))};
}

int StyledText::heightForWidth(int width) const
{
    const qsizetype lines = _maxLines > 1 ? qMax<qsizetype>(1, linesFor(width).size()) : 1;
    return int(std::ceil(_lineAdvance * lines));
}

void StyledText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layouts that do not ask for height-for-width still leave room for every line shown.
    if (_maxLines > 1)
        setMinimumHeight(heightForWidth(event->size().width()));
}

QStringList StyledText::visibleLines() const
{
    return linesFor(width());
}

bool StyledText::elided() const
{
    if (fitsOnOneLine(width()))
        return false;
    const QStringList lines = visibleLines();
    return !lines.isEmpty() && lines.last().endsWith(QChar(0x2026));
}

bool StyledText::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), _text, this);
        return true;
    }
    return QWidget::event(event);
}

void StyledText::forgetLayout()
{
    _whole.reset();
    for (auto &[width, lines] : _linesAt)
        width = -1;
}

QStringList StyledText::linesFor(int width) const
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

QStringList StyledText::layOutLines(int width) const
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

bool StyledText::fitsOnOneLine(int width) const
{
    return naturalWidth() <= width && !_text.contains(QLatin1Char('\n'))
        && !_text.contains(QChar::LineSeparator);
}

// Places the shaped text where a one-line drawText in the line box would, without shaping it again.
void StyledText::drawWhole(QPainter &painter) const
{
    qreal lineTop = 0;
    if (_alignment & Qt::AlignVCenter)
        lineTop = (height() - _lineAdvance) / 2;
    else if (_alignment & Qt::AlignBottom)
        lineTop = height() - _lineAdvance;
    shapedWhole().draw(painter, QRectF(0, lineTop, width(), _lineAdvance),
        (_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(_font);
    painter.setPen(_color());
    if (fitsOnOneLine(width()) && shapedWhole().height() <= _lineAdvance) {
        drawWhole(painter);
        return;
    }
    const qreal advance = _lineAdvance;
    const QStringList lines = visibleLines();
    const qreal blockHeight = advance * lines.size();
    qreal top = 0;
    if (_alignment & Qt::AlignVCenter)
        top = (height() - blockHeight) / 2;
    else if (_alignment & Qt::AlignBottom)
        top = height() - blockHeight;
    for (const QString &text : lines) {
        const QRectF box(0, top, width(), advance);
        painter.drawText(box, int(_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text);
        top += advance;
    }
}

IconGlyph::IconGlyph(char32_t codePoint, qreal size, ColorGetter color, QWidget *parent)
    : QWidget(parent), _glyph(materialGlyph(codePoint)), _size(size), _color(color)
{
    setFixedSize(sizeHint());
}

void IconGlyph::setColor(ColorGetter color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

void IconGlyph::setGlyph(char32_t codePoint)
{
    QString glyph = materialGlyph(codePoint);
    if (glyph == _glyph)
        return;
    _glyph = std::move(glyph);
    update();
}

QSize IconGlyph::sizeHint() const
{
    const int side = int(std::ceil(_size));
    return {side, side};
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(materialIconFont(_size));
    painter.setPen(_color());
    painter.drawText(rect(), Qt::AlignCenter, _glyph);
}

} // namespace orvex

#include "moc_styled_text.cpp"
