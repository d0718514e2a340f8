/*
 * Builds the page of one manager from top to bottom: back button, profile, key figures, holdings
 * and recent trades. The constructor reads the manager and the controller's loading state once, so
 * changed data needs a newly built view. Clicks on rows go out through onStock, and the back
 * button calls the controller. The helpers above the constructor make the rows, which SectionCard
 * then frames.
 */
#include "app/markets/gurus/guru_detail_view.h"

#include "app/markets/gurus/gurus_controller.h"
#include "app/markets/gurus/gurus_rules.h"
#include "app/markets/tile_rows.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QMouseEvent>

namespace orvex {

namespace {

// A clickable row of a holding or trade.
class GuruStockRow : public QWidget {
public:
    explicit GuruStockRow(std::function<void()> open) : _open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row is ignored, so dragging away cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _open();
    }

private:
    std::function<void()> _open;
};

StyledText *fixedText(const QString &text, TextStyle style, ColorGetter color, int width,
    Qt::Alignment align = Qt::AlignRight)
{
    auto *cell = new StyledText(text, style, color);
    cell->setAlignment(align);
    // Each row has a layout of its own, so equal fixed widths are what line the columns up from
    // row to row. A width of 0 leaves the cell at its natural size.
    if (width > 0)
        cell->setFixedWidth(width);
    return cell;
}

QString weightText(const std::optional<double> &weight)
{
    // A weight of 4.5 reads "4.50%" and a real zero "0.00%"; the dash is kept for a weight that
    // wasn't reported.
    return weight ? fixedDecimal(*weight, 2) + u'%' : QStringLiteral("—");
}

QWidget *countBadge(const QString &text)
{
    auto *badge = new StyledText(text, {11, 600}, &accent);
    badge->setObjectName(QStringLiteral("guru-count-badge"));
    return badge;
}

QWidget *holdingRow(int position, const GuruHolding &holding, const OpenGuruStock &onStock)
{
    const QString symbol = holding.symbol();
    const QString name = holding.securityName().value_or(symbol);
    // The row outlives this call, so the callback and strings are copied into it rather than
    // referenced. A holding without a security name passes its symbol as the name.
    auto *row = new GuruStockRow([onStock, symbol, name] { onStock(symbol, name); });
    row->setObjectName(QStringLiteral("holding-row-") + symbol);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 11, 12, 11);
    line->addWidget(fixedText(QString::number(position), {12, 600}, &muted, 32, Qt::AlignLeft));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new StyledText(symbol, {13, 600}, &ink));
    // Without a security name the line is left out, so the symbol isn't shown twice.
    if (holding.securityName())
        names->addWidget(new StyledText(*holding.securityName(), {11}, &muted));
    line->addLayout(names, 1);
    line->addWidget(fixedText(weightText(holding.weightPct()), {12, 600}, &ink, 80));
    line->addWidget(fixedText(formatMarketCap(holding.marketValue()), {12, 600}, &ink, 105));
    // The badge sits in a box 90 wide because guruActionBadge() can return an empty widget; the
    // column then keeps its place in rows without an action.
    auto *action = new QWidget;
    action->setFixedWidth(90);
    auto *actionBox = new QHBoxLayout(action);
    actionBox->setContentsMargins(0, 0, 0, 0);
    actionBox->addWidget(guruActionBadge(holding.action()), 0, Qt::AlignCenter);
    line->addWidget(action);
    return row;
}

QWidget *tradeRow(const GuruHolding &trade, const OpenGuruStock &onStock)
{
    const QString symbol = trade.symbol();
    const QString name = trade.securityName().value_or(symbol);
    auto *row = new GuruStockRow([onStock, symbol, name] { onStock(symbol, name); });
    row->setObjectName(QStringLiteral("trade-row-") + symbol);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new StyledText(symbol, {13, 600}, &ink));
    // Unlike a holding row, a trade row adds this line even without a name, as an empty text.
    names->addWidget(new StyledText(trade.securityName().value_or(QString()), {11}, &muted));
    line->addLayout(names, 1);
    line->addWidget(guruActionBadge(trade.action()));
    line->addSpacing(12);
    // Width 0 lets the value take the room it needs, so the badges before it need not line up from
    // row to row.
    line->addWidget(fixedText(formatMarketCap(trade.marketValue()), {12, 600}, &ink, 0));
    return row;
}

QWidget *rows(const QList<QWidget *> &items)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Lines go between rows and not above the first: three rows get two lines.
        if (i > 0)
            column->addWidget(new Hairline);
        column->addWidget(items[i]);
    }
    return box;
}

} // namespace

