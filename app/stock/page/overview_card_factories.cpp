/*
 * Builds the cards that are drawn from a company's overview, for two settings. On the page a card
 * is connected to the page's shared DetailScreenController and is updated on each change signal.
 * Alone, an OverviewCard owns a controller, starts its load and runs a build function on every
 * change; that function either returns the current card, updated in place, or a new one that
 * replaces it. Most factories give followingOverview one function to make the card and one to show
 * state in it, and so serve both settings; the chart and the scores have their own build when
 * alone.
 */
#include "app/stock/page/overview_card_factories.h"

#include "app/core/json_read.h"
#include "app/shared/detail_window_spec.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/detail_screen_controller.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_overview_cards.h"
#include "app/stock/scores/analyst_consensus.h"
#include "app/stock/scores/stock_scores.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Makes the card again from the overview; it gets the card shown now and may keep it.
using OverviewBuild = std::function<QWidget *(DetailScreenController &overview, QWidget *current)>;

// The holder of a card alone in a window: it loads the company's overview itself and has the
// card made again each time the overview changes.
class OverviewCard : public QWidget {
public:
    // The order matters: the signal is connected before the load starts, so no change is missed,
    // and the first rebuild puts a card in place before any data has come. The controller is a
    // child of this widget and ends with it.
    OverviewCard(const StockCardContext &context, const QString &symbol, OverviewBuild build)
        : _overview(new DetailScreenController(
            context.api, DetailScreenInputs {Stock(Stock::Fields {.symbol = symbol})}, this)),
          _build(std::move(build)),
          _layout(new QVBoxLayout(this))
    {
        _layout->setContentsMargins(0, 0, 0, 0);
        connect(_overview, &DetailScreenController::changed, this, &OverviewCard::rebuild);
        rebuild();
        _overview->start();
    }

private:
    // Runs the build while the old card still exists, since the build may inspect it or hand it
    // back. Getting the same pointer back means the card was updated in place and the layout stays
    // as it is. Otherwise the old card is deleted before the new one joins the layout, which also
    // makes this widget its parent.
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
    OverviewBuild _build;
    QVBoxLayout *_layout;
    // Becomes null by itself if the card is destroyed elsewhere, so rebuild then passes null to
    // the build and deletes nothing twice.
    QPointer<QWidget> _current;
};

StockOverviewState overviewState(const DetailScreenController &overview)
{
    return {overview.loading(), overview.overviewData(), overview.overviewStatus(), overview.asOf(),
        overview.error()};
}

// The returned function may be kept by a card for longer than the controller lives, so it holds a
// guarded pointer and does nothing once the controller is gone.
std::function<void()> reloadOf(DetailScreenController &overview)
{
    return [overview = QPointer(&overview)] {
        if (overview)
            overview->load();
    };
}

// Gives an empty string while the overview has no currency, which is also the case before the
// first load ends.
QString currencyOf(const DetailScreenController &overview)
{
    return json::text(overview.overviewData(), "currency").value_or(QString());
}

template<typename Card, typename Make>
Card *reuse(QWidget *current, const Make &make)
{
    // A null or differently typed current card fails the cast and leads to a new card. The old one
    // is not deleted here; OverviewCard::rebuild does that when it sees another pointer.
    if (auto *card = qobject_cast<Card *>(current))
        return card;
    return make();
}

template<typename Card>
using MakeFrom = std::function<Card *(DetailScreenController &overview)>;
template<typename Card>
using ShowIn = std::function<void(Card &card, const DetailScreenController &overview)>;

// A card that keeps itself and shows each new state of the overview in place.
template<typename Card>
OverviewBuild keptCard(MakeFrom<Card> make, ShowIn<Card> show)
{
    // Both functions are captured by value because this build is called again for each change,
    // long after keptCard has returned.
    return [make, show](DetailScreenController &overview, QWidget *current) -> QWidget * {
        Card *card = reuse<Card>(current, [&] { return make(overview); });
        show(*card, overview);
        return card;
    };
}

// On the page the card shows the page's overview from its first change on, which the page's
// start brings once the card is in place; alone it sits in a holder that loads its own.
template<typename Card>
QWidget *followingOverview(
    const StockCardContext &context, const QString &symbol, MakeFrom<Card> make, ShowIn<Card> show)
{
    if (context.alone())
        return new OverviewCard(context, symbol, keptCard(std::move(make), std::move(show)));
    DetailScreenController *overview = context.overview;
    Card *card = make(*overview);
    // The card is the context object of the connection, so the connection ends with the card and
    // the lambda cannot run on a deleted one. The controller is the sender, so it is alive
    // whenever the lambda runs.
    QObject::connect(overview, &DetailScreenController::changed, card,
        [card, overview, show] { show(*card, *overview); });
    return card;
}

