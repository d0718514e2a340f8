#include "sample_backend/market_pages_routes.h"

#include "sample_backend/account_routes.h"
#include "sample_backend/cache_routes.h"
#include "sample_backend/commodity_routes.h"
#include "sample_backend/fund_routes.h"
#include "sample_backend/guru_routes.h"
#include "sample_backend/index_board.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/movers_board.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/user_routes.h"


#include <algorithm>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;
using Object = boost::json::object;
using Array = boost::json::array;

// The price chart asks for the two market benchmarks by their usual codes; the sample
// universe's broad and technology indices stand in for them.
QString benchmarkIndex(const QString &symbol)
{
    if (symbol == QLatin1String("^GSPC"))
        return QStringLiteral("^OX500");
    if (symbol == QLatin1String("^IXIC"))
        return QStringLiteral("^OXTEC");
    return symbol;
}

HttpResponse indexHistory(const HttpRequest &request, QDate day)
{
    const SampleUniverse &universe = SampleUniverse::instance();
    const SampleInstrument *index
        = universe.instrument(benchmarkIndex(request.params.value(QStringLiteral("symbol"))));
    if (!index || !index->symbol.startsWith(QLatin1Char('^')))
        return notFound(QStringLiteral("We could not find that index."));
    const std::optional<QDate> from = dateItem(request, QStringLiteral("from"));
    const std::optional<QDate> to = dateItem(request, QStringLiteral("to"));
    if (!from || !to || *from > *to)
        return badRequest(QStringLiteral("Give from and to as YYYY-MM-DD, the start first."));
    Array points;
    for (const DailyBar &bar : universe.dailyBars(index->symbol, *from, std::min(*to, day)))
        points.push_back(
            Object {{"date", isoDate(bar.date)}, {"close", bar.close}, {"volume", bar.volume}});
    return HttpResponse::json(
        Object {{"symbol", jsonText(index->symbol)}, {"data", std::move(points)}});
}

} // namespace

void installMarketPagesRoutes(SampleBackend &backend)
{
    const auto get = [&backend](const char *pattern, SampleBackend::Handler handler) {
        sessionRoute(backend, Method::Get, QString::fromLatin1(pattern), std::move(handler));
    };
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/movers"),
        [&clock, &movers = SampleMovers::of(backend), &backend](
            const HttpRequest &request, const QString &user) {
            const std::optional<boost::json::value> saved
                = storedPreference(backend, user, "movers_expanded_sections");
            return withEtag(
                request, HttpResponse::json(movers.answer(clock.now(), clock.day(), saved)));
        });
    get("/api/v1/market-indices",
        [&clock, &board = SampleIndexBoard::of(backend)](const HttpRequest &request) {
            return withEtag(request, HttpResponse::json(board.answer(clock.now(), clock.day())));
        });
    get("/api/v1/market/index/{symbol}/history",
        [&clock](const HttpRequest &request) { return indexHistory(request, clock.day()); });
    installCommodityRoutes(backend);
    installFundRoutes(backend);
    installGuruRoutes(backend);
}

} // namespace orvex::sample
