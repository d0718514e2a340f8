/*
 * Provides the small widgets and painting helpers that the index cards are put together from: text
 * labels, pills, table rows, range bars, sparklines and the curve plot. Colours are mostly passed
 * as getter functions rather than values, and the widgets here that paint themselves call them
 * while painting. Setters compare new figures with the old ones so that a poll without changes
 * causes no repaint. For a range bar, yearRangeFigures turns a quote into positions and labels,
 * IndexRangeBar shows them, and yearRangeBar joins the two and registers the update for later
 * books.
 */
#include "app/markets/indices/index_widgets.h"

#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_metrics.h"
#include "app/models/number_format.h"
#include "app/ui/box_painting.h"
#include "app/ui/filled_box.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/range_track_geometry.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QHBoxLayout>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Shared by the painted track, the ticks and the offset of the row of end labels, so these move
// together when it changes.
constexpr int kTrackHeight = 9;

QColor faintAccent()
{
    QColor colour = accent();
    colour.setAlphaF(0.10f);
    return colour;
}

} // namespace

// The rule is painted, not laid out, so it takes no space of its own. A block with a top rule
// needs at least 1 of top padding, or the child may cover the line.
IndexBlock::IndexBlock(QWidget *child, bool topRule, QMargins padding, QWidget *parent)
    : QWidget(parent), _topRule(topRule)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
}

void IndexBlock::paintEvent(QPaintEvent *)
{
    if (_topRule)
        QPainter(this).fillRect(QRect(0, 0, width(), 1), line());
}

QWidget *indexSubHeading(
    const QString &title, const std::optional<QString> &trailing, const QString &trailingKey)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(8);
    // The stretch goes to the title, which pushes the trailing text to the right edge.
    layout->addWidget(indexText(title, &muted, 11, 600), 1);
    if (trailing) {
        StyledText *chip = indexText(*trailing, &muted, 11, 500);
        chip->setObjectName(trailingKey);
        layout->addWidget(chip);
    }
    return row;
}

// liveIndexNote finds this label again by searching the block for a StyledText, so the block
// should hold just one.
IndexBlock *indexNote(const QString &text, const QString &key)
{
    StyledText *note = indexText(text, &muted, 12);
    note->setMaxLines(6);
    auto *block = new IndexBlock(note);
    block->setObjectName(key);
    return block;
}

QWidget *indexInfoButton(
    const QString &symbol, const QString &tooltip, std::function<void()> action)
{
    auto *button = new KitIconButton(0xE88E, &muted);
    button->setObjectName(QStringLiteral("explainer-") + symbol);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // The button is also the context object of the connection, so the action is dropped together
    // with the button.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

IndexPill::IndexPill(
    const QString &text, ColorGetter fill, ColorGetter foreground, int weight, QWidget *parent)
    : QWidget(parent),
      _text(text),
      _fill(fill),
      _foreground(foreground),
      _font(textFont({11, weight}))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// Getters are compared by address: two different functions that return the same colour still count
// as a change.
void IndexPill::setLook(const QString &text, ColorGetter fill, ColorGetter foreground)
{
    if (text == _text && fill == _fill && foreground == _foreground)
        return;
    // The old size has to be measured before the text is replaced. The layout is asked to run
    // again only if the size differs, while a change of colour needs just a repaint.
    const QSize before = sizeHint();
    _text = text;
    _fill = fill;
    _foreground = foreground;
    setAccessibleName(text);
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QSize IndexPill::sizeHint() const
{
    const QFontMetricsF metrics(_font);
    // The text width is rounded up so the last letter is not cut, and 12 leaves 6 on either side:
    // a text of 31.2 gives a pill 44 wide.
    return {int(std::ceil(metrics.horizontalAdvance(_text))) + 12, int(metrics.height()) + 2};
}

void IndexPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill());
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    painter.setFont(_font);
    painter.setPen(_foreground());
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

IndexPill *indexBadge(const QString &label)
{
    return new IndexPill(label, &faintTeal, &accent);
}

// The empty text and neutral colours are placeholders that setVsPercent replaces at once, so first
// display and later updates share one rule.
IndexPill *indexVsPill(double percent)
{
    auto *pill = new IndexPill(QString(), &paper, &muted, 500);
    setVsPercent(*pill, percent);
    return pill;
}

void setVsPercent(IndexPill &pill, double percent)
{
    // The sign is taken at one decimal, the precision of the text, so a tiny move shown as zero is
    // not coloured as a gain or a loss.
    const int sign = signAtOneDecimal(percent);
    if (sign > 0)
        pill.setLook(signedTenth(percent), &positiveSurface, &positive);
    else if (sign < 0)
        pill.setLook(signedTenth(percent), &negativeSurface, &negative);
    else
        pill.setLook(signedTenth(percent), &paper, &muted);
}

// A table row may force a fixed width on its cell. The wrapper takes that width, and the child
// keeps its own size at the right end.
QWidget *indexAlignedRight(QWidget *child)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    return cell;
}

