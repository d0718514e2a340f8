/*
 * Sizes, paints and hit-tests a Markdown table row by row. The constructor estimates the width of
 * every cell; rowSize() turns these into column widths for the room given and measures a row's
 * height when first asked. paintRow() and runAt() then build the cell's segments and lines anew
 * through the same two functions, so a hit matches what is drawn. Both rely on the columns of the
 * last rowSize() call, which therefore has to come first.
 */
#include "app/ui/research_markdown_table.h"

#include "app/ui/long_run_breaker.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/research_markdown_policy.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace orvex {

namespace {

constexpr qreal kPadding = 10;
constexpr qreal kBorder = 1;
// The least a squeezed column gets, even if the table then grows wider than its room. Columns that
// need less keep their own width.
constexpr qreal kMinColumn = 24;
// Body cells: 12 px at line height 1.5; header cells at 1.3, rounded up.
constexpr qreal kBodyLine = 18;
constexpr qreal kHeaderLine = 16;
// Chips are framed with room on both sides.
const QString kChipPad = QStringLiteral("\u00A0\u00A0");

// Measuring and drawing both take their fonts from here; a font changed in one place alone would
// make the estimated widths wrong.
QFont cellFont(const MarkdownInline &run, bool header)
{
    switch (run.kind) {
    case MarkdownInline::Kind::code:
        return researchFont(11, 400, true);
    case MarkdownInline::Kind::stock:
        return researchFont(11);
    default: {
        QFont font = researchFont(12, run.strong ? 700 : (header ? 600 : 400));
        font.setItalic(run.emphasis);
        return font;
    }
    }
}

// Widths of characters in one font, looked up once: summing them estimates a cell's width without
// shaping it. Kerning only narrows Latin text; other scripts are measured whole.
class Advances {
public:
    // -1 marks a width not looked up yet, as 0 can be a real one.
    explicit Advances(const QFont &font) : _metrics(font) { _latin.fill(-1); }

