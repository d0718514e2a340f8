/*
 * Builds the consensus card's widgets from the controller's state and the current price.
 * `refresh()` makes the whole card anew when the controller signals a change, when the price
 * changes, or when a resize crosses a layout breakpoint. It asks `body()` for the content, which
 * is a progress ring, an error with a retry, an empty note, or the two panels above the recent
 * changes. The width is measured once per refresh and handed down, and `_builtClass` records the
 * layout it led to, so that `resizeEvent()` can tell when a rebuild is due.
 */
#include "app/stock/scores/analyst_consensus.h"

#include "app/core/orvex_api.h"
#include "app/models/number_format.h"
#include "app/shared/card_tone.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/analyst_consensus_track.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>

namespace orvex {

namespace {

// Limits the table rows only; the "new" chip counts from the full list, and the line below the
// table tells how many were left out.
constexpr int kShownChanges = 4;

// A function rather than a colour, so that its address can serve as the chip's border getter.
QColor accentEdge()
{
    return withAlpha(accent(), 0.3);
}

// A small filled or ringed circle, or a bar, as the track legend draws them.
class LegendMarker : public QWidget {
public:
    enum class Shape { dot, ring, bar };
    LegendMarker(Shape shape, ColorGetter color, int size) : _shape(shape), _color(color)
    {
        // A bar has a fixed 2 by 12 size and ignores `size`.
        setFixedSize(_shape == Shape::bar ? QSize(2, 12) : QSize(size, size));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (_shape) {
        case Shape::bar:
            // The getter is called at paint time, so a repaint picks up a changed palette without
            // a new widget.
            painter.fillRect(rect(), _color());
            break;
        case Shape::dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(_color());
            painter.drawEllipse(QRectF(rect()));
            break;
        case Shape::ring:
            painter.setPen(QPen(_color(), 2));
            painter.setBrush(surface());
            // The 2 px pen is centred on the outline, so pulling the ellipse in by 1 px keeps the
            // whole stroke inside the widget.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
            break;
        }
    }

private:
    Shape _shape;
    ColorGetter _color;
};

// Stands in for a panel or list that has nothing to show. The text takes the spare width and is
// held to three lines.
QWidget *placeholder(char32_t icon, const QString &message, int verticalPadding)
{
    auto *box
        = new ToneBox({.fill = &paper, .padding = {16, verticalPadding, 16, verticalPadding}});
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconGlyph(stockIcon(icon), 16, &muted));
    auto *text = new StyledText(message, {13, 400}, &muted);
    text->setMaxLines(3);
    row->addWidget(text, 1);
    box->column()->addLayout(row);
    return box;
}

StyledText *eyebrow(const QString &text)
{
    return new StyledText(text, {10.5, 700, 0.6}, &muted);
}

// The layout makes the items children of the holder, so they are deleted together with it.
QWidget *row(const QList<QWidget *> &items, int spacing)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item);
    return holder;
}

// `bucket` must be 0 to 4, as it indexes both arrays unchecked. Their order has to match the
// rating counts and `bucketColor()`, or a count would stand under the wrong name. A count of zero
// is muted.
QWidget *bucketLegend(int bucket, qint64 count)
{
    static const char *const labels[] {"Strong Buy", "Buy", "Hold", "Sell", "Strong Sell"};
    static const char *const slugs[] {"strong-buy", "buy", "hold", "sell", "strong-sell"};
    auto *legend = new QWidget;
    legend->setObjectName(QStringLiteral("rating-bucket-") + QLatin1String(slugs[bucket]));
    auto *column = new QVBoxLayout(legend);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(5);
    head->addWidget(new LegendMarker(LegendMarker::Shape::dot, consensus::bucketColor(bucket), 8));
    head->addWidget(
        new StyledText(QString::number(count), {15, 600, -0.3}, count == 0 ? &muted : &ink), 1);
    column->addLayout(head);
    column->addWidget(label(QLatin1String(labels[bucket]), &muted, 10.5));
    return legend;
}

QWidget *legendItem(LegendMarker *marker, const QString &text)
{
    return row({marker, label(text, &muted, 11.5)}, 6);
}

} // namespace

