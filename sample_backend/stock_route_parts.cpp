/*
 * Holds the plumbing the stock page's route files share. A route passes through stockGet or
 * stockPost, which bind it to a session, and usually through forCompany, which finds the company
 * before the answer function runs.
 */
#include "sample_backend/stock_route_parts.h"

#include "sample_backend/market_routes.h"

namespace orvex::sample {

const SampleCompany *companyOf(const HttpRequest &request)
{
    return SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
}

SampleBackend::Handler forCompany(SampleBackend &backend, CompanyAnswer answer)
{
    // The answer gets the company by reference, so it never has to deal with a null one. The clock
    // is captured by reference and must outlive the handler; its day is read per request.
    return [&clock = SampleMarketClock::of(backend), answer = std::move(answer)](
               const HttpRequest &request) {
        const SampleCompany *company = companyOf(request);
        return company ? answer(request, *company, clock.day()) : unknownSymbol();
    };
}

HttpResponse section(const SampleCompany &company, QDate day, boost::json::object data)
{
    return HttpResponse::json(boost::json::object {{"symbol", jsonText(company.symbol)},
        {"status", "available"}, {"source_timestamp", isoDate(day)}, {"data", std::move(data)}});
}

void stockGet(SampleBackend &backend, const char *pattern, SampleBackend::Handler handler)
{
    sessionRoute(
        backend, SampleBackend::Method::Get, QString::fromLatin1(pattern), std::move(handler));
}

void stockPost(SampleBackend &backend, const char *pattern, SampleBackend::Handler handler)
{
    sessionRoute(
        backend, SampleBackend::Method::Post, QString::fromLatin1(pattern), std::move(handler));
}

} // namespace orvex::sample
