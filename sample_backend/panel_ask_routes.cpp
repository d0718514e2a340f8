/*
 * Answers the ask routes of panel widgets from threads held in memory, one per user, tab and
 * widget. The handlers check the session and then go through threadOf, which builds a thread on
 * first use. newTurn and retry decide whether a stream may start and leave the rest to run, which
 * records the question and a running turn and gives AskStreamWriter callbacks that look the thread
 * up again. cancel does not touch the stream itself: it marks the turn, and the stream's cancelled
 * callback reads the flag.
 */
#include "sample_backend/panel_ask_routes.h"

#include "sample_backend/ask_streams.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QTcpSocket>
#include <QUuid>

#include <memory>

namespace orvex::sample {

namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// One widget's conversation. turn holds only the latest turn and is null when no widget was found,
// while messages keeps growing across turns and attempts.
struct AskThread {
    value turn;
    array messages;
    bool cancelRequested = false;
    int nextMessage = 1;
};

using AskThreads = QHash<QString, AskThread>;

// The Ask widget `widgetId` of the tab: on the panel itself, or held by an answer board as its
// narrative (`nested`).
const object *findAskWidget(const object *tab, const QString &widgetId, bool &nested)
{
    if (!tab)
        return nullptr;
    // at() throws on a missing key, so the tab must carry a document with a widgets array.
    for (const value &widget : tab->at("document").as_object().at("widgets").as_array()) {
        const object &fields = widget.as_object();
        if (panelTextAt(fields, "id") == widgetId && panelTextAt(fields, "type") == u"ask") {
            nested = false;
            return &fields;
        }
        const value *narrative = fields.if_contains("narrative");
        if (narrative && narrative->is_object()) {
            if (panelTextAt(narrative->as_object(), "id") == widgetId) {
                nested = true;
                return &narrative->as_object();
            }
        }
    }
    return nullptr;
}

// A version 5 UUID is computed from the namespace and the name, so one key gives the same turn id
// on every run. Another namespace would change all of these ids.
QString stableUuid(const QString &name)
{
    static const QUuid space(QStringLiteral("{2f6c1c8e-6a3b-4b8e-9d0f-5e7a1b2c3d4e}"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

// Each call uses up one number, so the order of calls sets the ids: in a fresh thread the question
// becomes msg-1 and the answer msg-2.
object message(AskThread &thread, const char *role, const QString &content)
{
    return {{"id", panelJsonText(QStringLiteral("msg-%1").arg(thread.nextMessage++))},
        {"role", role}, {"content", panelJsonText(content)}};
}

// A thread seen for the first time: a pending question, or the saved answer of a narrative.
AskThread firstThread(const object *widget, bool nested, const QString &key)
{
    AskThread thread;
    if (!widget)
        return thread;
    const QString question = panelTextAt(*widget, "question");
    const std::string turnId = panelJsonText(stableUuid(key));
    // Attempt 0 means that nothing has been streamed yet. newTurn then runs the question as
    // attempt 1, and so does a retry that expects 0.
    if (!nested) {
        thread.turn = object {{"id", turnId}, {"status", "pending"}, {"attempt", 0},
            {"question", panelJsonText(question)}, {"partial_text", ""}, {"error", nullptr}};
        return thread;
    }
    thread.messages.push_back(message(thread, "user", question));
    object answer = message(thread, "assistant", sampleAskAnswer(question));
    answer["evidence"] = sampleAskEvidence();
    answer["tool_calls"] = sampleAskToolCalls();
    answer["turn_status"] = "completed";
    thread.messages.push_back(std::move(answer));
    thread.turn = object {{"id", turnId}, {"status", "completed"}, {"attempt", 1},
        {"question", panelJsonText(question)}, {"error", nullptr}};
    return thread;
}

bool isRunning(const AskThread &thread)
{
    if (!thread.turn.is_object())
        return false;
    const QString status = panelTextAt(thread.turn.as_object(), "status");
    return status == u"running" || status == u"streaming";
}

HttpResponse busy(const QString &code, const QString &status)
{
    return HttpResponse::json(object {{"error", "Another answer is running for this widget."},
                                  {"code", panelJsonText(code)}, {"status", panelJsonText(status)}},
        409);
}

HttpResponse replayOf(const object &turn, const QString &status)
{
    object replayed = turn;
    replayed["status"] = panelJsonText(status);
    // finish drops partial_text from a completed turn, so its replay gets an empty one back.
    if (!replayed.contains("partial_text"))
        replayed["partial_text"] = "";
    if (replayed.at("attempt").to_number<qint64>() < 1 && status == u"running")
        replayed["attempt"] = 1;
    return HttpResponse::json(object {{"replay", true}, {"turn", std::move(replayed)}});
}

class PanelAskRoutes {
public:
    explicit PanelAskRoutes(SampleBackend &backend)
        : _backend(backend),
          _accounts(SampleAccounts::of(backend)),
          _threads(std::make_shared<AskThreads>())
    {
    }

    void install()
    {
        using Method = SampleBackend::Method;
        const QString ask = QStringLiteral("/api/v1/panels/tabs/{tab_id}/widgets/{widget_id}/ask");
        _backend.route(Method::Get, ask, [this](const HttpRequest &request) {
            if (auto refusal = _accounts.requireSession(request))
                return *refusal;
            AskThread &thread = threadOf(request);
            return HttpResponse::json(
                object {{"turn", thread.turn}, {"messages", thread.messages}});
        });
        _backend.streamRoute(Method::Post, ask + QStringLiteral("/turns"),
            [this](const HttpRequest &request, QTcpSocket *socket) { newTurn(request, socket); });
        _backend.streamRoute(Method::Post, ask + QStringLiteral("/turns/{turn_id}/retry"),
            [this](const HttpRequest &request, QTcpSocket *socket) { retry(request, socket); });
        _backend.route(Method::Post, ask + QStringLiteral("/turns/{turn_id}/cancel"),
            [this](const HttpRequest &request) { return cancel(request); });
    }

private:
    QString keyOf(const HttpRequest &request) const
    {
        return _accounts.sessionUser(request).value_or(QString()) + u'/'
            + request.params.value(QStringLiteral("tab_id")) + u'/'
            + request.params.value(QStringLiteral("widget_id"));
    }

    // The widget is read once, when the key is new; later edits of its question do not reach the
    // thread. An unknown widget gets an empty thread. The next insertion into the hash may
    // invalidate the reference, so it must not be kept beyond the request.
    AskThread &threadOf(const HttpRequest &request)
    {
        const QString key = keyOf(request);
        if (!_threads->contains(key)) {
            PanelsWorkspace &workspace = SamplePanels::of(_backend).workspace(
                _accounts.sessionUser(request).value_or(QString()));
            bool nested = false;
            const object *widget
                = findAskWidget(workspace.tab(request.params.value(QStringLiteral("tab_id"))),
                    request.params.value(QStringLiteral("widget_id")), nested);
            _threads->insert(key, firstThread(widget, nested, key));
        }
        return (*_threads)[key];
    }

    // A missing body, a body that is not an object, a missing key and a value that is not a string
    // all give nothing.
    static std::optional<QString> textField(const HttpRequest &request, std::string_view key)
    {
        const auto body = request.jsonBody();
        const value *found
            = body && body->is_object() ? body->as_object().if_contains(key) : nullptr;
        if (!found || !found->is_string())
            return std::nullopt;
        return QString::fromStdString(std::string(found->get_string()));
    }

    // Decides by turn id and status, in this order: the id of a running turn gets a replay marked
    // running, that of a completed, failed or cancelled turn a replay with its own status, and
    // another id during a running turn a 409. What is left is the pending turn or a new id, which
    // starts at attempt 1.
    void newTurn(const HttpRequest &request, QTcpSocket *socket)
    {
        if (auto refusal = _accounts.requireSession(request))
            return writeResponse(socket, *refusal);
        const auto turnId = textField(request, "turn_id");
        const auto question = textField(request, "message");
        if (!turnId || QUuid::fromString(*turnId).isNull() || !question
            || question->trimmed().isEmpty())
            return writeResponse(socket,
                HttpResponse::error(400,
                    QStringLiteral("A research turn needs an id and a question."),
                    QStringLiteral("invalid_request")));
        AskThread &thread = threadOf(request);
        const bool same
            = thread.turn.is_object() && panelTextAt(thread.turn.as_object(), "id") == *turnId;
        if (same && isRunning(thread))
            return writeResponse(
                socket, replayOf(thread.turn.as_object(), QStringLiteral("running")));
        if (same && panelTextAt(thread.turn.as_object(), "status") != u"pending")
            return writeResponse(socket,
                replayOf(thread.turn.as_object(), panelTextAt(thread.turn.as_object(), "status")));
        if (isRunning(thread))
            return writeResponse(
                socket, busy(QStringLiteral("turn_running"), QStringLiteral("running")));
        run(request, socket, thread, *turnId, *question, 1);
    }

    // A turn that is not running can be retried, a completed one too, if the client names its
    // current attempt. After attempt 1 failed, expected_attempt 1 starts attempt 2; once that has
    // ended, a repeated 1 no longer matches and gets a 409.
    void retry(const HttpRequest &request, QTcpSocket *socket)
    {
        if (auto refusal = _accounts.requireSession(request))
            return writeResponse(socket, *refusal);
        AskThread &thread = threadOf(request);
        const QString turnId = request.params.value(QStringLiteral("turn_id"));
        if (!thread.turn.is_object() || panelTextAt(thread.turn.as_object(), "id") != turnId)
            return writeResponse(socket,
                HttpResponse::error(
                    404, QStringLiteral("This turn does not exist."), QStringLiteral("not_found")));
        const object &turn = thread.turn.as_object();
        if (isRunning(thread))
            return writeResponse(
                socket, busy(QStringLiteral("turn_running"), QStringLiteral("running")));
        const auto body = request.jsonBody();
        const value *expected = body && body->is_object()
            ? body->as_object().if_contains("expected_attempt")
            : nullptr;
        const qint64 attempt = turn.at("attempt").to_number<qint64>();
        if (!expected || !expected->is_int64() || expected->as_int64() != attempt)
            return writeResponse(
                socket, busy(QStringLiteral("attempt_conflict"), panelTextAt(turn, "status")));
        // Held as a copy, because run replaces thread.turn and the turn reference must not be used
        // after that.
        const QString question
            = textField(request, "message").value_or(panelTextAt(turn, "question"));
        run(request, socket, thread, turnId, question, attempt + 1);
    }

    void run(const HttpRequest &request, QTcpSocket *socket, AskThread &thread,
        const QString &turnId, const QString &question, qint64 attempt)
    {
        SampleAsk &ask = SampleAsk::of(_backend);
        // Taken before the thread is changed: the replayRunning fault answers with a turn built on
        // the spot and leaves the stored messages and turn as they were.
        const SampleAsk::Fault fault = ask.takeFault();
        if (fault == SampleAsk::Fault::replayRunning)
            return writeResponse(socket,
                replayOf(object {{"id", panelJsonText(turnId)}, {"attempt", attempt},
                             {"question", panelJsonText(question)}},
                    QStringLiteral("running")));
        ask.failNextStream(fault);
        // A flag left over from a cancelled turn would count against this stream too.
        thread.cancelRequested = false;
        thread.messages.push_back(message(thread, "user", question));
        thread.turn
            = object {{"id", panelJsonText(turnId)}, {"status", "running"}, {"attempt", attempt},
                {"question", panelJsonText(question)}, {"partial_text", ""}, {"error", nullptr}};
        const QString key = keyOf(request);
        const QString answer = sampleAskAnswer(question);
        // The id the answer will get when finish stores it. In a fresh thread the question took
        // msg-1 and nextMessage is now 2, so the stream is given msg-2. This holds because newTurn
        // and retry add no message while the turn is running.
        const QString messageId = QStringLiteral("msg-%1").arg(thread.nextMessage);
        // Weak, so that an open stream does not keep the threads alive after the routes are
        // deleted.
        std::weak_ptr<AskThreads> threads = _threads;
        // Finds the thread anew on each call, since entries may move when the hash grows. It gives
        // null when the routes are gone or the thread has gone on to a turn with another id, so
        // late callbacks do not write into that turn.
        const auto current = [threads, key, turnId]() -> AskThread * {
            auto held = threads.lock();
            if (!held || !held->contains(key))
                return nullptr;
            AskThread &thread = (*held)[key];
            return thread.turn.is_object() && panelTextAt(thread.turn.as_object(), "id") == turnId
                ? &thread
                : nullptr;
        };
        AskStreamWriter::begin(socket, ask, sampleAskScript(turnId, attempt, answer, messageId),
            {
                .onToken =
                    [current](const QString &token) {
                        if (AskThread *thread = current()) {
                            object &turn = thread->turn.as_object();
                            turn["partial_text"]
                                = panelJsonText(panelTextAt(turn, "partial_text") + token);
                        }
                    },
                .cancelled =
                    [current] {
                        // A missing thread counts as cancelled too, so the stream is told to stop
                        // when its turn is gone.
                        AskThread *thread = current();
                        return !thread || thread->cancelRequested;
                    },
                .onEnd
                = [current, answer](const QString &status) { finish(current(), status, answer); },
            });
    }

    static void finish(AskThread *thread, const QString &status, const QString &answer)
    {
        // A turn that cancel has marked is no longer running, so the end of its stream does not
        // overwrite the cancelled status.
        if (!thread || !isRunning(*thread))
            return;
        object &turn = thread->turn.as_object();
        turn["status"] = panelJsonText(status);
        if (status == u"completed") {
            object saved = message(*thread, "assistant", answer);
            saved["evidence"] = sampleAskEvidence();
            saved["tool_calls"] = sampleAskToolCalls();
            saved["turn_status"] = "completed";
            thread->messages.push_back(std::move(saved));
            // The full text is now in messages. A failed turn keeps its partial_text, so the part
            // that arrived is not lost.
            turn.erase("partial_text");
        } else if (status == u"failed") {
            turn["error"] = "The research model stopped answering.";
        }
    }

    // The status changes at once, without waiting for the stream. A turn that has already ended is
    // left alone and its status returned, so cancelling twice gives the same answer.
    HttpResponse cancel(const HttpRequest &request)
    {
        if (auto refusal = _accounts.requireSession(request))
            return *refusal;
        AskThread &thread = threadOf(request);
        const QString turnId = request.params.value(QStringLiteral("turn_id"));
        if (!thread.turn.is_object() || panelTextAt(thread.turn.as_object(), "id") != turnId)
            return HttpResponse::error(
                404, QStringLiteral("This turn does not exist."), QStringLiteral("not_found"));
        object &turn = thread.turn.as_object();
        if (isRunning(thread) || panelTextAt(turn, "status") == u"pending") {
            turn["status"] = "cancelled";
            thread.cancelRequested = true;
        }
        return HttpResponse::json(
            object {{"turn_id", panelJsonText(turnId)}, {"status", turn.at("status")}});
    }

    SampleBackend &_backend;
    SampleAccounts &_accounts;
    std::shared_ptr<AskThreads> _threads;
};

} // namespace

void installPanelAskRoutes(SampleBackend &backend)
{
    // The routes live as long as the backend that calls them.
    auto *routes = new PanelAskRoutes(backend);
    // destroyed is emitted by the QObject destructor, when the SampleBackend part is already gone,
    // so the destructor of PanelAskRoutes must not use _backend.
    QObject::connect(&backend, &QObject::destroyed, [routes] { delete routes; });
    routes->install();
}

} // namespace orvex::sample