AnalystConsensusCard::AnalystConsensusCard(
    const StockCardContext &context, const QString &symbol, Options options, QWidget *parent)
    : QWidget(parent), _price(options.currentPrice), _openLink(context.openNews)
{
    std::function<QDateTime()> now = std::move(options.now);
    // Without a clock from the caller, the backend client's clock is used. The lambda can outlive
    // the client, so it holds a `QPointer` and falls back to the system time once the client is
    // gone.
    if (!now)
        now = [clock = QPointer<OrvexApi>(&context.api)] {
            return clock ? clock->clock().now() : QDateTime::currentDateTime();
        };
    // The card is the parent, so Qt deletes the controller with it.
    _consensus = new AnalystConsensusController(context.api, symbol, std::move(now), this);
    setObjectName(QStringLiteral("analyst-consensus-card"));
    // Connected before `load()`, so that no signal from the first load is missed.
    connect(_consensus, &AnalystConsensusController::changed, this, &AnalystConsensusCard::refresh);
    refresh();
    _consensus->load();
}

void AnalystConsensusCard::setCurrentPrice(std::optional<double> price)
{
    // Two empty prices count as equal, so setting none again doesn't rebuild the card.
    if (price == _price)
        return;
    _price = price;
    refresh();
}

int AnalystConsensusCard::bodyWidth() const
{
    // The 22 covers the 10 px padding on both sides of the card, as set in `refresh()`, and 2 px
    // more. A card narrower than that gives 0, not a negative width.
    return std::max(0, width() - 22);
}

int AnalystConsensusCard::targetPanelWidth(int width) const
{
    // Mirrors the side-by-side layout in `panels()`: 25 is two 12 px gaps and the 1 px rule, and 7
    // / 12 is the target panel's share of the 5 to 7 stretch. A width of 1000 gives 975 * 7 / 12 =
    // 568. Change both places together.
    return panelsSideBySide(width) ? (width - 25) * 7 / 12 : width;
}

int AnalystConsensusCard::layoutClass(int width) const
{
    // Packs the three breakpoints into one number: 4 for panels side by side, 2 for four tile
    // columns, 1 for the narrow table. Width 1000 gives 6, 600 gives 2, 400 gives 0 and 340 gives
    // 1. At 760 the target panel is only 428 wide, so the result is 4 and the tiles keep two
    // columns until 780. A new breakpoint needs its own bit here, or crossing it would not rebuild
    // the card.
    return (panelsSideBySide(width) ? 4 : 0) + (tileColumns(targetPanelWidth(width)) == 4 ? 2 : 0)
        + (narrowTable(width) ? 1 : 0);
}

void AnalystConsensusCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Within one class the layouts stretch by themselves, so only a change of class pays for a
    // rebuild.
    if (layoutClass(bodyWidth()) != _builtClass)
        refresh();
}

QWidget *AnalystConsensusCard::ratingsPanel(const AnalystRatings &ratings)
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(eyebrow(QStringLiteral("ANALYST RATINGS")));
    column->addSpacing(8);
    // The same word gives both the text and its colour, so the two can't disagree.
    const QString word = consensus::consensusLabel(ratings);
    auto *labelText = new StyledText(word, {15, 700, -0.8}, consensus::labelColor(word));
    labelText->setObjectName(QStringLiteral("consensus-label"));
    const qint64 total = ratings.total();
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(labelText);
    head->addWidget(
        label(total == 1 ? QStringLiteral("1 analyst") : QStringLiteral("%1 analysts").arg(total),
            &muted, 12.5),
        1, Qt::AlignBottom);
    column->addLayout(head);
    column->addSpacing(14);
    column->addWidget(new RatingDistributionBar(ratings.counts()));
    column->addSpacing(14);
    auto *legends = new QHBoxLayout;
    legends->setSpacing(0);
    const auto counts = ratings.counts();
    // Equal stretch gives the five legends equal shares of the width, whatever the length of their
    // names.
    for (int bucket = 0; bucket < 5; ++bucket)
        legends->addWidget(bucketLegend(bucket, counts[bucket]), 1);
    column->addLayout(legends);
    if (ratings.updatedAt()) {
        column->addSpacing(14);
        column->addWidget(label(
            QStringLiteral("Updated ") + consensus::shortDate(*ratings.updatedAt()), &muted, 11));
    }
    return panel;
}

