#include "app/core/endpoints/transcript_endpoints.h"

#include "app/core/endpoints/endpoint_rules.h"
#include "app/core/json_read.h"

namespace orvex::endpoints {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

// The answer under the "stocks" root, else under the "stock" root, else `fallback`.
QCoro::Task<boost::json::object> firstRootAnswering(
    OrvexApi &api, QString tail, boost::json::object fallback)
{
    for (const char *root : {"/api/v1/stocks/", "/api/v1/stock/"}) {
        try {
            QCoro::Task<boost::json::object> asking = api.request(kGet, QLatin1String(root) + tail);
            co_return co_await std::move(asking);
        } catch (...) {
            // Either root may be the one this backend serves.
        }
    }
    co_return fallback;
}

QString callPath(const QString &symbol, int year, int quarter)
{
    return segment(symbol) + u'/' + QString::number(year) + u'/' + QString::number(quarter);
}

} // namespace

QCoro::Task<boost::json::object> getTranscripts(OrvexApi &api, QString symbol)
{
    boost::json::object fallback {{"symbol", json::toStdString(symbol)}, {"status", "unavailable"},
        {"transcripts", boost::json::array {}}, {"total", 0},
        {"available_years", boost::json::array {}}};
    QCoro::Task<boost::json::object> asking = firstRootAnswering(
        api, segment(symbol) + QStringLiteral("/transcripts"), std::move(fallback));
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> getTranscriptDetail(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    boost::json::object fallback {{"symbol", json::toStdString(symbol)}, {"year", year},
        {"quarter", quarter}, {"status", "unavailable"}};
    QCoro::Task<boost::json::object> asking = firstRootAnswering(api,
        segment(symbol) + QStringLiteral("/transcripts/") + QString::number(year) + u'/'
            + QString::number(quarter),
        std::move(fallback));
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> getEarningsEventCoverage(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    QCoro::Task<boost::json::object> asking = api.request(kGet,
        QStringLiteral("/api/v1/stock/") + segment(symbol) + QStringLiteral("/earnings-events/")
            + QString::number(year) + u'/' + QString::number(quarter)
            + QStringLiteral("/coverage"));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<boost::json::object>> getTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter)
{
    QCoro::Task<boost::json::object> asking = api.request(
        kGet, QStringLiteral("/api/v1/transcript-research/") + callPath(symbol, year, quarter));
    const boost::json::object answer = co_await std::move(asking);
    const auto run = answer.find("run");
    if (run == answer.end() || !run->value().is_object())
        co_return std::nullopt;
    co_return run->value().get_object();
}

QCoro::Task<boost::json::object> startTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter, QString requestId)
{
    QCoro::Task<boost::json::object> asking = api.request(kPost,
        QStringLiteral("/api/v1/transcript-research/") + callPath(symbol, year, quarter),
        {.body = boost::json::object {{"request_id", json::toStdString(requestId)}}});
    co_return co_await std::move(asking);
}

QCoro::Task<boost::json::object> sendTranscriptResearchMessage(
    OrvexApi &api, QString runId, QString content, QString requestId)
{
    QCoro::Task<boost::json::object> asking = api.request(kPost,
        QStringLiteral("/api/v1/transcript-research/runs/") + segment(runId)
            + QStringLiteral("/messages"),
        {.body = boost::json::object {{"request_id", json::toStdString(requestId)},
             {"content", json::toStdString(content)}}});
    co_return co_await std::move(asking);
}

QCoro::Task<> stopTranscriptResearchMessage(OrvexApi &api, QString runId, QString messageId)
{
    QCoro::Task<boost::json::object> asking = api.request(kPost,
        QStringLiteral("/api/v1/transcript-research/runs/") + segment(runId)
            + QStringLiteral("/messages/") + segment(messageId) + QStringLiteral("/stop"),
        {.body = boost::json::object {}});
    co_await std::move(asking);
}

} // namespace orvex::endpoints
