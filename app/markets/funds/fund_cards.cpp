/*
 * Draws a fund's holdings and allocations with custom-painted widgets, and prepares the figures
 * and texts they show. The composition strip turns holdings into segments once, then derives boxes
 * from them both for painting and for finding the segment under the pointer. The holdings table
 * stacks rows in blocks, one per call that adds holdings. Its rows and header keep a pointer to
 * the table and ask it for the layout mode, and the rows also for the largest weight, at each
 * paint, so a change in that weight requires repainting old rows. The allocation list paints its
 * entries directly, without child widgets.
 */
#include "app/markets/funds/fund_cards.h"

#include "app/models/decimal_text.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr int kStripHeight = 18;
constexpr double kStripGap = 1.5;
constexpr int kRowHeight = 34;
// A text line of 18 px, a gap of 5 and a bar of 6. FundAllocationList::paintEvent() uses the same
// numbers, with the bar at y + 23, so they must change together.
constexpr int kAllocationRowHeight = 18 + 5 + 6;
constexpr int kAllocationGap = 10;

// Converts a percentage to a whole number of hundredths: 7.25 becomes 725. The lower bound of 1
// keeps a tiny weight such as 0.001 from vanishing from the strip.
int stripFlex(double percent)
{
    return int(std::clamp<double>(std::round(percent * 100), 1, 100000));
}

QString holdingLabel(const FundHolding &holding)
{
    return holding.name && !holding.name->isEmpty() ? *holding.name : holding.asset;
}

// The part of the fund not covered by the loaded holdings. Weights can add up to more than 100,
// and then a loaded weight of 104 gives 0, not -4.
double fundRest(const QList<FundHolding> &holdings)
{
    return std::clamp(100 - loadedHoldingsWeight(holdings), 0.0, 100.0);
}

// A missing weight counts as 0. The test must agree with the one that skips holdings in
// fundStripSegments(), which relies on this count to recognise its last segment.
qsizetype positiveCount(const QList<FundHolding> &holdings)
{
    return std::count_if(holdings.begin(), holdings.end(),
        [](const FundHolding &h) { return h.weight.value_or(0) > 0; });
}

// Interpolates each channel linearly: t = 0 gives `from`, t = 1 gives `to`. Alpha is not carried
// over, so the result is opaque.
QColor blended(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t),
        float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// Draws one line, centred vertically and cut with an ellipsis at the box's width. The box
// therefore needs a real width: a zero-width base rectangle has to be widened first, as the
// callers do with adjusted().
void drawText(QPainter &painter, const QRectF &box, const QString &text, const TextStyle &style,
    const QColor &color, Qt::Alignment align = Qt::AlignLeft)
{
    painter.setFont(textFont(style));
    painter.setPen(color);
    const QString shown
        = painter.fontMetrics().elidedText(text, Qt::ElideRight, int(std::floor(box.width())));
    painter.drawText(box, int(align | Qt::AlignVCenter), shown);
}

