/*
 * Reads transcripts and event coverage, and drives research on a transcript. The two transcript
 * reads try two server roots in turn and end in a fixed "unavailable" answer when both fail. The
 * coverage and research calls use a single path each and let failures reach the caller. Research
 * is read and started by symbol, year and quarter, while its messages are addressed by run id.
 */
#include "app/core/endpoints/transcript_endpoints.h"

#include "app/core/api_path.h"
#include "app/core/json_read.h"

namespace orvex::endpoints {

namespace {

// The answer under the "stocks" root, else under the "stock" root, else `fallback`.
QCoro::Task<boost::json::object> firstRootAnswering(
    OrvexApi &api, QString tail, boost::json::object fallback)
{
    // Any failure moves on to the next root, not just a missing page, so an unreachable server
    // costs two attempts before the fallback. The roots end in a slash, so the tail must start
    // without one.
    for (const char *root : {"/api/v1/stocks/", "/api/v1/stock/"}) {
        try {
            QCoro::Task<boost::json::object> asking = api.get(QLatin1String(root) + tail);
            // Awaited inside the try; returning the task itself would let its failure escape the
            // catch.
            co_return co_await std::move(asking);
        } catch (...) {
            // Either root may be the one this backend serves.
        }
    }
    co_return fallback;
}

QString researchPath(const QString &symbol, int year, int quarter)
{
    return apiPath(u"/api/v1/transcript-research/{}/{}/{}", {symbol, year, quarter});
}

} // namespace

QCoro::Task<boost::json::object> getTranscripts(OrvexApi &api, QString symbol)
{
    // The empty lists and zero total let a caller read these keys after a failure as well.
    boost::json::object fallback {{"symbol", json::toStdString(symbol)}, {"status", "unavailable"},
        {"transcripts", boost::json::array {}}, {"total", 0},
        {"available_years", boost::json::array {}}};
    QCoro::Task<boost::json::object> asking
        = firstRootAnswering(api, apiPath(u"{}/transcripts", {symbol}), std::move(fallback));
    // For the symbol "ABC" the first path tried is "/api/v1/stocks/ABC/transcripts".
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> getTranscriptDetail(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    // Year and quarter are repeated so that a failed answer still tells which transcript was asked
    // for.
    boost::json::object fallback {{"symbol", json::toStdString(symbol)}, {"year", year},
        {"quarter", quarter}, {"status", "unavailable"}};
    QCoro::Task<boost::json::object> asking = firstRootAnswering(
        api, apiPath(u"{}/transcripts/{}/{}", {symbol, year, quarter}), std::move(fallback));
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> getEarningsEventCoverage(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    QCoro::Task<boost::json::object> asking = api.get(
        apiPath(u"/api/v1/stock/{}/earnings-events/{}/{}/coverage", {symbol, year, quarter}));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<boost::json::object>> getTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    QCoro::Task<boost::json::object> asking = api.get(researchPath(symbol, year, quarter));
    const boost::json::object answer = co_await std::move(asking);
    const auto run = answer.find("run");
    // A missing "run", or one that is null or otherwise not an object, means there is no research
    // yet to show. A failed request throws instead, so a caller can tell the two apart.
    if (run == answer.end() || !run->value().is_object())
        co_return std::nullopt;
    co_return run->value().get_object();
}

QCoro::Task<boost::json::object> startTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter, QString requestId)
{
    // Posts to the same path that getTranscriptResearch reads; the request id comes from the
    // caller and is sent as given.
    QCoro::Task<boost::json::object> asking = api.post(researchPath(symbol, year, quarter),
        {.body = boost::json::object {{"request_id", json::toStdString(requestId)}}});
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> sendTranscriptResearchMessage(
    OrvexApi &api, QString runId, QString content, QString requestId)
{
    QCoro::Task<boost::json::object> asking
        = api.post(apiPath(u"/api/v1/transcript-research/runs/{}/messages", {runId}),
            {.body = boost::json::object {{"request_id", json::toStdString(requestId)},
                 {"content", json::toStdString(content)}}});
    co_return co_await std::move(asking);
}

QCoro::Task<> stopTranscriptResearchMessage(OrvexApi &api, QString runId, QString messageId)
{
    QCoro::Task<boost::json::object> asking = api.post(
        apiPath(u"/api/v1/transcript-research/runs/{}/messages/{}/stop", {runId, messageId}),
        {.body = boost::json::object {}});
    // The answer's content is not looked at: returning normally means only that the request did
    // not fail.
    co_await std::move(asking);
}

} // namespace orvex::endpoints
