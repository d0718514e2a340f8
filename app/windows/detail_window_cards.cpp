#include "app/windows/detail_window_cards.h"

#include "app/core/external_opener.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/financials/financial_history.h"
#include "app/stock/financials/financial_ratios.h"
#include "app/stock/financials/financial_statements.h"
#include "app/stock/page/detail_screen_controller.h"
#include "app/stock/page/stock_overview_cards.h"
#include "app/stock/profile/company_peers.h"
#include "app/stock/profile/key_executives.h"
#include "app/stock/scores/analyst_consensus.h"
#include "app/stock/scores/economic_moat.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/stock/scores/orvexquality.h"
#include "app/stock/scores/orvexval.h"
#include "app/stock/scores/stock_scores.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr Millis kPeerQuoteInterval {5000};

// A card built from the stock page's overview load, rebuilt from its state each time it changes.
// The builder gets the card shown now and may keep it.
class OverviewCard : public QWidget {
public:
    using Build = std::function<QWidget *(DetailScreenController &overview, QWidget *current)>;

    OverviewCard(OrvexApi &api, const QString &ticker, Build build)
        : _overview(new DetailScreenController(
            api, DetailScreenInputs {Stock(Stock::Fields {.symbol = ticker})}, this)),
          _build(std::move(build)),
          _layout(new QVBoxLayout(this))
    {
        _layout->setContentsMargins(0, 0, 0, 0);
        connect(_overview, &DetailScreenController::changed, this, &OverviewCard::rebuild);
        rebuild();
        _overview->start();
    }

private:
    void rebuild()
    {
        QWidget *next = _build(*_overview, _current);
        if (next == _current)
            return;
        delete _current;
        _current = next;
        _layout->addWidget(next);
    }

    DetailScreenController *_overview;
    Build _build;
    QVBoxLayout *_layout;
    QPointer<QWidget> _current;
};

StockOverviewState overviewState(const DetailScreenController &overview)
{
    return {overview.loading(), overview.overviewData(), overview.overviewStatus(), overview.asOf(),
        overview.error()};
}

template<typename Card, typename Make>
Card *reuse(QWidget *current, const Make &make)
{
    if (auto *card = qobject_cast<Card *>(current))
        return card;
    return make();
}

QWidget *scoresCard(DetailScreenController &overview, QWidget *current, const QString &title)
{
    if (overview.loading() && overview.overviewData().empty()) {
        if (current && current->objectName() == QLatin1String("detail-scores-loading"))
            return current;
        auto *ring = new QWidget;
        auto *centre = new QVBoxLayout(ring);
        centre->addWidget(new ProgressRing(20, 2, &accent), 0, Qt::AlignCenter);
        auto *card = new SectionCard(title, ring);
        card->setObjectName(QStringLiteral("detail-scores-loading"));
        return card;
    }
    if (const std::optional<QString> &error = overview.error()) {
        auto *holder = new QWidget;
        auto *padding = new QVBoxLayout(holder);
        padding->setContentsMargins(10, 10, 10, 10);
        padding->addWidget(new FailurePanel(*error, [overview = QPointer(&overview)] {
            if (overview)
                overview->load();
        }));
        return holder;
    }
    StockScoresCard *card = reuse<StockScoresCard>(current, [] { return new StockScoresCard(); });
    card->setState(overview.overviewData(), overview.asOf(), overview.stock().price());
    return card;
}