// `width` is the panel's own width from `targetPanelWidth()`, not the card's; here it only decides
// the number of tile columns.
QWidget *AnalystConsensusCard::targetPanel(const PriceTargetRange &range, int width)
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(eyebrow(QStringLiteral("PRICE TARGET")));
    column->addSpacing(8);
    column->addWidget(new TargetRangeTrack(range, _price));
    column->addSpacing(12);
    auto *legend = new QWidget;
    auto *flow = new FlowLayout(legend, 16, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(legendItem(
        new LegendMarker(LegendMarker::Shape::dot, &accent, 10), QStringLiteral("Consensus")));
    flow->addWidget(legendItem(
        new LegendMarker(LegendMarker::Shape::ring, &accent, 10), QStringLiteral("Median")));
    flow->addWidget(legendItem(
        new LegendMarker(LegendMarker::Shape::bar, &ink, 12), QStringLiteral("Current price")));
    column->addWidget(legend);
    column->addSpacing(14);
    // A price that is absent, zero or negative leaves the captions empty, which also keeps the
    // division below away from zero.
    const bool priced = _price && *_price > 0;
    auto *tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("price-target-tiles"));
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    const int columns = tileColumns(width);
    const QList<std::pair<QString, std::optional<double>>> values {
        {QStringLiteral("Low"), range.targetLow()},
        {QStringLiteral("Median"), range.targetMedian()},
        {QStringLiteral("Consensus"), range.targetConsensus()},
        {QStringLiteral("High"), range.targetHigh()}};
    for (int index = 0; index < values.size(); ++index) {
        const auto &[name, value] = values[index];
        QString caption;
        // Compares the target with the price: 180 against 150 gives (1.2 - 1) * 100, shown as
        // "+20.0% vs. now".
        if (value && priced)
            caption = consensus::signedPercent((*value / *_price - 1) * 100)
                + QStringLiteral(" vs. now");
        // Fills row by row. With two columns, index 2 goes to row 1, column 0, so "Consensus"
        // stands under "Low"; with four, all tiles share row 0.
        grid->addWidget(
            new MetricTile(name, value ? money(value) : QStringLiteral("—"), {.caption = caption}),
            index / columns, index % columns);
    }
    for (int index = 0; index < columns; ++index)
        grid->setColumnStretch(index, 1);
    column->addWidget(tiles);
    if (range.updatedAt()) {
        column->addSpacing(14);
        column->addWidget(label(
            QStringLiteral("Updated ") + consensus::shortDate(*range.updatedAt()), &muted, 11));
    }
    return panel;
}

QWidget *AnalystConsensusCard::panels(const ConsensusSnapshot &snapshot, int width)
{
    // The two halves are checked separately, so one can show its data while the other shows a
    // placeholder. `analyst()` and `priceTarget()` are dereferenced only after their check.
    QWidget *ratings = snapshot.hasRatings()
        ? ratingsPanel(*snapshot.analyst())
        : placeholder(62889, QStringLiteral("No analyst ratings available"), 14);
    QWidget *target = snapshot.hasPriceTarget()
        ? targetPanel(*snapshot.priceTarget(), targetPanelWidth(width))
        : placeholder(983624, QStringLiteral("No price targets available"), 14);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("consensus-panels"));
    if (!panelsSideBySide(width)) {
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(ratings);
        column->addWidget(target);
        return holder;
    }
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The stretches 5 and 7, the spacing of 12 and the 1 px rule are the numbers
    // `targetPanelWidth()` counts on.
    layout->addWidget(ratings, 5, Qt::AlignTop);
    auto *rule = new Hairline;
    rule->setObjectName(QStringLiteral("consensus-panel-rule"));
    rule->setFixedSize(1, 190);
    layout->addWidget(rule, 0, Qt::AlignTop);
    layout->addWidget(target, 7, Qt::AlignTop);
    return holder;
}