void showScores(StockScoresCard &card, const DetailScreenController &overview)
{
    card.setState(overview.overviewData(), overview.asOf(), overview.stock().price());
}

// Alone, the scores card shows its overview's first load and failure itself.
QWidget *aloneScores(DetailScreenController &overview, QWidget *current)
{
    // Only a load with nothing to show yet gets the ring. A reload over existing data passes this
    // test and keeps the scores on view.
    if (overview.loading() && overview.overviewData().empty()) {
        // The object name marks the loading card, so further changes during the load return the
        // same one instead of building a new ring each time.
        if (current && current->objectName() == QLatin1String("detail-scores-loading"))
            return current;
        auto *ring = new QWidget;
        auto *centre = new QVBoxLayout(ring);
        centre->addWidget(new ProgressRing(20, 2, &accent), 0, Qt::AlignCenter);
        auto *card = new SectionCard(detailCardKindTitle(DetailCardKind::scores), ring);
        card->setObjectName(QStringLiteral("detail-scores-loading"));
        return card;
    }
    // The failure panel is built anew on each change that carries an error, so its text is the
    // current one. Its retry goes through the guarded reload function.
    if (const std::optional<QString> &error = overview.error()) {
        auto *holder = new QWidget;
        auto *padding = new QVBoxLayout(holder);
        padding->setContentsMargins(10, 10, 10, 10);
        padding->addWidget(new FailurePanel(*error, reloadOf(overview)));
        return holder;
    }
    // After the ring or the failure panel the cast in reuse fails, so a new scores card takes
    // their place; from then on the same card is updated.
    StockScoresCard *card = reuse<StockScoresCard>(current, [] { return new StockScoresCard(); });
    showScores(*card, overview);
    return card;
}

} // namespace

QWidget *makePriceChart(const StockCardContext &context, const QString &symbol, QWidget *holder)
{
    // The page's chart keeps the currency it was made with.
    if (!context.alone())
        return new StockChart(
            context, symbol, currencyOf(*context.overview), nullptr, std::nullopt, holder);
    // Alone, the chart is first made with an empty currency and made again when the overview
    // brings one. For example, "" becoming "USD" gives a second chart, while later changes that
    // still say "USD" keep it.
    return new OverviewCard(context, symbol,
        [context, symbol](DetailScreenController &overview, QWidget *current) -> QWidget * {
            const QString currency = currencyOf(overview);
            if (current && current->property("currency").toString() == currency)
                return current;
            auto *chart = new StockChart(context, symbol, currency, nullptr, std::nullopt);
            // Stored on the widget so that the next build can compare it with the overview's
            // currency.
            chart->setProperty("currency", currency);
            return chart;
        });
}

QWidget *makeStockScores(const StockCardContext &context, const QString &symbol, QWidget *)
{
    // The build for a lone card switches between three kinds of widget, which followingOverview,
    // tied to one card type, cannot do.
    if (context.alone())
        return new OverviewCard(context, symbol, &aloneScores);
    return followingOverview<StockScoresCard>(
        context, symbol,
        [select = context.showSection](
            DetailScreenController &) { return new StockScoresCard(select); },
        &showScores);
}

QWidget *makeKeyMetrics(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return followingOverview<KeyMetricsCard>(
        context, symbol,
        [](DetailScreenController &overview) { return new KeyMetricsCard(reloadOf(overview)); },
        [](KeyMetricsCard &card, const DetailScreenController &overview) {
            card.setState(
                overviewState(overview), overview.stock().price(), overview.stock().volume());
        });
}

QWidget *makeCompanyProfile(const StockCardContext &context, const QString &symbol, QWidget *)
{
    return followingOverview<CompanyProfileCard>(
        context, symbol,
        [open = context.openWebsite](DetailScreenController &overview) {
            return new CompanyProfileCard(reloadOf(overview), open);
        },
        [](CompanyProfileCard &card, const DetailScreenController &overview) {
            card.setState(overviewState(overview));
        });
}

QWidget *makeAnalystConsensus(const StockCardContext &context, const QString &symbol, QWidget *)
{
    // The price is given when the card is made and again on each change, so the card starts with
    // whatever is known and then follows the overview.
    return followingOverview<AnalystConsensusCard>(
        context, symbol,
        [context, symbol](DetailScreenController &overview) {
            return new AnalystConsensusCard(
                context, symbol, {.currentPrice = overview.stock().price()});
        },
        [](AnalystConsensusCard &card, const DetailScreenController &overview) {
            card.setCurrentPrice(overview.stock().price());
        });
}

} // namespace orvex
