/*
 * Opens the live quote stream with a guarded GET and changes its symbols later through a separate
 * POST that names the stream.
 */
#include "app/core/endpoints/quote_stream_endpoints.h"

#include "app/core/api_path.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"

namespace orvex::endpoints {

OrvexGuardedByteStream openQuoteStream(OrvexApi &api, const QStringList &symbols)
{
    // The symbols travel as one query value, such as "AAA,BBB", whereas the update sends them as a
    // JSON list.
    return openGuardedGetByteStream(api, QStringLiteral("/api/v1/quotes/stream"),
        quoteStreamStallTimeout, {{QStringLiteral("symbols"), symbols.join(u',')}});
}

QCoro::Task<> updateQuoteStream(OrvexApi &api, QString streamId, QStringList symbols)
{
    boost::json::array list;
    for (const QString &symbol : symbols)
        list.emplace_back(json::toStdString(symbol));
    auto update = api.post(apiPath(u"/api/v1/quotes/stream/{}/subscription", {streamId}),
        {.body = boost::json::object {{"symbols", std::move(list)}}});
    co_await update;
}

} // namespace orvex::endpoints