// One numbered holding: name and asset pill, weight with its bar, and value when wide.
class FundHoldingRow : public QWidget {
public:
    // The row reads the table while painting. It becomes a child of a block inside that table, so
    // it does not outlive the pointer.
    FundHoldingRow(int number, FundHolding holding, const FundHoldingsTable *table,
        std::function<void(const QString &)> onOpen)
        : _number(number), _holding(std::move(holding)), _table(table), _onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("fund-holding-") + _holding.asset);
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; the highlight in
        // paintEvent() depends on it.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Acts on release and only inside the row, so a press can be cancelled by dragging away.
    // Without a callback a click does nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && _onOpen)
            _onOpen(_holding.asset);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            painter.fillRect(rect(), pick(QColor(0, 0, 0, 8), QColor(255, 255, 255, 10)));
        painter.fillRect(QRectF(0, height() - 1, width(), 1), line());
        // Columns are measured from the right edge. At a width of 800 in the wide layout, right is
        // 790, the value column starts at 680, and the weight column runs from 464 to 664.
        // FundTableHeader repeats the 10, 110 and 16 px offsets, so the headings line up only
        // while both agree.
        const bool wide = _table->wide();
        const double right = width() - 10;
        const double valueLeft = wide ? right - 110 : right;
        const double weightRight = wide ? valueLeft - 16 : right;
        const double weightLeft = weightRight - (wide ? 200 : 96);
        // From here on this rectangle hides the colour function line(), which is why the separator
        // is drawn above.
        const QRectF line(10, 8, 0, height() - 16);
        drawText(painter, line.adjusted(0, 0, 28, 0), QString::number(_number), {12}, muted());

        const QString asset = _holding.asset;
        const QFont pillFont = textFont({11, 600, 0.2});
        const double pillWidth = QFontMetricsF(pillFont).horizontalAdvance(asset) + 10;
        const double nameLeft = 38;
        // The pill's width and two 8 px gaps are set aside first, so a long name is shortened and
        // the pill keeps its full text. With weightLeft at 464 and a 50 px pill, 360 px remain for
        // the name.
        const double nameRoom = std::max(0.0, weightLeft - nameLeft - 8 - pillWidth - 8);
        painter.setFont(textFont({13}));
        const QString name = painter.fontMetrics().elidedText(
            holdingLabel(_holding), Qt::ElideRight, int(nameRoom));
        const double nameWidth = painter.fontMetrics().horizontalAdvance(name);
        // The spare pixel keeps drawText() from shortening the already fitted name a second time.
        drawText(
            painter, QRectF(nameLeft, line.top(), nameWidth + 1, line.height()), name, {13}, ink());
        const QRectF pill(nameLeft + nameWidth + 8, height() / 2.0 - 9, pillWidth, 18);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, 4, 4);
        painter.fillPath(pillPath, faintTeal());
        drawText(painter, pill, asset, {11, 600, 0.2}, accent(), Qt::AlignCenter);

        const double max = _table->maxWeight();
        // The bar compares a holding with the table's largest weight, not with 100%: a weight of 2
        // against a largest of 8 gives 0.25, a 30 px bar.
        const double share = max > 0 ? std::clamp(_holding.weight.value_or(0) / max, 0.0, 1.0) : 0;
        const double textLeft = weightRight - 60;
        if (wide) {
            // A zero share still gets a sliver of 1.2 px. The bar's right end is fixed, so bars
            // grow to the left.
            const double barWidth = (share == 0 ? 0.01 : share) * 120;
            const double barRight = textLeft - 12;
            QColor bar = accent();
            bar.setAlphaF(0.75f);
            QPainterPath barPath;
            barPath.addRoundedRect(
                QRectF(barRight - barWidth, height() / 2.0 - 3, barWidth, 6), 3, 3);
            painter.fillPath(barPath, bar);
        }
        drawText(painter, QRectF(textLeft, line.top(), 60, line.height()),
            formatWeight(_holding.weight), {13}, ink(), Qt::AlignRight);
        if (wide)
            drawText(painter, QRectF(valueLeft, line.top(), 110, line.height()),
                formatAum(_holding.marketValue), {13}, muted(), Qt::AlignRight);
    }

private:
    int _number;
    FundHolding _holding;
    const FundHoldingsTable *_table;
    std::function<void(const QString &)> _onOpen;
};

// Paints the column headings with the same right-hand offsets as the rows and, like them, adds the
// value column only when the table is wide.
class FundTableHeader : public QWidget {
public:
    explicit FundTableHeader(const FundHoldingsTable *table) : _table(table)
    {
        // FundHoldingsTable::place() reads this height as the top of the first block.
        setFixedHeight(10 + 16 + 6 + 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool wide = _table->wide();
        const double right = width() - 10;
        const double valueLeft = wide ? right - 110 : right;
        const double weightRight = wide ? valueLeft - 16 : right;
        const QRectF band(10, 10, 0, 16);
        drawText(painter, band.adjusted(0, 0, weightRight - 210, 0), QStringLiteral("Holding"),
            {11.5}, muted());
        drawText(painter, QRectF(weightRight - 96, band.top(), 96, band.height()),
            QStringLiteral("Weight"), {11.5}, muted(), Qt::AlignRight);
        if (wide)
            drawText(painter, QRectF(valueLeft, band.top(), 110, band.height()),
                QStringLiteral("Value"), {11.5}, muted(), Qt::AlignRight);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), line());
    }