QWidget *AnalystConsensusCard::changesSection(int width)
{
    const AnalystConsensusController &c = *_consensus;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("consensus-changes"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new StyledText(QStringLiteral("Recent target changes"), {13, 600}, &ink));
    head->addWidget(new StyledText(QStringLiteral("last 30 days"), {11.5, 400}, &muted), 1);
    column->addLayout(head);
    column->addSpacing(10);
    // Must be tested before the empty list: a failed request leaves the list empty too, and would
    // otherwise read as a month without changes.
    if (c.changesFailed()) {
        column->addWidget(placeholder(
            61281, QStringLiteral("Recent target changes are unavailable right now."), 14));
        return section;
    }
    const QList<PriceTargetChange> &changes = c.changes();
    if (changes.isEmpty()) {
        column->addWidget(
            placeholder(63471, QStringLiteral("No target changes in the last 30 days"), 14));
        return section;
    }
    const bool narrow = narrowTable(width);
    QList<CompactColumn> columns {{QStringLiteral("Firm"), std::nullopt, 1},
        {QStringLiteral("Target"), 112, 1, true}, {QStringLiteral("Chg"), 56, 1, true}};
    // On a narrow table the date has no column and moves to the line under the firm's name.
    if (!narrow)
        columns.append({QStringLiteral("Date"), 48, 1, true});
    // Read once, so that the rows are judged new against the same moment.
    const QDateTime now = c.now();
    QList<CompactTableRow> rows;
    // The type is spelled out because `std::min` needs both arguments alike, and the limit is an
    // int while the list's size is a `qsizetype`.
    for (int position = 0; position < std::min<qsizetype>(kShownChanges, changes.size());
         ++position) {
        const PriceTargetChange &change = changes[position];
        const std::optional<double> percent = consensus::changePercent(change);
        // No percent means a side is absent, the prior is zero or the target is unchanged, and the
        // row stays in the plain ink colour. Zero never reaches the comparison, since
        // `changePercent()` returns none for equal targets.
        const ColorGetter direction = !percent ? &ink : *percent > 0 ? &positive : &negative;
        const bool isNew = change.isNew(now);
        const QString date = change.publishedDate() ? consensus::shortDate(*change.publishedDate())
                                                    : QStringLiteral("—");
        const std::optional<QString> &analyst = change.analystName();
        // Hides an analyst name that only repeats the firm's, ignoring case.
        const bool showAnalyst = analyst && !analyst->isEmpty()
            && analyst->compare(change.analystCompany(), Qt::CaseInsensitive) != 0;
        auto *firm = new QWidget;
        if (narrow) {
            auto *lines = new QVBoxLayout(firm);
            lines->setContentsMargins(0, 2, 0, 2);
            lines->setSpacing(0);
            lines->addWidget(
                CompactTable::text(change.analystCompany(), {.maxLines = 3, .strong = true}));
            auto *meta = new QWidget;
            auto *flow = new FlowLayout(meta, 6, 2);
            flow->setContentsMargins(0, 0, 0, 0);
            if (showAnalyst)
                flow->addWidget(new StyledText(*analyst, {11, 400}, &muted));
            flow->addWidget(new StyledText(date, {11, 400}, &muted));
            if (isNew)
                flow->addWidget(new CompactTag(QStringLiteral("NEW"), &onAccent, &accent));
            lines->addWidget(meta);
        } else {
            auto *line = new QHBoxLayout(firm);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            line->addWidget(CompactTable::text(change.analystCompany(), {.strong = true}), 2);
            if (showAnalyst)
                line->addWidget(CompactTable::text(*analyst, {.color = &muted}), 1);
            if (isNew)
                line->addWidget(new CompactTag(QStringLiteral("NEW"), &onAccent, &accent));
        }
        const auto &target = change.priceTarget();
        const auto &prior = change.previousPriceTarget();
        QString targetCell = target ? consensus::targetText(*target) : QStringLiteral("—");
        // The prior is shown only when it differs: 120 to 150 reads "$120 → $150", while 150 to
        // 150 reads "$150".
        if (prior && target && *prior != *target)
            targetCell = consensus::targetText(*prior) + QStringLiteral(" → ") + targetCell;
        QList<QWidget *> cells {firm,
            CompactTable::text(targetCell, {.color = direction, .numeric = true, .strong = true}),
            CompactTable::text(percent ? consensus::signedPercent(*percent) : QStringLiteral("—"),
                {.color = direction, .numeric = true})};
        // The cells must follow the order and number of `columns`, so this uses the same test as
        // the "Date" column.
        if (!narrow)
            cells.append(CompactTable::text(date, {.color = &muted, .numeric = true}));
        std::function<void()> onTap;
        // Without an address or an opener `onTap` stays empty. The lambda copies both, because
        // `change` refers into the controller's list, which a later load replaces.
        if (change.newsUrl() && !change.newsUrl()->isEmpty() && _openLink)
            onTap = [open = _openLink, address = *change.newsUrl()] { open(address); };
        rows.append({cells, QStringLiteral("target-change-%1").arg(position), onTap});
    }
    column->addWidget(new CompactTable(columns, rows));
    // With 7 changes the table shows 4 and this line reads "+3 more in the last 30 days".
    if (changes.size() > kShownChanges) {
        column->addSpacing(8);
        auto *more = label(
            QStringLiteral("+%1 more in the last 30 days").arg(changes.size() - kShownChanges),
            &muted, 11.5);
        more->setObjectName(QStringLiteral("consensus-more-changes"));
        column->addWidget(more);
    }
    return section;
}