QWidget *indexDash(Qt::Alignment align)
{
    return indexText(missingFigure(), &muted, 12, 400, align);
}

QWidget *indexColumn(const QList<QWidget *> &parts, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Null parts are skipped, which lets callers pass optional ones directly, such as the result
    // of liveIndexNote.
    for (QWidget *part : parts)
        if (part)
            layout->addWidget(part);
    return box;
}

void showIndexText(StyledText &label, const QString &text, ColorGetter color)
{
    label.setText(text);
    if (label.color() != color)
        label.setColor(color);
}

// Vertical centring is added here, so callers pass a horizontal alignment only.
StyledText *indexText(
    const QString &text, ColorGetter color, qreal size, int weight, Qt::Alignment align)
{
    auto *label = new StyledText(text, TextStyle {size, weight}, color);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// Whether there are end labels is settled here for the life of the bar. If both ends are empty at
// first, no labels exist and setFigures ignores ends that arrive later. The height is 23 with
// labels (9 for the track, 1 of gap, 13 of text) and 9 without.
IndexRangeBar::IndexRangeBar(const IndexRangeFigures &figures, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("index-range-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool ends = !figures.low.isEmpty() || !figures.high.isEmpty();
    if (ends) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("index-range-ends"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        _low = indexText(figures.low, &muted, 10);
        _high = indexText(figures.high, &muted, 10, 400, Qt::AlignRight);
        layout->addWidget(_low);
        layout->addStretch(1);
        layout->addWidget(_high);
    }
    setFixedHeight(ends ? kTrackHeight + 14 : kTrackHeight);
    setFigures(figures);
}

void IndexRangeBar::setFigures(const IndexRangeFigures &figures)
{
    // A tick exists exactly while its average has a position, and placeTicks relies on that when
    // it dereferences the value. The explicit show is needed because a child added to a parent
    // already on screen stays hidden.
    const auto tick = [this](QWidget *&mark, std::optional<double> at, const char *name) {
        if (at && !mark) {
            mark = new FilledBox(&ink, nullptr, this);
            mark->setObjectName(QStringLiteral("index-range-tick-") + QLatin1String(name));
            mark->show();
        } else if (!at && mark) {
            delete mark;
            mark = nullptr;
        }
    };
    tick(_tick50, figures.avg50, "50");
    tick(_tick200, figures.avg200, "200");
    if (_low) {
        _low->setText(figures.low);
        _high->setText(figures.high);
    }
    if (figures.semanticLabel != _figures.semanticLabel)
        setAccessibleName(figures.semanticLabel);
    // Compared before the old figures are overwritten. Only the position is painted by the bar
    // itself; ticks and labels are child widgets and repaint on their own.
    const bool moved = figures.position != _figures.position;
    _figures = figures;
    placeTicks();
    if (moved)
        update();
}

QSize IndexRangeBar::sizeHint() const
{
    return {60, height()};
}

void IndexRangeBar::placeTicks()
{
    const auto place = [this](QWidget *mark, std::optional<double> at) {
        // Positions run between points 3.5 in from either end, and the 1 taken off centres the
        // tick of width 2. In a bar 64 wide, a position of 0.5 has its centre at 32 and the tick
        // starts at 31.
        if (mark)
            mark->setGeometry(int(std::round((width() - 7) * *at + 3.5)) - 1, 0, 2, kTrackHeight);
    };
    place(_tick50, _figures.avg50);
    place(_tick200, _figures.avg200);
}

void IndexRangeBar::resizeEvent(QResizeEvent *)
{
    placeTicks();
    // The row of labels is in no layout of the bar, so it has to be placed by hand on each resize.
    if (_low)
        _low->parentWidget()->setGeometry(0, kTrackHeight + 1, width(), 13);
}

void IndexRangeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRangeTrack(painter, QSizeF(width(), kTrackHeight), _figures.position);
}

std::optional<IndexRangeFigures> yearRangeFigures(
    const MarketIndexQuote *quote, YearRangeOptions options)
{
    if (!quote)
        return std::nullopt;
    const std::optional<double> position
        = indexRangePosition(quote->price, quote->yearLow, quote->yearHigh);
    // Without a position there is nothing to draw, so the caller gets no figures rather than a bar
    // with a made-up place.
    if (!position)
        return std::nullopt;
    IndexRangeFigures figures {.position = *position,
        .semanticLabel = quote->name + QStringLiteral(" 52-week range, ")
            + QString::number(std::round(*position * 100)) + QStringLiteral("% of range")};
    // An average without a position leaves its field empty, and the bar then shows no tick for it.
    if (options.ticks) {
        figures.avg50 = indexRangePosition(quote->avg50, quote->yearLow, quote->yearHigh);
        figures.avg200 = indexRangePosition(quote->avg200, quote->yearLow, quote->yearHigh);
    }
    if (options.ends) {
        figures.low = formatIndexValue(quote->symbol, quote->yearLow);
        figures.high = formatIndexValue(quote->symbol, quote->yearHigh);
    }
    return figures;
}

IndexRangeBar *yearRangeBar(
    IndexCardUpdates &updates, const MarketIndexQuote *quote, YearRangeOptions options)
{
    const std::optional<IndexRangeFigures> figures = yearRangeFigures(quote, options);
    IndexRangeBar *bar = figures ? new IndexRangeBar(*figures) : nullptr;
    // The symbol is captured instead of the quote, because the quote belongs to the first book and
    // the callback must look it up in the new one. It is registered even when no bar was made, so
    // that a range appearing later returns false just as a vanishing one does.
    if (quote)
        updates.add([bar, symbol = quote->symbol, options](const IndexBook &book) {
            const std::optional<IndexRangeFigures> now = yearRangeFigures(book[symbol], options);
            if (bool(now) != bool(bar))
                return false;
            if (bar)
                bar->setFigures(*now);
            return true;
        });
    return bar;
}

// Keeps the painted picture until the widget's size or pixel ratio changes. A change in what the
// paint function would draw is not noticed here. At ratio 2 a widget of 200 by 50 gets a picture
// of 400 by 100 pixels, but setting the ratio on it lets the function go on using widget
// coordinates.
void IndexPaintCache::draw(
    const QWidget &widget, QPainter &painter, const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = widget.size() * ratio;
    if (_picture.size() != pixels || _picture.devicePixelRatio() != ratio) {
        _picture = QPixmap(pixels);
        _picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, so it must be cleared before anything partly
        // transparent is drawn on it.
        _picture.fill(Qt::transparent);
        QPainter onPicture(&_picture);
        paint(onPicture);
    }
    painter.drawPixmap(0, 0, _picture);
}

QList<QPointF> indexSparklinePoints(const QList<IndexClosePoint> &closes, QSizeF size)
{
    QList<QPointF> points;
    const qsizetype n = closes.size();
    // Two points are the least that make a line, and one would divide by zero below. A width of 6
    // or less is used up by the margins of 3.
    if (n < 2 || size.width() <= 6)
        return points;
    double lo = closes[0].close;
    double hi = lo;
    for (const IndexClosePoint &point : closes) {
        lo = std::min(lo, point.close);
        hi = std::max(hi, point.close);
    }
    // A flat series has no range to divide by. With 0.5 in its place, all points fall on the
    // bottom line.
    const double range = hi - lo == 0 ? 0.5 : hi - lo;
    // Closes of 10, 12 and 11 in a size of 66 by 30 become (3, 27), (33, 3) and (63, 15): the
    // lowest sits 3 above the bottom, the highest 3 below the top.
    for (qsizetype i = 0; i < n; ++i)
        points.append({3 + double(i) * (size.width() - 6) / double(n - 1),
            (size.height() - 3) - (closes[i].close - lo) / range * (size.height() - 6)});
    return points;
}

IndexSparkline::IndexSparkline(
    QList<IndexClosePoint> closes, int height, const QString &semanticLabel, QWidget *parent)
    : QWidget(parent), _closes(std::move(closes))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(semanticLabel);
}