    qreal width(QStringView text)
    {
        qreal width = 0;
        for (const QChar c : text) {
            // One character beyond the table drops the sum so far and has the whole text measured
            // instead.
            if (c.unicode() >= _latin.size())
                return _metrics.horizontalAdvance(text.toString());
            qreal &advance = _latin[c.unicode()];
            if (advance < 0)
                advance = _metrics.horizontalAdvance(c);
            width += advance;
        }
        return width;
    }

private:
    QFontMetricsF _metrics;
    std::array<qreal, 0x300> _latin;
};

// One advance table per font a cell uses.
class CellMeasure {
public:
    // Key 0 is code, 1 is stock, and the rest add up from 2: a strong, emphasised header run gives
    // 2 + 1 + 2 + 4 = 9, the last of the ten places.
    qreal width(const MarkdownInline &run, QStringView text, bool header)
    {
        int key = 0;
        if (run.kind == MarkdownInline::Kind::stock)
            key = 1;
        else if (run.kind != MarkdownInline::Kind::code)
            key = 2 + (run.strong ? 1 : 0) + (run.emphasis ? 2 : 0) + (header ? 4 : 0);
        std::unique_ptr<Advances> &advances = _fonts[key];
        if (!advances)
            advances = std::make_unique<Advances>(cellFont(run, header));
        return advances->width(text);
    }

private:
    std::array<std::unique_ptr<Advances>, 10> _fonts;
};

Qt::Alignment alignmentOf(MarkdownBlock::Alignment alignment)
{
    switch (alignment) {
    case MarkdownBlock::Alignment::center:
        return Qt::AlignHCenter;
    case MarkdownBlock::Alignment::right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// Natural widths 40, 120 and 300 in a room of 300 start with a share of 100: the first column
// keeps 40 and leaves 260 for two. The share is now 130, so the second keeps 120, and the third
// gets the remaining 140.
QList<qreal> researchTableColumnWidths(const QList<qreal> &natural, qreal available)
{
    qreal total = 0;
    for (const qreal width : natural)
        total += width;
    if (total <= available)
        return natural;
    // Share the room equally; columns that need less give the rest back to the others.
    QList<qreal> widths(natural.size(), -1);
    qreal room = qMax<qreal>(0, available);
    qsizetype open = natural.size();
    for (bool settled = true; settled && open > 0;) {
        settled = false;
        // Fixed for the whole pass. What a column gives back counts from the next pass on, and the
        // loop ends with a pass that settles none.
        const qreal share = room / qreal(open);
        for (qsizetype i = 0; i < natural.size(); ++i) {
            if (widths[i] < 0 && natural[i] <= share) {
                widths[i] = natural[i];
                room -= natural[i];
                --open;
                settled = true;
            }
        }
    }
    // Rounded down so that the open columns together do not exceed the room, unless the minimum
    // applies.
    const qreal share = open > 0 ? qMax(kMinColumn, std::floor(room / qreal(open))) : 0;
    for (qreal &width : widths) {
        if (width < 0)
            width = share;
    }
    return widths;
}

// A cell's content in display order: text with its formats, or a loaded picture on lines of its
// own.
struct ResearchTable::Segment {
    // The stretch of the segment's text that one inline run fills, break characters included.
    // `run` is the run's index in the cell, which leads a hit back to the parsed inline.
    struct Span {
        int start;
        int length;
        int run;
        bool chip;
    };
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<Span> spans;
    QImage picture;
};

// The lines of one cell at one width, placed at the cell's line height.
class ResearchTable::CellLayout {
public:
    // Makes exactly one part for each segment, in the same order: painting and hit-testing use one
    // index for both lists. A part has either a layout or a picture size.
    CellLayout(const QList<Segment> &segments, qreal width, bool wrap, Qt::Alignment alignment,
        qreal lineHeight)
    {
        QTextOption option(alignment);
        // A cell judged to fit must stay on one line even if the estimate was a little short,
        // because cellHeight() counted one line for it without a layout.
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        for (const Segment &segment : segments) {
            Part part;
            part.top = height;
            if (!segment.picture.isNull()) {
                // A picture is shrunk to the column and the largest size allowed, and is not
                // enlarged beyond its own size. The 1e9 leaves the height free of the column's
                // limit.
                const QSizeF bound = QSizeF(kResearchImageMaxSize)
                                         .boundedTo(QSizeF(width, 1e9))
                                         .boundedTo(QSizeF(segment.picture.size()));
                part.pictureSize
                    = QSizeF(segment.picture.size()).scaled(bound, Qt::KeepAspectRatio);
                height += part.pictureSize.height();
                parts.push_back(std::move(part));
                continue;
            }
            part.layout = std::make_unique<QTextLayout>(segment.text);
            part.layout->setTextOption(option);
            part.layout->setFormats(segment.formats);
            part.layout->beginLayout();
            for (QTextLine line = part.layout->createLine(); line.isValid();
                 line = part.layout->createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, height - part.top + (lineHeight - line.height()) / 2));
                height += lineHeight;
            }
            part.layout->endLayout();
            parts.push_back(std::move(part));
        }
    }

    struct Part {
        qreal top = 0;
        std::unique_ptr<QTextLayout> layout;
        QSizeF pictureSize;
    };
    std::vector<Part> parts;
    qreal height = 0;
};

ResearchTable::ResearchTable(const MarkdownBlock &table, const Options &options)
    : _rows(table.rows),
      _alignments(table.alignments),
      _stockChipsEnabled(options.stockChipsEnabled),
      _natural(table.alignments.size(), 0)
{
    CellMeasure measure;
    _cellNatural.reserve(_rows.size() * _alignments.size());
    for (int row = 0; row < _rows.size(); ++row) {
        for (int column = 0; column < _alignments.size(); ++column) {
            qreal width = 0;
            for (const MarkdownInline &run : _rows[row].value(column)) {
                switch (run.kind) {
                case MarkdownInline::Kind::lineBreak:
                    // An infinite width makes wraps() true at any column width, so the cell is
                    // laid out and its lines are counted. Later runs leave it infinite, and the
                    // check below keeps it out of the column's width.
                    width = qInf();
                    break;
                case MarkdownInline::Kind::image:
                    if (options.imageState)
                        _images.insert(QUrl(run.link.value_or(QString())),
                            options.imageState(QUrl(run.link.value_or(QString()))));
                    // The text standing in for the picture sets the width, even when the picture
                    // is there; CellLayout fits the picture to the column.
                    width += measure.width(run, imageText(run), row == 0);
                    break;
                case MarkdownInline::Kind::stock:
                    // The run's text lacks the padding that segments() puts around a chip, so the
                    // estimate makes a fixed allowance for it.
                    width += measure.width(run, run.text, row == 0) + 14;
                    break;
                default:
                    width += measure.width(run, run.text, row == 0);
                }
            }
            _cellNatural.append(width);
            if (std::isfinite(width))
                _natural[column] = qMax(_natural[column], std::ceil(width));
        }
    }
}

ResearchTable::~ResearchTable() = default;

QString ResearchTable::imageText(const MarkdownInline &run) const
{
    const QUrl address(run.link.value_or(QString()));
    if (!isSafeResearchImage(address))
        return QStringLiteral("[Image blocked: %1]").arg(run.text);
    switch (_images.value(address).stage) {
    case ResearchImageState::Stage::notRequested:
        return QStringLiteral("Load image from %1").arg(address.host());
    case ResearchImageState::Stage::loading:
        return QStringLiteral("Loading image from %1…").arg(address.host());
    default:
        return QStringLiteral("Image unavailable: %1").arg(run.text);
    }
}

// Cells are joined by tabs; a row out of range gives an empty text.
QString ResearchTable::copyText(int row) const
{
    QStringList cells;
    for (const MarkdownInlines &cell : _rows.value(row))
        cells << plainText(cell);
    return cells.join(u'\t');
}

// Colours are read from the palette on every call, so a repaint follows a change of theme. The
// result holds at least one segment, even for an empty cell.
QList<ResearchTable::Segment> ResearchTable::segments(int row, int column) const
{
    const MarkdownInlines runs = _rows[row].value(column);
    const bool header = row == 0;
    QList<Segment> segments(1);
    // One breaker serves the whole cell, so a long run of characters is counted across changes of
    // format.
    LongRunBreaker breaker;
    for (int index = 0; index < runs.size(); ++index) {
        const MarkdownInline &run = runs[index];
        QTextCharFormat format;
        format.setFont(cellFont(run, header));
        format.setForeground(run.link ? accent() : ink());
        QString text = run.text;
        switch (run.kind) {
        case MarkdownInline::Kind::code:
            format.setBackground(macSurface());
            break;
        case MarkdownInline::Kind::stock:
            format.setForeground(_stockChipsEnabled ? ink() : muted());
            text = kChipPad + run.text + kChipPad;
            break;
        case MarkdownInline::Kind::softBreak:
            text = QStringLiteral(" ");
            break;
        case MarkdownInline::Kind::lineBreak:
            text = QString(QChar::LineSeparator);
            break;
        case MarkdownInline::Kind::footnoteReference:
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            format.setForeground(accent());
            break;
        case MarkdownInline::Kind::image: {
            const QUrl address(run.link.value_or(QString()));
            const ResearchImageState state = _images.value(address);
            if (isSafeResearchImage(address) && !state.image.isNull()) {
                // The picture ends the text before it and a new segment takes the text after it. A
                // cell with nothing but a picture leaves two empty ones, which are removed below.
                segments.append(Segment {.picture = state.image});
                segments.append(Segment {});
                continue;
            }
            text = imageText(run);
            format.setFont(researchFont(12));
            format.setForeground(isSafeResearchImage(address)
                        && state.stage == ResearchImageState::Stage::notRequested
                    ? accent()
                    : muted());
            break;
        }
        case MarkdownInline::Kind::text:
            break;
        }
        Segment &segment = segments.last();
        const int start = int(segment.text.size());
        breaker.feed(
            text, [&](QStringView piece) { segment.text += piece; },
            [&] { segment.text += LongRunBreaker::kBreak; });
        // Taken after the breaker has run, so that formats and spans also cover the break
        // characters it put in.
        const int length = int(segment.text.size()) - start;
        segment.formats.append({start, length, format});
        segment.spans.append({start, length, index, run.kind == MarkdownInline::Kind::stock});
    }
    // Text around a picture is kept only where there is some.
    segments.removeIf(
        [](const Segment &segment) { return segment.picture.isNull() && segment.text.isEmpty(); });
    if (segments.isEmpty())
        segments.append(Segment {});
    return segments;
}

qreal ResearchTable::lineHeight(int row) const
{
    return row == 0 ? kHeaderLine : kBodyLine;
}

bool ResearchTable::wraps(int row, int column) const
{
    // The index follows the order in which the constructor appended the widths: row by row, with
    // one entry per column even where a row is short.
    return _cellNatural.value(row * _alignments.size() + column) > _columns[column];
}

ResearchTable::CellLayout ResearchTable::cellLayout(
    const QList<Segment> &parts, int row, int column) const
{
    return CellLayout(parts, _columns[column], wraps(row, column), alignmentOf(_alignments[column]),
        lineHeight(row));
}

qreal ResearchTable::cellHeight(int row, int column) const
{
    // Most cells fit on one line, which their estimated width tells without laying them out.
    if (!wraps(row, column) && _images.isEmpty())
        return lineHeight(row);
    return cellLayout(segments(row, column), row, column).height;
}

// Where a column's content starts, from the row's left edge. Columns of 50 and 80 start at 11 and
// 82. The number of columns as index gives 183, which less one padding is the row's full width of
// 173.
qreal ResearchTable::columnLeft(int column) const
{
    qreal left = kBorder + kPadding;
    for (int i = 0; i < column; ++i)
        left += _columns[i] + 2 * kPadding + kBorder;
    return left;
}

// A negative width means unlimited room, and the columns keep their natural widths. The same width
// again keeps the heights already measured.
void ResearchTable::layOut(qreal width)
{
    if (width == _width)
        return;
    _width = width;
    const qsizetype columns = _alignments.size();
    // The borders and paddings that columns cannot use: 3 + 40 = 43 for two columns.
    const qreal frame = kBorder * qreal(columns + 1) + 2 * kPadding * qreal(columns);
    _columns = researchTableColumnWidths(
        _natural, width < 0 ? std::numeric_limits<qreal>::max() : width - frame);
    // -1 marks a row not measured yet; rowSize() fills it in when asked, so rows nobody asks about
    // cost no layout.
    _rowHeights.fill(-1, _rows.size());
}

QSizeF ResearchTable::rowSize(int row, qreal width)
{
    layOut(width);
    qreal &height = _rowHeights[row];
    if (height < 0) {
        qreal content = lineHeight(row);
        for (int column = 0; column < _alignments.size(); ++column)
            content = qMax(content, cellHeight(row, column));
        // Each row draws the border below it, and the header also the one above. A body row of one
        // line is 18 + 20 + 1 = 39 high, a header row 16 + 20 + 2 = 38.
        height = content + 2 * kPadding + kBorder + (row == 0 ? kBorder : 0);
    }
    return {columnLeft(int(_alignments.size())) - kPadding, height};
}

// The rectangle has to be of the size rowSize() gave, since the borders follow its edges while the
// cells follow the column widths.
void ResearchTable::paintRow(QPainter &painter, const QRectF &rect, int row)
{
    const qreal top = rect.top() + (row == 0 ? kBorder : 0);
    painter.save();
    painter.setPen(Qt::NoPen);
    const QColor border = line();
    if (row == 0)
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), kBorder), border);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - kBorder, rect.width(), kBorder), border);
    painter.fillRect(QRectF(rect.left(), rect.top(), kBorder, rect.height()), border);
    for (int column = 0; column < _alignments.size(); ++column) {
        const qreal left = rect.left() + columnLeft(column);
        painter.fillRect(
            QRectF(left + _columns[column] + kPadding, rect.top(), kBorder, rect.height()), border);
        const QList<Segment> parts = segments(row, column);
        const CellLayout cell = cellLayout(parts, row, column);
        const QPointF origin(left, top + kPadding);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const CellLayout::Part &part = cell.parts[i];
            const QPointF at = origin + QPointF(0, part.top);
            if (!part.layout) {
                painter.drawImage(QRectF(at, part.pictureSize), parts[i].picture);
                continue;
            }
            // Chips go first, as their filled boxes would otherwise cover the text.
            paintChips(painter, parts[i], *part.layout, at);
            // For text without a colour of its own; the pen was switched off for the borders.
            painter.setPen(ink());
            part.layout->draw(&painter, at);
        }
    }
    painter.restore();
}

