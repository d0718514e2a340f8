#include "sample_backend/stock_route_parts.h"

namespace orvex::sample {

const SampleCompany *companyOf(const HttpRequest &request)
{
    return SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
}

SampleBackend::Handler forCompany(
    std::function<HttpResponse(const HttpRequest &, const SampleCompany &)> answer)
{
    return [answer = std::move(answer)](const HttpRequest &request) {
        const SampleCompany *company = companyOf(request);
        return company ? answer(request, *company) : unknownSymbol();
    };
}

HttpResponse section(const SampleCompany &company, boost::json::object data)
{
    return HttpResponse::json(
        boost::json::object {{"symbol", jsonText(company.symbol)}, {"status", "available"},
            {"source_timestamp", isoDate(sampleToday())}, {"data", std::move(data)}});
}

int lastFiscalYear()
{
    return sampleToday().year() - 1;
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