private:
    const FundHoldingsTable *_table;
};

} // namespace

QColor fundStripColor(double blend)
{
    return blended(accent(), pick(QColor(0x9C, 0xCB, 0xC3), QColor(0x3A, 0x6F, 0x66)), blend);
}

// Makes one segment per holding with a positive weight, in list order, plus one for the rest of
// the fund if there is any. The blend runs evenly from 0 to 1: three holdings get 0, 0.5 and 1,
// and a single one gets 0, which avoids dividing by zero.
QList<FundStripSegment> fundStripSegments(const QList<FundHolding> &holdings)
{
    const qsizetype shown = positiveCount(holdings);
    const double rest = fundRest(holdings);
    QList<FundStripSegment> segments;
    qsizetype index = 0;
    for (const FundHolding &holding : holdings) {
        if (holding.weight.value_or(0) <= 0)
            continue;
        // The last holding is followed by a gap only if the rest segment comes after it, so the
        // strip does not end in a gap.
        const bool last = index == shown - 1;
        segments.append({stripFlex(*holding.weight),
            shown <= 1 ? 0.0 : double(index) / double(shown - 1), !last || rest > 0,
            holdingLabel(holding) + QStringLiteral("  ") + formatWeight(holding.weight)});
        ++index;
    }
    // This segment has no blend, which tells paintEvent() to use the line colour, matching the
    // second legend swatch.
    if (rest > 0)
        segments.append({stripFlex(rest), std::nullopt, false,
            QStringLiteral("Everything else  ") + formatWeight(rest)});
    return segments;
}

std::pair<QString, QString> fundStripLegend(const QList<FundHolding> &holdings)
{
    return {QStringLiteral("Top %1 holdings").arg(positiveCount(holdings)),
        fundRest(holdings) > 0 ? QStringLiteral("Everything else")
                               : QStringLiteral("Entire fund shown")};
}

int fundFactsColumns(int width)
{
    return width >= 900 ? 6 : width >= 600 ? 3 : 2;
}

// With 500 positions and 50 loaded that weigh 62.5%, this reads "500 positions · the top 50 are
// 62.5% of the fund". A count of 0 or less is treated as unknown and leaves only "By weight".
QString fundHoldingsSubtitle(qint64 count, const QList<FundHolding> &loaded)
{
    if (loaded.isEmpty())
        return {};
    if (count <= 0)
        return QStringLiteral("By weight");
    return QStringLiteral("%1 positions · the top %2 are %3% of the fund")
        .arg(count)
        .arg(loaded.size())
        .arg(fixedDecimal(loadedHoldingsWeight(loaded), 1));
}

QString fundShowMoreLabel(qint64 remaining)
{
    return QStringLiteral("Show more (%1 remaining)").arg(remaining);
}

FundCompositionStrip::FundCompositionStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fund-composition"));
    // The strip, an 8 px gap and a 16 px legend line; paintEvent() uses the same offsets.
    setFixedHeight(kStripHeight + 8 + 16);
    setMouseTracking(true);
}

void FundCompositionStrip::setHoldings(const QList<FundHolding> &holdings)
{
    _segments = fundStripSegments(holdings);
    _legend = fundStripLegend(holdings);
    update();
}