QWidget *AnalystConsensusCard::body(int width)
{
    const AnalystConsensusController &c = *_consensus;
    // `snapshot()` returns a new object; binding it to a const reference keeps it alive until the
    // end of the method.
    const std::optional<ConsensusSnapshot> &snapshot = c.snapshot();
    // The ring appears only with nothing else to show; a reload with a snapshot in hand goes on to
    // the checks below.
    if (c.loading() && !snapshot) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 24, 0, 24);
        column->setSpacing(12);
        column->setAlignment(Qt::AlignCenter);
        column->addWidget(new ProgressRing(22, 2, &accent), 0, Qt::AlignHCenter);
        auto *text
            = new StyledText(QStringLiteral("Loading analyst consensus…"), {12, 400}, &muted);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        return box;
    }
    // An error wins over a snapshot still held. Past this point the snapshot is known to be there,
    // so it can be dereferenced.
    if (c.error() || !snapshot) {
        auto *notice = new Notice(
            QStringLiteral("Failed to load analyst consensus: ") + c.error().value_or(QString()),
            NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry"), QStringLiteral("consensus-retry"),
                [this] { _consensus->load(); }});
        notice->setObjectName(QStringLiteral("consensus-error"));
        return notice;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (snapshot->isEmpty()) {
        content->setObjectName(QStringLiteral("consensus-empty"));
        column->addWidget(placeholder(
            63509, QStringLiteral("No analyst coverage on file for this company."), 10));
        // Changes can exist without ratings or targets. When their request failed the list is
        // empty, so this state shows no message about it.
        if (!c.changes().isEmpty()) {
            column->addSpacing(12);
            column->addWidget(changesSection(width));
        }
        return content;
    }
    column->addWidget(panels(*snapshot, width));
    column->addSpacing(12);
    column->addWidget(new Hairline);
    column->addSpacing(16);
    column->addWidget(changesSection(width));
    return content;
}

void AnalystConsensusCard::refresh()
{
    const int fresh = _consensus->newCount();
    QWidget *chip = nullptr;
    // The error check matters because the count depends on the snapshot alone, so it could be
    // positive beside an error notice.
    if (fresh > 0 && !_consensus->error()) {
        auto *box = new ToneBox(
            {.fill = &faintTeal, .border = &accentEdge, .radius = 6, .padding = {9, 4, 9, 4}});
        box->setObjectName(QStringLiteral("consensus-new-chip"));
        box->column()->addWidget(
            row({new LegendMarker(LegendMarker::Shape::dot, &accent, 6),
                    new StyledText(QStringLiteral("%1 new").arg(fresh), {11, 700}, &accent)},
                6));
        chip = box;
    }
    SectionCardOptions options {
        .subtitle = QStringLiteral("Wall Street ratings and price targets"),
        .icon = stockIcon(61509),
        .trailing = chip,
        .padding = {10, 10, 10, 10},
    };
    const int width = bodyWidth();
    // Taken from the same `width` that `body()` gets, so the recorded class matches the layout
    // that is built. It is set before `swapCard()`, so a resize during the swap is compared with
    // the new class and not the old one.
    _builtClass = layoutClass(width);
    swapCard(
        this, _card, new SectionCard(QStringLiteral("Analyst Consensus"), body(width), options));
}

} // namespace orvex