GuruDetailView::GuruDetailView(
    GurusController &controller, const Guru &guru, OpenGuruStock onStock, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("guru-detail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    auto *back = new KitButton(KitButton::Kind::text, QStringLiteral("Back to Gurus"));
    back->setObjectName(QStringLiteral("guru-back-button"));
    back->setGlyph(0xE5C4, 16);
    back->setForeground(&accent);
    // The controller is captured by reference and must outlive the view's clicks. Giving `this` as
    // context ends the connection when the view is destroyed.
    connect(back, &QAbstractButton::clicked, this, [&controller] { controller.back(); });
    top->addWidget(back);
    top->addStretch(1);
    // Decided once, while building: this view neither adds nor removes the spinner when loading
    // later starts or ends.
    if (controller.detailLoading()) {
        auto *spinner = new ProgressRing(16, 2, &accent);
        spinner->setObjectName(QStringLiteral("guru-detail-spinner"));
        top->addWidget(spinner);
    }
    column->addLayout(top);

    auto *profile = new QVBoxLayout;
    profile->setSpacing(2);
    profile->addWidget(new StyledText(guru.displayName(), {15, 700}, &ink));
    profile->addWidget(new StyledText(guru.name(), {14}, &muted));
    if (guru.cik())
        profile->addWidget(new StyledText(QStringLiteral("CIK: ") + *guru.cik(), {11}, &muted));
    column->addLayout(profile);
    if (!guru.description().value_or(QString()).isEmpty()) {
        auto *description = new StyledText(*guru.description(), {13, 400, 0, 1.4}, &ink);
        // Leaves room for a long description, where the card in the grid stops at two lines.
        description->setMaxLines(20);
        column->addWidget(description);
    }

    const std::optional<GuruPortfolioSummary> &summary = guru.portfolioSummary();
    // The summary's own count is preferred; the manager's holdings total stands in when the
    // summary or its count is missing.
    const QString positions = summary && summary->positionCount()
        ? QString::number(*summary->positionCount())
        : QString::number(guru.holdingsTotal());
    // Prefers the quarter. With just a filing date the tile says "Reported" and not the date
    // itself, and with neither it shows a dash.
    const QString filed = !guru.asOfQuarter().isEmpty() ? guru.asOfQuarter()
        : guru.latestFilingDate()                       ? QStringLiteral("Reported")
                                                        : QStringLiteral("—");
    QList<QWidget *> tiles;
    // Collects the tiles in call order and names each after its label, as in
    // "guru-figure-Positions", so rewording a label also changes the name the widget is found by.
    const auto tile = [&tiles](const QString &label, const QString &value, const QString &caption) {
        auto *metric = new MetricTile(label, value, {.caption = caption});
        metric->setObjectName(QStringLiteral("guru-figure-") + label);
        tiles.append(metric);
    };
    tile(QStringLiteral("Portfolio AUM"), formatMarketCap(guru.aumApprox()),
        QStringLiteral("13F Reported Assets"));
    tile(QStringLiteral("Positions"), positions, QStringLiteral("Total Equity Lines"));
    tile(QStringLiteral("Top 5 Concentration"),
        guru.top5WeightPct() ? fixedDecimal(*guru.top5WeightPct(), 1) + u'%' : QStringLiteral("—"),
        guru.concentrationLabel().value_or(QStringLiteral("Asset Weight")));
    tile(QStringLiteral("Filing Date"), filed, QStringLiteral("SEC 13F Quarter"));
    // The column rule is passed as a function, not a number, so the tiles can be laid out anew for
    // another width.
    auto *figures = new TileRows(tiles, gurus::tileColumns, 12);
    figures->setObjectName(QStringLiteral("guru-key-figures"));
    column->addWidget(figures);

    QWidget *holdingsBody;
    // The holdings section stays when there is nothing to list and shows a message instead,
    // whereas the trades section below is left out when empty.
    if (guru.holdings().isEmpty()) {
        auto *empty = new StyledText(
            QStringLiteral("No detailed holdings reported for this manager."), {13}, &muted);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(12, 12, 12, 12);
        holdingsBody = empty;
    } else {
        QList<QWidget *> items;
        // The number shown is the place in the list as received, counted from 1; nothing is sorted
        // here, so the ranking depends on the order of holdings().
        for (qsizetype i = 0; i < guru.holdings().size(); ++i)
            items.append(holdingRow(int(i + 1), guru.holdings()[i], onStock));
        holdingsBody = rows(items);
    }
    // The card has no padding so that row lines reach its edges. The rows and the empty message
    // bring their own margins instead.
    column->addWidget(new SectionCard(QStringLiteral("Top Holdings"), holdingsBody,
        {.subtitle = QStringLiteral("Largest equity positions reported in recent filing"),
            .icon = 0xE8EF,
            .trailing = countBadge(gurus::holdingsCountBadge(guru)),
            .padding = {0, 0, 0, 0}}));
    if (!guru.trades().isEmpty()) {
        QList<QWidget *> items;
        for (const GuruHolding &trade : guru.trades())
            items.append(tradeRow(trade, onStock));
        auto *trades = new SectionCard(QStringLiteral("Recent Trades"), rows(items),
            {.subtitle = QStringLiteral("Position adjustments from the latest quarter"),
                .icon = 0xE8D4,
                .trailing = countBadge(QStringLiteral("%1 TRADES").arg(guru.trades().size())),
                .padding = {0, 0, 0, 0}});
        trades->setObjectName(QStringLiteral("guru-trades"));
        column->addWidget(trades);
    }
    // Takes up spare height, so the sections stay together at the top of a tall window.
    column->addStretch(1);
}

} // namespace orvex

#include "moc_guru_detail_view.cpp"