namespace {

// Left edge and width of each segment across `width`, gaps included in the flex share.
QList<QRectF> segmentBoxes(const QList<FundStripSegment> &segments, double width)
{
    double gaps = 0;
    double total = 0;
    for (const FundStripSegment &segment : segments) {
        total += segment.flex;
        gaps += segment.gapAfter ? kStripGap : 0;
    }
    QList<QRectF> boxes;
    double x = 0;
    // Gaps are taken off first and the remainder is shared by flex. At a width of 301.5, flexes
    // 300 and 100 with one gap get 225 and 75, and the second box starts at 226.5.
    const double room = std::max(0.0, width - gaps);
    for (const FundStripSegment &segment : segments) {
        const double w = total > 0 ? room * segment.flex / total : 0;
        boxes.append(QRectF(x, 0, w, kStripHeight));
        x += w + (segment.gapAfter ? kStripGap : 0);
    }
    return boxes;
}

} // namespace

// Returns -1 for a point in a gap or beyond the last box. The right edge is exclusive, so
// neighbouring segments cannot both match.
int FundCompositionStrip::segmentAt(int x) const
{
    const QList<QRectF> boxes = segmentBoxes(_segments, width());
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (x >= boxes[i].left() && x < boxes[i].right())
            return int(i);
    return -1;
}

// Shows the segment's text while the pointer is over the strip itself. Over the legend or a gap it
// hides a tooltip left from another segment.
bool FundCompositionStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = help->pos().y() < kStripHeight ? segmentAt(help->pos().x()) : -1;
        if (index >= 0)
            QToolTip::showText(help->globalPos(), _segments[index].tooltip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void FundCompositionStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clipping rounds the outer corners only, leaving the inner segment edges straight. It has to
    // be lifted before the legend, which lies below the clip area.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), kStripHeight), 5, 5);
    painter.setClipPath(clip);
    const QList<QRectF> boxes = segmentBoxes(_segments, width());
    for (qsizetype i = 0; i < boxes.size(); ++i)
        painter.fillRect(
            boxes[i], _segments[i].blend ? fundStripColor(*_segments[i].blend) : line());
    painter.setClipping(false);
    const double legendTop = kStripHeight + 8;
    double x = 0;
    // Each call moves x past its swatch and text, so the next item starts 16 px after the previous
    // one.
    const auto legendItem = [&](const QColor &swatch, const QString &text) {
        QPainterPath box;
        box.addRoundedRect(QRectF(x, legendTop + 3, 10, 10), 2, 2);
        painter.fillPath(box, swatch);
        x += 16;
        painter.setFont(textFont({11.5}));
        const double w = painter.fontMetrics().horizontalAdvance(text);
        drawText(painter, QRectF(x, legendTop, w + 1, 16), text, {11.5}, muted());
        x += w + 16;
    };
    legendItem(accent(), _legend.first);
    legendItem(line(), _legend.second);
}

FundHoldingsTable::FundHoldingsTable(std::function<void(const QString &)> onOpen, QWidget *parent)
    : QWidget(parent), _onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("fund-holdings-table"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Rows are only ever added below: growing repaints the new rows, not those already shown.
    setAttribute(Qt::WA_StaticContents);
    _header = new FundTableHeader(this);
    // The header's constructor only stores the table pointer, so the parent has to be set here.
    _header->setParent(this);
    place(0);
}

// Positions the blocks from fromBlock on and fixes the table's height to their end. Earlier blocks
// must already be placed, because the starting y comes from the geometry of the block before.
void FundHoldingsTable::place(qsizetype fromBlock)
{
    const int top = _header->height();
    if (fromBlock == 0)
        _header->setGeometry(0, 0, width(), top);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1.
    int y = fromBlock > 0 ? _blocks[fromBlock - 1]->geometry().bottom() + 1 : top;
    for (qsizetype b = fromBlock; b < _blocks.size(); ++b) {
        QWidget *block = _blocks[b];
        // Children are returned in the order they were added, which makes the index the row's
        // position. A block must therefore contain nothing but its rows, and they must not be
        // raised or lowered.
        const QList<QWidget *> rows = block->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        block->setGeometry(0, y, width(), int(rows.size()) * kRowHeight);
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i]->setGeometry(0, int(i) * kRowHeight, width(), kRowHeight);
        // A child added to a parent that is already visible stays hidden until it is shown.
        block->show();
        y += int(rows.size()) * kRowHeight;
    }
    setFixedHeight(y);
}