OverviewCard::Build overviewBuild(DetailCardKind kind, OrvexApi &api, const QString &ticker)
{
    const auto retry = [](DetailScreenController &overview) {
        return [overview = QPointer(&overview)] {
            if (overview)
                overview->load();
        };
    };
    switch (kind) {
    case DetailCardKind::chart:
        return [&api, ticker](DetailScreenController &overview, QWidget *current) -> QWidget * {
            const QString currency
                = json::text(overview.overviewData(), "currency").value_or(QString());
            if (current && current->property("currency").toString() == currency)
                return current;
            auto *chart = new StockChart(api, ticker, currency, nullptr, std::nullopt);
            chart->setProperty("currency", currency);
            return chart;
        };
    case DetailCardKind::scores:
        return [](DetailScreenController &overview, QWidget *current) {
            return scoresCard(overview, current, detailCardKindTitle(DetailCardKind::scores));
        };
    case DetailCardKind::metrics:
        return [retry](DetailScreenController &overview, QWidget *current) -> QWidget * {
            KeyMetricsCard *card = reuse<KeyMetricsCard>(
                current, [&] { return new KeyMetricsCard(retry(overview)); });
            card->setState(
                overviewState(overview), overview.stock().price(), overview.stock().volume());
            return card;
        };
    case DetailCardKind::profile:
        return [retry](DetailScreenController &overview, QWidget *current) -> QWidget * {
            CompanyProfileCard *card = reuse<CompanyProfileCard>(current,
                [&] { return new CompanyProfileCard(retry(overview), &ExternalOpener::open); });
            card->setState(overviewState(overview));
            return card;
        };
    default: // consensus
        return [&api, ticker](DetailScreenController &overview, QWidget *current) -> QWidget * {
            AnalystConsensusCard *card = reuse<AnalystConsensusCard>(current, [&] {
                return new AnalystConsensusCard(api, ticker,
                    {.currentPrice = overview.stock().price(),
                        .openLink = &ExternalOpener::open,
                        .now = [&api] { return api.clock().now(); }});
            });
            card->setCurrentPrice(overview.stock().price());
            return card;
        };
    }
}

QWidget *notInThisVersion(const DetailWindowSpec &spec)
{
    return new EmptyState(0xE8A7, detailCardKindTitle(spec.card()),
        QStringLiteral("This card is not in this version yet."));
}

QWidget *cardFor(const DetailWindowSpec &spec, OrvexApi &api, const DetailCardHooks &hooks)
{
    const QString &ticker = spec.ticker();
    switch (spec.card()) {
    case DetailCardKind::orvexVal:
        return new OrvexValCard(
            api, ticker, [onSummary = hooks.onSummary](const OrvexValData &data) {
                if (onSummary)
                    onSummary(DetailCardSummary::fromOrvexVal(data));
            });
    case DetailCardKind::orvexDividend:
        return new OrvexDividendCard(api, ticker,
            {.startExpanded = true,
                .onLoaded = [onSummary = hooks.onSummary](const DividendData &data) {
                    if (onSummary)
                        onSummary(DetailCardSummary::fromDividend(data));
                }});
    case DetailCardKind::chart:
    case DetailCardKind::scores:
    case DetailCardKind::metrics:
    case DetailCardKind::profile:
    case DetailCardKind::consensus:
        return new OverviewCard(api, ticker, overviewBuild(spec.card(), api, ticker));
    case DetailCardKind::quality:
        return new OrvexQualityCard(api, ticker);
    case DetailCardKind::statements:
        return new FinancialStatementsCard(api, ticker, PeriodType::annual);
    case DetailCardKind::moat:
        return new EconomicMoatCard(api, ticker);
    case DetailCardKind::financialHistory:
        return new FinancialHistoryCard(api, ticker);
    case DetailCardKind::peers:
        return new CompanyPeersCard(api, ticker, hooks.onSelectStock, kPeerQuoteInterval);
    case DetailCardKind::executives:
        return new KeyExecutivesCard(api, ticker);
    case DetailCardKind::ratios:
        return new FinancialRatiosCard(api, ticker);
    case DetailCardKind::transcripts:
    case DetailCardKind::marketPulse:
    case DetailCardKind::equityHeatmap:
        return notInThisVersion(spec);
    }
    return notInThisVersion(spec);
}

} // namespace

QString detailCardKey(const DetailWindowSpec &spec)
{
    return QStringLiteral("detail-card-")
        + (spec.marketWide() ? detailCardKindId(spec.card()) : spec.ticker());
}

QWidget *buildDetailCard(const DetailWindowSpec &spec, OrvexApi &api, const DetailCardHooks &hooks)
{
    auto *holder = new QWidget;
    holder->setObjectName(detailCardKey(spec));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cardFor(spec, api, hooks));
    return holder;
}

} // namespace orvex
