#include "sample_backend/transcript_research_routes.h"

#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"

#include <QWebSocket>
#include <boost/json.hpp>

#include <limits>

namespace orvex::sample {

namespace {

QByteArray runEvent(int seq, const char *type, const char *text)
{
    return QByteArray::fromStdString(
        boost::json::serialize(boost::json::object {{"seq", seq}, {"type", type}, {"text", text}}));
}

// The sequence number of the last event the client has: 0 when it has none, nothing when it is
// not a whole number from 0.
std::optional<qint64> resumeAfter(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    return queryNumber(request, QStringLiteral("after"), 0, 0, std::numeric_limits<qint64>::max());
}

std::optional<QByteArray> decideUpgrade(const SampleAccounts &accounts, const HttpRequest &request)
{
    if (!accounts.sessionUser(request)) {
        const QByteArray body = R"({"error":"Sign in to continue.","code":"unauthenticated"})";
        return "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    const QString run = request.params.value(QStringLiteral("run_id"));
    if (run == u"run-forbidden") {
        const QByteArray body
            = R"({"error":"This run belongs to another account.","code":"forbidden"})";
        return "HTTP/1.1 403 Forbidden\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    if (run == u"run-bad-accept") {
        return QByteArray(
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Accept: bm90IHRoZSBhbnN3ZXI=\r\n\r\n");
    }
    if (!resumeAfter(request.url))
        return badQuery(QStringLiteral("after")).bytes(true);
    return std::nullopt;
}

void sendEvents(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QUrl url = socket->requestUrl();
    const bool mixed = url.path().contains(QStringLiteral("/run-mixed/"));

    const QList<QByteArray> events {runEvent(1, "status", "running"),
        runEvent(2, "delta", "Margins widened"), runEvent(3, "done", "")};
    // Refused before the upgrade unless it is a whole number from 0.
    const qint64 after = std::min(resumeAfter(url).value_or(0), qint64(events.size()));
    for (qint64 seq = after + 1; seq <= events.size(); ++seq) {
        if (mixed && seq == 2) {
            socket->sendTextMessage(QStringLiteral("[1, 2]"));
            socket->sendTextMessage(QStringLiteral("not json"));
            socket->sendBinaryMessage(runEvent(2, "delta", "as bytes"));
            continue;
        }
        socket->sendTextMessage(QString::fromUtf8(events[seq - 1]));
    }
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

// The research runs started so far: one per company and quarter, with its messages.
struct ResearchRuns {
    QHash<QString, boost::json::object> byCall; // "SYMBOL/year/quarter" -> run
    QHash<QString, QString> callOfRun; // run id -> call key
    int nextRun = 1;
    int nextMessage = 1;

    boost::json::object *run(const QString &runId)
    {
        const auto call = callOfRun.constFind(runId);
        return call == callOfRun.constEnd() ? nullptr : &byCall[*call];
    }
};

HttpResponse badRequest(const QString &sentence)
{
    return HttpResponse::error(400, sentence, QStringLiteral("invalid_request"));
}

HttpResponse unknownRun()
{
    return HttpResponse::error(
        404, QStringLiteral("Research run not found."), QStringLiteral("not_found"));
}

// The request's text member `key`, or nothing when it is missing, not text or empty.
std::optional<QString> bodyText(const HttpRequest &request, const char *key)
{
    const std::optional<boost::json::value> body = request.jsonBody();
    const boost::json::object *object = body ? body->if_object() : nullptr;
    const boost::json::value *value = object ? object->if_contains(key) : nullptr;
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return QString::fromStdString(std::string(value->get_string()));
}

using RunHandler = std::function<HttpResponse(
    const HttpRequest &request, ResearchRuns &runs, boost::json::object &run)>;
using CallHandler = std::function<HttpResponse(
    const HttpRequest &request, ResearchRuns &runs, const QString &callKey)>;

// Session checked and the run of "{run_id}" found before `handler` runs.
SampleBackend::Handler forRun(
    SampleAccounts &accounts, std::shared_ptr<ResearchRuns> runs, RunHandler handler)
{
    return [&accounts, runs, handler](const HttpRequest &request) {
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        boost::json::object *run = runs->run(request.params.value(QStringLiteral("run_id")));
        return run ? handler(request, *runs, *run) : unknownRun();
    };
}

// Session checked and the company's call identified before `handler` runs: 404 for an unknown
// company, 400 for a year or quarter that is not one.
SampleBackend::Handler forCall(
    SampleAccounts &accounts, std::shared_ptr<ResearchRuns> runs, CallHandler handler)
{
    return [&accounts, runs, handler](const HttpRequest &request) {
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        const SampleCompany *company
            = SampleUniverse::instance().company(request.params.value(QStringLiteral("symbol")));
        if (!company)
            return HttpResponse::error(
                404, QStringLiteral("Unknown symbol."), QStringLiteral("not_found"));
        const std::optional<qint64> year = pathNumber(request, QStringLiteral("year"), 1, 9999);
        const std::optional<qint64> quarter = pathNumber(request, QStringLiteral("quarter"), 1, 4);
        if (!year || !quarter)
            return badRequest(QStringLiteral("Give a year and a quarter from 1 to 4."));
        // "SYMBOL/year/quarter"
        return handler(request, *runs,
            QStringLiteral("%1/%2/%3").arg(company->symbol).arg(*year).arg(*quarter));
    };
}

void installRunRoutes(SampleBackend &backend, SampleAccounts &accounts)
{
    using Method = SampleBackend::Method;
    auto runs = std::make_shared<ResearchRuns>();
    // Registered before the call routes, whose first segment would take "runs" for a symbol.
    backend.route(Method::Post,
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/messages"),
        forRun(accounts, runs,
            [](const HttpRequest &request, ResearchRuns &runs, boost::json::object &run) {
                const std::optional<QString> content = bodyText(request, "content");
                const std::optional<QString> requestId = bodyText(request, "request_id");
                if (!content || !requestId)
                    return badRequest(QStringLiteral("A question and a request id are required."));
                boost::json::object message {
                    {"id", QStringLiteral("msg-%1").arg(runs.nextMessage++).toStdString()},
                    {"role", "user"}, {"content", content->toStdString()},
                    {"request_id", requestId->toStdString()}, {"status", "answering"}};
                run["messages"].as_array().push_back(message);
                return HttpResponse::json(
                    boost::json::object {{"run_id", run.at("id")}, {"message", message}}, 201);
            }));
    backend.route(Method::Post,
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/messages/{message_id}/stop"),
        forRun(accounts, runs,
            [](const HttpRequest &request, ResearchRuns &, boost::json::object &run) {
                const std::string messageId
                    = request.params.value(QStringLiteral("message_id")).toStdString();
                for (boost::json::value &message : run["messages"].as_array()) {
                    if (message.at("id").as_string() == messageId) {
                        message.as_object()["status"] = "stopped";
                        return HttpResponse::json(boost::json::object {{"ok", true}});
                    }
                }
                return HttpResponse::error(
                    404, QStringLiteral("Message not found."), QStringLiteral("not_found"));
            }));
    const QString callRoute
        = QStringLiteral("/api/v1/transcript-research/{symbol}/{year}/{quarter}");
    backend.route(Method::Get, callRoute,
        forCall(accounts, runs, [](const HttpRequest &, ResearchRuns &runs, const QString &key) {
            const auto run = runs.byCall.constFind(key);
            return HttpResponse::json(boost::json::object {{"run",
                run == runs.byCall.constEnd() ? boost::json::value() : boost::json::value(*run)}});
        }));
    backend.route(Method::Post, callRoute,
        forCall(
            accounts, runs, [](const HttpRequest &request, ResearchRuns &runs, const QString &key) {
                const std::optional<QString> requestId = bodyText(request, "request_id");
                if (!requestId)
                    return badRequest(QStringLiteral("A request id is required."));
                // Asking again for a call that has a run answers that run.
                if (const auto found = runs.byCall.constFind(key); found != runs.byCall.constEnd())
                    return HttpResponse::json(boost::json::object {{"run", *found}});
                const QString id = QStringLiteral("run-%1").arg(runs.nextRun++);
                const QStringList parts = key.split(u'/');
                boost::json::object run {{"id", id.toStdString()},
                    {"symbol", parts[0].toStdString()}, {"year", parts[1].toInt()},
                    {"quarter", parts[2].toInt()}, {"status", "running"},
                    {"request_id", requestId->toStdString()}, {"messages", boost::json::array {}}};
                runs.byCall.insert(key, run);
                runs.callOfRun.insert(id, key);
                return HttpResponse::json(boost::json::object {{"run", run}}, 201);
            }));
}

} // namespace

void installTranscriptResearchRoutes(SampleBackend &backend)
{
    installRunRoutes(backend, SampleAccounts::of(backend));
    backend.upgradeRoute(
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/events"),
        [&accounts = SampleAccounts::of(backend)](
            const HttpRequest &request) { return decideUpgrade(accounts, request); },
        sendEvents);
}

} // namespace orvex::sample