// Within one epoch the list may only grow, and entries already shown are not compared again. Going
// from 50 to 100 holdings creates rows 51 to 100 in a new block. A new epoch or a shorter list
// discards the rows first.
void FundHoldingsTable::setHoldings(const QList<FundHolding> &holdings, int epoch)
{
    if (epoch != _epoch || holdings.size() < _rows.size()) {
        // Rows are children of their blocks and go with them, so _rows only needs clearing.
        qDeleteAll(_blocks);
        _blocks.clear();
        _rows.clear();
        _max = 0;
        _epoch = epoch;
    }
    const double before = _max;
    if (holdings.size() > _rows.size()) {
        auto *block = new QWidget(this);
        for (qsizetype i = _rows.size(); i < holdings.size(); ++i) {
            _max = std::max(_max, holdings[i].weight.value_or(0));
            auto *row = new FundHoldingRow(int(i + 1), holdings[i], this, _onOpen);
            row->setParent(block);
            _rows.append(row);
        }
        _blocks.append(block);
        // Only the new block is positioned; the older ones keep their geometry.
        place(_blocks.size() - 1);
    }
    // A new largest weight rescales the bars of the rows already shown.
    if (_max != before)
        for (QWidget *row : std::as_const(_rows))
            row->update();
}

void FundHoldingsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // place() changes the height itself, so reacting to that would lay out the whole table again
    // after each added page.
    if (event->oldSize().width() != event->size().width())
        place(0);
}

FundAllocationList::FundAllocationList(QList<FundAllocation> entries, QWidget *parent)
    : QWidget(parent), _entries(std::move(entries))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(heightForWidth(0));
}

// Scales weights to the largest entry, so weights of 40 and 10 give 1 and 0.25. Missing weights
// count as 0, and without a positive weight each share is 0.
QList<double> FundAllocationList::shares() const
{
    double max = 0;
    for (const FundAllocation &entry : _entries)
        max = std::max(max, entry.weight.value_or(0));
    QList<double> shares;
    for (const FundAllocation &entry : _entries)
        shares.append(max > 0 ? std::clamp(entry.weight.value_or(0) / max, 0.0, 1.0) : 0.0);
    return shares;
}

// The height does not depend on the width. Gaps lie only between entries: three need 3 × 29 + 2 ×
// 10 = 107 px.
int FundAllocationList::heightForWidth(int) const
{
    const int n = int(_entries.size());
    return n == 0 ? 0 : n * kAllocationRowHeight + (n - 1) * kAllocationGap;
}

void FundAllocationList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<double> rowShares = shares();
    double y = 0;
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        const QString weight = formatWeight(_entries[i].weight);
        painter.setFont(textFont({13, 500}));
        // The weight is measured first, in the font it is drawn with, and the label is shortened
        // to what remains less 12 px.
        const double weightWidth = painter.fontMetrics().horizontalAdvance(weight) + 1;
        drawText(
            painter, QRectF(0, y, width() - weightWidth - 12, 18), _entries[i].label, {13}, ink());
        drawText(painter, QRectF(width() - weightWidth, y, weightWidth, 18), weight, {13, 500},
            ink(), Qt::AlignRight);
        const QRectF track(0, y + 23, width(), 6);
        QPainterPath trackPath;
        trackPath.addRoundedRect(track, 3, 3);
        painter.fillPath(trackPath, canvas());
        // A zero share leaves the bare track, unlike the holdings rows with their minimum sliver.
        if (rowShares[i] > 0) {
            QColor bar = accent();
            bar.setAlphaF(0.75f);
            QPainterPath barPath;
            barPath.addRoundedRect(QRectF(0, track.top(), width() * rowShares[i], 6), 3, 3);
            painter.fillPath(barPath, bar);
        }
        y += kAllocationRowHeight + kAllocationGap;
    }
}

} // namespace orvex

#include "moc_fund_cards.cpp"