void ResearchTable::paintChips(
    QPainter &painter, const Segment &segment, const QTextLayout &layout, QPointF origin) const
{
    const qreal height = QFontMetricsF(researchFont(11)).height() + 6;
    for (const Segment::Span &span : segment.spans) {
        if (!span.chip)
            continue;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine textLine = layout.lineAt(i);
            // A chip broken across lines gets a box on each: characters 5 to 14 over lines that
            // meet at 9 give one box for 5 to 8 and another for 9 to 14.
            const int from = qMax(span.start, textLine.textStart());
            const int to
                = qMin(span.start + span.length, textLine.textStart() + textLine.textLength());
            if (from >= to)
                continue;
            const qreal left = textLine.cursorToX(from);
            const QRectF box(origin.x() + left,
                origin.y() + textLine.y() + (textLine.height() - height) / 2,
                textLine.cursorToX(to) - left, height);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(line(), 1));
            painter.setBrush(surface());
            // Moved in by half a pixel, so that the one-pixel outline stays inside the box.
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter.restore();
        }
    }
}

// The point counts from the row's top left corner. Borders, paddings, pictures and the blank rest
// of a line give none, as does a table whose columns are not laid out yet.
std::optional<MarkdownInline> ResearchTable::runAt(int row, QPointF point) const
{
    if (row < 0 || row >= _rows.size() || _columns.isEmpty())
        return std::nullopt;
    for (int column = 0; column < _alignments.size(); ++column) {
        const qreal left = columnLeft(column);
        if (point.x() < left || point.x() >= left + _columns[column])
            continue;
        const QList<Segment> parts = segments(row, column);
        const CellLayout cell = cellLayout(parts, row, column);
        const QPointF inCell = point - QPointF(left, (row == 0 ? kBorder : 0) + kPadding);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QTextLayout *layout = cell.parts[i].layout.get();
            const qreal y = inCell.y() - cell.parts[i].top;
            for (int l = 0; layout && l < layout->lineCount(); ++l) {
                const QTextLine textLine = layout->lineAt(l);
                // Undoes the centring done in CellLayout, so that the whole height of the line
                // answers, with the gaps above and below the glyphs.
                const qreal lineTop = textLine.y() - (lineHeight(row) - textLine.height()) / 2;
                const qreal start = textLine.cursorToX(textLine.textStart());
                const qreal end = textLine.cursorToX(textLine.textStart() + textLine.textLength());
                if (y < lineTop || y >= lineTop + lineHeight(row) || inCell.x() < start
                    || inCell.x() >= end)
                    continue;
                // Asks for the character under the point; the nearest gap between characters could
                // belong to the next run.
                const int at = textLine.xToCursor(inCell.x(), QTextLine::CursorOnCharacter);
                for (const Segment::Span &span : parts[i].spans) {
                    if (at >= span.start && at < span.start + span.length)
                        return _rows[row][column][span.run];
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace orvex