void IndexSparkline::setCloses(const QList<IndexClosePoint> &closes)
{
    // Only the closing values are compared, since nothing else of a point affects the drawing.
    const auto sameClose
        = [](const IndexClosePoint &a, const IndexClosePoint &b) { return a.close == b.close; };
    if (std::equal(closes.begin(), closes.end(), _closes.begin(), _closes.end(), sameClose))
        return;
    _closes = closes;
    update();
}

void IndexSparkline::paintEvent(QPaintEvent *)
{
    const QList<QPointF> points = indexSparklinePoints(_closes, QSizeF(size()));
    if (points.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path(points[0]);
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    // The area closes along the same line the lowest close sits on. It is filled first so that the
    // stroke lies on top of it.
    QPainterPath area = path;
    area.lineTo(points.back().x(), height() - 3);
    area.lineTo(points[0].x(), height() - 3);
    area.closeSubpath();
    painter.fillPath(area, faintAccent());
    painter.setPen(QPen(accent(), 1.5));
    painter.drawPath(path);
}

// The y axis of a painter grows downwards, so the yield's share is taken off the bottom: with
// limits 3 and 5 and a height of 200, a yield of 4.5 lies 150 above it. The limits must differ, as
// their difference is the divisor.
QPointF curvePoint(const CurvePlot &plot, double years, double yield)
{
    return {plot.plot.left() + plot.plot.width() * curveX(years),
        plot.plot.bottom() - plot.plot.height() * (yield - plot.yMin) / (plot.yMax - plot.yMin)};
}

void paintCurve(QPainter &painter, const CurvePlot &plot)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The small allowance keeps the top line when repeated adding overshoots yMax by a rounding
    // error. The step must be above zero, or the loop would not end.
    for (double y = plot.yMin; y <= plot.yMax + 0.000000001; y += plot.gridStep) {
        // Only the y of the result is used, so the 0.25 years merely fill the argument.
        const qreal at = curvePoint(plot, 0.25, y).y();
        painter.fillRect(QRectF(plot.plot.left(), at, plot.plot.width(), 1), plot.gridColor);
    }
    for (const CurveSeries &series : plot.series) {
        QPainterPath path;
        for (qsizetype i = 0; i < series.points.size(); ++i) {
            const QPointF at = curvePoint(plot, series.points[i].x(), series.points[i].y());
            i == 0 ? path.moveTo(at) : path.lineTo(at);
        }
        QPen pen(series.color(), series.width);
        if (series.dashed) {
            // Dashes measured along the whole path, so bends do not break the rhythm.
            pen.setCapStyle(Qt::FlatCap);
            // Qt measures dashes in pen widths, so dividing by the width gives dashes and gaps of
            // 3 whatever the pen: at width 1.5 the pattern is 2 and 2. Flat caps keep the dashes
            // from growing into the gaps.
            pen.setDashPattern({3 / series.width, 3 / series.width});
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    // Drawn after all the curves so no line crosses the dots. The background disc of radius 4
    // leaves a ring of 1.5 around the dot of 2.5.
    if (plot.highlighted && *plot.highlighted < plot.series.size()) {
        const CurveSeries &series = plot.series[*plot.highlighted];
        painter.setPen(Qt::NoPen);
        for (const QPointF &point : series.points) {
            const QPointF at = curvePoint(plot, point.x(), point.y());
            painter.setBrush(plot.dotBackground);
            painter.drawEllipse(at, 4, 4);
            painter.setBrush(series.color());
            painter.drawEllipse(at, 2.5, 2.5);
        }
    }
    painter.restore();
}

QWidget *indexTableRow(const QString &key, int height, const QList<IndexHeadCell> &columns,
    const QList<QWidget *> &cells, bool bottomRule)
{
    auto *row = new FilledBox(&surface, bottomRule ? &line : nullptr);
    row->setObjectName(key);
    row->setFixedHeight(height);
    auto *layout = new QHBoxLayout(row);
    // The extra 1 at the bottom keeps the cells off the rule.
    layout->setContentsMargins(10, 0, 10, bottomRule ? 1 : 0);
    layout->setSpacing(8);
    for (qsizetype i = 0; i < cells.size() && i < columns.size(); ++i) {
        // An empty widget stands in for a null cell; skipping it would move the later cells one
        // column to the left.
        QWidget *cell = cells[i] ? cells[i] : new QWidget;
        if (columns[i].width > 0)
            cell->setFixedWidth(columns[i].width);
        layout->addWidget(cell, columns[i].width > 0 ? 0 : 1, Qt::AlignVCenter);
    }
    return row;
}

QWidget *indexTableHeader(const QList<IndexHeadCell> &cells)
{
    QList<QWidget *> heads;
    for (const IndexHeadCell &cell : cells)
        heads.append(indexText(cell.text, &muted, 11, 500, cell.align));
    // The same list gives the texts and the column widths, so rows built with it line up under the
    // heads.
    return indexTableRow(QStringLiteral("index-table-header"), 22, cells, heads, true);
}

QWidget *indexSegmentedControl(
    const QList<IndexSegment> &segments, int selected, std::function<void(int)> onChange)
{
    class Frame : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            paintBox(painter, QRectF(rect()), Qt::transparent, lineStrong(), 3);
        }
    };
    auto *frame = new Frame;
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    KitChipLook look;
    look.padding = QMargins(8, 2, 8, 2);
    look.selectedFill = &faintTeal;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        auto *chip = new KitChip(segments[i].label, look);
        chip->setObjectName(segments[i].key);
        chip->setToolTip(segments[i].tooltip);
        chip->setSelected(i == selected);
        // A click just reports the segment's index. Nothing here moves the selection, so showing
        // the new choice is up to the caller.
        QObject::connect(
            chip, &QAbstractButton::clicked, chip, [onChange, i] { onChange(int(i)); });
        layout->addWidget(chip);
    }
    return frame;
}

} // namespace orvex

#include "moc_index_widgets.cpp"
