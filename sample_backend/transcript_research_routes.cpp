/*
 * Keeps research runs in memory, lets their owners start, question and stop them over HTTP, and
 * streams their progress over WebSockets. Once a run is stored, changes to its state go through
 * emitEvent, which updates the state, records the numbered message and sends it to the open
 * sockets. That is why a snapshot, a replay and the live stream agree. advance drives a run, by
 * timer or by direct call, first with its script's events and then with pending replies. The route
 * set checks the caller before it touches the store, and decideUpgrade has to pass a request
 * before openSocket gets the socket.
 */
#include "sample_backend/transcript_research_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_market_data.h"
#include "sample_backend/sample_universe.h"

#include <QWebSocket>

#include <limits>

namespace orvex::sample {

namespace {

using boost::json::object;

// An empty payload leaves the "payload" field out altogether, as in a ping.
QByteArray envelope(qint64 sequence, const std::string &type, const object &payload)
{
    object message {{"version", 1}, {"type", type}, {"sequence", sequence}};
    if (!payload.empty())
        message["payload"] = payload;
    return QByteArray::fromStdString(boost::json::serialize(message));
}

QByteArray legacyEvent(int seq, const char *type, const char *text)
{
    return QByteArray::fromStdString(
        boost::json::serialize(object {{"seq", seq}, {"type", type}, {"text", text}}));
}

// "after": 0 when absent, nothing when it is not a whole number from 0.
std::optional<qint64> resumeAfter(const QUrl &url)
{
    // Wraps the URL in a request because queryNumber reads its argument from one.
    HttpRequest request;
    request.url = url;
    return queryNumber(request, QStringLiteral("after"), 0, 0, std::numeric_limits<qint64>::max());
}

// Spelled out as raw HTTP because the refusal takes the place of the upgrade answer. The length is
// counted in bytes of the body and has to match it exactly.
QByteArray refusal(int status, const char *reason, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

QString runIdOf(const QUrl &url)
{
    // Takes the last segment but one: ".../runs/run-7/events" gives "run-7". A path with fewer
    // than two parts gives an empty id.
    const QStringList parts = url.path().split(u'/');
    return parts.size() >= 2 ? parts[parts.size() - 2] : QString();
}

// The three socket fixtures that predate real runs: an ended stream and a mixed one.
void sendFixture(QWebSocket *socket, bool mixed, qint64 after)
{
    const QList<QByteArray> events {legacyEvent(1, "status", "running"),
        legacyEvent(2, "delta", "Margins widened"), legacyEvent(3, "done", "")};
    // Resumes behind `after`: 1 sends events 2 and 3, while 3 or more sends none and only closes.
    // Limiting `after` first also keeps the + 1 from overflowing at the largest number.
    for (qint64 seq = std::min(after, qint64(events.size())) + 1; seq <= events.size(); ++seq) {
        // In the mixed stream, event 2 is replaced by a JSON array, a text that is not JSON and a
        // binary frame, so the client sees sequence 1 and then 3 as regular text events.
        if (mixed && seq == 2) {
            socket->sendTextMessage(QStringLiteral("[1, 2]"));
            socket->sendTextMessage(QStringLiteral("not json"));
            socket->sendBinaryMessage(legacyEvent(2, "delta", "as bytes"));
            continue;
        }
        socket->sendTextMessage(QString::fromUtf8(events[seq - 1]));
    }
    socket->close(QWebSocketProtocol::CloseCodeNormal);
}

bool isFixture(const QString &runId)
{
    return runId == u"run-fixed" || runId == u"run-mixed";
}

std::optional<QString> bodyText(const HttpRequest &request, const char *key)
{
    // No JSON, a body that is not an object, a missing key, a value of another type and an empty
    // string all come out as nothing, so callers need a single check. `fields` and `value` point
    // into `body`, which must stay in scope while they are used.
    const std::optional<boost::json::value> body = request.jsonBody();
    const boost::json::object *fields = body ? body->if_object() : nullptr;
    const boost::json::value *value = fields ? fields->if_contains(key) : nullptr;
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return QString::fromStdString(std::string(value->get_string()));
}

// The reply to a follow-up, cut into the pieces that stream one per step.
QStringList replyPieces(const QString &question)
{
    const QString reply = QStringLiteral(
        "On \"%1\": the frozen evidence points to **pricing** and lower freight costs. Gross "
        "margin rose 1.2 points quarter on quarter [source](source:record-income), while "
        "management said it did not give back price [source](source:call-selected). The "
        "backlog slip is the main open question for next quarter.")
                              .arg(question.left(80));
    QStringList pieces;
    const QStringList words = reply.split(u' ');
    // Six words to a piece, with the blank between pieces kept at the end of the earlier one.
    // Joined again, the pieces give exactly the reply: 14 words become pieces of 6, 6 and 2, the
    // last without a trailing blank.
    for (qsizetype i = 0; i < words.size(); i += 6)
        pieces.append(
            words.mid(i, 6).join(u' ') + (i + 6 < words.size() ? QStringLiteral(" ") : QString()));
    return pieces;
}

} // namespace

SampleTranscriptResearch &SampleTranscriptResearch::of(SampleBackend &backend)
{
    // The store is a direct child of the backend, so looking for the child finds the one made
    // earlier. The first call creates it with the backend as parent, which then owns and deletes
    // it.
    if (auto *found
        = backend.findChild<SampleTranscriptResearch *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new SampleTranscriptResearch(backend);
}

SampleTranscriptResearch::SampleTranscriptResearch(SampleBackend &backend)
    : QObject(&backend), _backend(backend)
{
    // The timer is only connected here; runs stand still until setStepInterval starts it or
    // advance is called.
    connect(&_pace, &QTimer::timeout, this, &SampleTranscriptResearch::stepAll);
}

void SampleTranscriptResearch::setStepInterval(int ms)
{
    // Zero or less stops the timer and leaves the runs to direct calls of advance.
    if (ms > 0)
        _pace.start(ms);
    else
        _pace.stop();
}

void SampleTranscriptResearch::setKeepAliveInterval(int ms)
{
    // Read when a socket opens, so sockets already open keep their old interval.
    _keepAliveMs = ms;
}

SampleTranscriptResearch::Run *SampleTranscriptResearch::find(const QString &runId)
{
    // The pointer stays owned by the store. Null for an unknown id, and callers count on that when
    // a failed lookup hands them an empty id.
    const auto found = _runs.constFind(runId);
    return found == _runs.constEnd() ? nullptr : found->get();
}

qint64 SampleTranscriptResearch::sequence(const QString &runId) const
{
    const auto found = _runs.constFind(runId);
    // Events are numbered from 1 without gaps, so their count is the latest number. -1 marks an
    // unknown run, as opposed to 0 for a run without events.
    return found == _runs.constEnd() ? -1 : (*found)->events.size();
}

int SampleTranscriptResearch::openStreams(const QString &runId) const
{
    const auto found = _runs.constFind(runId);
    if (found == _runs.constEnd())
        return 0;
    // Entries of deleted sockets stay in the list as null until the next socket opens, so they
    // have to be left out of the count.
    return int(std::count_if((*found)->sockets.cbegin(), (*found)->sockets.cend(),
        [](const QPointer<QWebSocket> &socket) { return !socket.isNull(); }));
}

void SampleTranscriptResearch::emitEvent(
    Run &run, const std::string &type, const boost::json::object &payload)
{
    // Event n is stored at index n - 1, which the replay in openSocket relies on. Events must
    // therefore only be appended, never removed or reordered.
    const qint64 sequence = run.events.size() + 1;
    // The run as the server keeps it follows its own events.
    if (type == "run.updated") {
        // A shallow merge: a field named in the payload replaces the old value whole, and the
        // other fields stay.
        for (const auto &field : payload)
            run.state[field.key()] = field.value();
    } else if (type == "analysis.tasks.updated") {
        // The state must already hold the progress object and, after the merge, its task list;
        // as_object and as_array throw otherwise.
        object &progress = run.state["analysis_progress"].as_object();
        for (const auto &field : payload.at("progress").as_object())
            progress[field.key()] = field.value();
        // Fetched after the merge on purpose, since adding fields to `progress` can move its
        // values and leave an earlier reference dangling.
        boost::json::array &tasks = progress["tasks"].as_array();
        for (const auto &changed : payload.at("tasks").as_array()) {
            for (auto &task : tasks) {
                // Tasks are matched by id and replaced whole; a changed task with an unknown id is
                // dropped.
                if (task.at("id") == changed.at("id"))
                    task = changed;
            }
        }
    } else if (type == "message.updated" || type == "message.delta") {
        boost::json::array &messages = run.state["messages"].as_array();
        bool known = false;
        for (auto &message : messages) {
            if (message.at("id") != payload.at("id"))
                continue;
            known = true;
            if (type == "message.updated") {
                // An update carries the complete message, while a delta carries only text to put
                // behind the content so far.
                message = payload;
            } else {
                std::string content(message.at("content").as_string());
                content += payload.at("text").as_string();
                message.as_object()["content"] = content;
            }
        }
        // An id not seen before adds the payload as a new message, which is how ask brings in a
        // question and its reply.
        if (!known)
            messages.push_back(payload);
    }
    // Set before any later snapshot can be taken, so a snapshot names the last event it includes.
    run.state["sequence"] = sequence;
    const QByteArray message = envelope(sequence, type, payload);
    run.events.append(message);

    // The three flags work once: they are cleared by this event even if no socket is open to show
    // the effect.
    TranscriptResearchFaults &faults = _faults[run.state.at("id").as_string().c_str()];
    const bool skip = std::exchange(faults.gapOnce, false);
    const bool twice = std::exchange(faults.duplicateOnce, false);
    const bool close = std::exchange(faults.closeMidRun, false);
    for (const QPointer<QWebSocket> &socket : run.sockets) {
        if (!socket)
            continue;
        // A skipped event wins over a doubled one. It is missing only from the live stream; it
        // stays recorded, so a client that resumes from an earlier number still gets it.
        for (int copy = skip ? 0 : twice ? 2 : 1; copy > 0; --copy)
            socket->sendTextMessage(QString::fromUtf8(message));
        if (close)
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
}

void SampleTranscriptResearch::stepReplies(Run &run)
{
    // Each pending reply moves one stage per step: queued to running, then one piece at a time,
    // then completed. A reply of three pieces takes five steps.
    for (auto it = run.pendingDeltas.begin(); it != run.pendingDeltas.end();) {
        const boost::json::string id(it.key().toStdString());
        object *reply = nullptr;
        for (auto &message : run.state["messages"].as_array()) {
            if (message.at("id") == id)
                reply = &message.as_object();
        }
        // A reply canceled through stop loses its remaining pieces here, without a further event.
        if (!reply || reply->at("status") == "canceled") {
            it = run.pendingDeltas.erase(it);
            continue;
        }
        if (reply->at("status") == "queued") {
            // The change is made on a copy and handed to emitEvent, so the stored message changes
            // together with the sequence number and the clients.
            object running = *reply;
            running["status"] = "running";
            emitEvent(run, "message.updated", running);
        } else if (!it->isEmpty()) {
            emitEvent(
                run, "message.delta", object {{"id", id}, {"text", it->takeFirst().toStdString()}});
        } else {
            object done = *reply;
            done["status"] = "completed";
            emitEvent(run, "message.updated", done);
            // erase already returns the next entry, so the loop must not step on again.
            it = run.pendingDeltas.erase(it);
            continue;
        }
        ++it;
    }
}

void SampleTranscriptResearch::advance(const QString &runId, int steps)
{
    Run *run = find(runId);
    for (int step = 0; run && step < steps; ++step) {
        // Only read, not cleared, so the failure setting applies to every step until it is
        // changed.
        const bool fail = _faults.value(runId).failRun;
        for (const auto &[type, payload] :
            run->script->next(SampleMarketClock::of(_backend).now(), fail))
            emitEvent(*run, type, payload);
        // Replies move after the script's events, so within a step their messages get the higher
        // sequence numbers.
        stepReplies(*run);
    }
}

void SampleTranscriptResearch::stepAll()
{
    // keys() hands over a copy of the ids, so the loop does not walk the run table itself while
    // the runs advance.
    for (const QString &runId : _runs.keys())
        advance(runId);
}

void SampleTranscriptResearch::openSocket(std::unique_ptr<QWebSocket> owned)
{
    QWebSocket *socket = owned.release();
    // From here the socket deletes itself once it disconnects. This has to be connected first,
    // because the fixtures and the unknown-run case below close it right away.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QUrl url = socket->requestUrl();
    const QString runId = runIdOf(url);
    const qint64 after = resumeAfter(url).value_or(0);
    // Fixtures have no stored run, so they must be dealt with before the lookup.
    if (isFixture(runId)) {
        sendFixture(socket, runId == u"run-mixed", after);
        return;
    }
    Run *run = find(runId);
    if (!run) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    TranscriptResearchFaults &faults = _faults[runId];
    const qint64 current = run->events.size();
    // Sends one extra snapshot numbered 0; the regular catch-up below still follows.
    if (std::exchange(faults.staleSnapshot, false)) {
        object stale = run->state;
        stale["sequence"] = 0;
        socket->sendTextMessage(QString::fromUtf8(envelope(0, "snapshot", stale)));
    }
    // With 12 events, after = 9 replays 10, 11 and 12, and after = 12 sends nothing. 0 or a number
    // the run has not reached, such as 20, gets the whole state instead.
    if (after == 0 || after > current) {
        socket->sendTextMessage(QString::fromUtf8(envelope(current, "snapshot", run->state)));
    } else if (!faults.neverReplay) {
        for (qint64 sequence = after + 1; sequence <= current; ++sequence)
            socket->sendTextMessage(QString::fromUtf8(run->events[sequence - 1]));
    }
    run->sockets.removeAll(nullptr);
    // The socket joins only after its catch-up and within the same call, so the next live event it
    // receives is number current + 1, with no gap and no repeat.
    run->sockets.append(socket);
    // The timer belongs to the socket and dies with it, so the captured pointer is not used after
    // deletion. A ping repeats the latest sequence number without taking a new one and is not
    // recorded.
    auto *keepAlive = new QTimer(socket);
    connect(keepAlive, &QTimer::timeout, socket, [this, socket, runId] {
        socket->sendTextMessage(
            QString::fromUtf8(envelope(std::max<qint64>(0, sequence(runId)), "ping", {})));
    });
    keepAlive->start(_keepAliveMs);
}

// The routes, with the run store they share.
struct TranscriptResearchRouteSet {
    SampleTranscriptResearch &store;
    SampleAccounts &accounts;

    using Run = SampleTranscriptResearch::Run;

    // Session checked and the caller's run of "{run_id}" found before `handler` runs.
    SampleBackend::Handler forRun(std::function<HttpResponse(const HttpRequest &, Run &)> handler)
    {
        // `this` stays valid because the handlers passed in hold the shared route set themselves.
        // A handler that does not capture it would break that.
        return [this, handler](const HttpRequest &request) {
            if (auto refused = accounts.requireSession(request))
                return *refused;
            Run *run = store.find(request.params.value(QStringLiteral("run_id")));
            // Somebody else's run gets the same 404 as a missing one here, whereas the upgrade
            // route answers 403 for it.
            if (!run || run->owner != accounts.sessionUser(request))
                return HttpResponse::error(
                    404, QStringLiteral("Research run not found."), QStringLiteral("not_found"));
            return handler(request, *run);
        };
    }

    // Session checked and the call named: 404 for an unknown company, 400 for a year or quarter
    // that is not one.
    SampleBackend::Handler forCall(std::function<HttpResponse(
            const HttpRequest &, const QString &user, const SampleCompany &, int, int)>
            handler)
    {
        // The checks run in a fixed order, so an unknown symbol with a bad year answers 404, not
        // 400.
        return [this, handler](const HttpRequest &request) {
            if (auto refused = accounts.requireSession(request))
                return *refused;
            const SampleCompany *company = SampleUniverse::instance().company(
                request.params.value(QStringLiteral("symbol")));
            if (!company)
                return HttpResponse::error(
                    404, QStringLiteral("Unknown symbol."), QStringLiteral("not_found"));
            const auto year = pathNumber(request, QStringLiteral("year"), 1, 9999);
            const auto quarter = pathNumber(request, QStringLiteral("quarter"), 1, 4);
            if (!year || !quarter)
                return badRequest(QStringLiteral("Give a year and a quarter from 1 to 4."));
            // Reading the user without a test relies on the session check above having passed.
            return handler(
                request, *accounts.sessionUser(request), *company, int(*year), int(*quarter));
        };
    }

    HttpResponse savedRun(const QString &user, const SampleCompany &company, int year, int quarter)
    {
        // Reads like "user/HLXS/2026/3" and must be built the same way as in startRun, or saved
        // runs are no longer found.
        const QString key
            = QStringLiteral("%1/%2/%3/%4").arg(user, company.symbol).arg(year).arg(quarter);
        // A call without a run looks up an empty id, finds nothing and answers "run": null instead
        // of an error.
        Run *run = store.find(store._runOfCall.value(key));
        return HttpResponse::json(
            object {{"run", run ? boost::json::value(run->state) : boost::json::value()}});
    }

    HttpResponse startRun(const HttpRequest &request, const QString &user,
        const SampleCompany &company, int year, int quarter)
    {
        const std::optional<QString> requestId = bodyText(request, "request_id");
        if (!requestId)
            return badRequest(QStringLiteral("A request id is required."));
        // A repeated request id answers the run it started.
        if (Run *known = store.find(store._runOfRequest.value(user + u'/' + *requestId)))
            return HttpResponse::json(known->state, 201);
        const QString id = QStringLiteral("run-%1").arg(store._nextRun++);
        auto run = std::make_shared<Run>();
        run->owner = user;
        run->callKey
            = QStringLiteral("%1/%2/%3/%4").arg(user, company.symbol).arg(year).arg(quarter);
        run->script = std::make_unique<TranscriptResearchScript>(
            id, company, year, quarter, SampleMarketClock::of(store._backend).now());
        // emitEvent later expects the id, the messages and the analysis progress in this state, so
        // it has to be set before the run is stored.
        run->state = run->script->initialRun();
        store._runs.insert(id, run);
        // A newer run takes over the call's entry, and savedRun then shows that one. The earlier
        // run stays stored and can still be reached by its id.
        store._runOfCall.insert(run->callKey, id);
        store._runOfRequest.insert(user + u'/' + *requestId, id);
        return HttpResponse::json(run->state, 201);
    }

    HttpResponse ask(const HttpRequest &request, Run &run)
    {
        const std::optional<QString> content = bodyText(request, "content");
        const std::optional<QString> requestId = bodyText(request, "request_id");
        if (!content || !requestId)
            return badRequest(QStringLiteral("A question and a request id are required."));
        if (run.state.at("status") != "completed")
            return HttpResponse::error(409, QStringLiteral("The analysis is not complete yet."),
                QStringLiteral("run_not_completed"));
        // A repeated request id adds nothing and gets the current messages again, so a client can
        // resend its question.
        if (!run.replyOfRequest.contains(*requestId)) {
            const std::string asked
                = QStringLiteral("msg-%1").arg(store._nextMessage++).toStdString();
            const QString reply = QStringLiteral("msg-%1").arg(store._nextMessage++);
            run.replyOfRequest.insert(*requestId, reply);
            // Only queued here: the pieces go out as advance steps the run, while this request
            // returns at once with an empty reply in "messages".
            run.pendingDeltas.insert(reply, replyPieces(*content));
            // The question goes first so that it stands before its reply in the message list and
            // in the sequence.
            store.emitEvent(run, "message.updated",
                object {{"id", asked}, {"role", "user"}, {"status", "completed"},
                    {"content", content->toStdString()}});
            store.emitEvent(run, "message.updated",
                object {{"id", reply.toStdString()}, {"role", "assistant"}, {"status", "queued"},
                    {"content", ""}});
        }
        return HttpResponse::json(object {{"id", run.state.at("id")},
            {"sequence", run.state.at("sequence")}, {"messages", run.state.at("messages")}});
    }

    HttpResponse stop(const HttpRequest &request, Run &run)
    {
        const boost::json::string id(
            request.params.value(QStringLiteral("message_id")).toStdString());
        for (const auto &message : run.state.at("messages").as_array()) {
            if (message.at("id") != id)
                continue;
            const auto status = message.at("status");
            // A message that has already ended is left alone and still answers ok, so stopping
            // twice does no harm.
            if (status == "queued" || status == "running") {
                object stopped = message.as_object();
                stopped["status"] = "canceled";
                store.emitEvent(run, "message.updated", stopped);
            }
            // Returning right away also matters for the loop, since emitEvent has just changed the
            // array it walks.
            return HttpResponse::json(object {{"ok", true}});
        }
        return HttpResponse::error(
            404, QStringLiteral("Message not found."), QStringLiteral("not_found"));
    }

    void openSocket(std::unique_ptr<QWebSocket> socket) { store.openSocket(std::move(socket)); }

    // Nothing lets the upgrade go ahead; bytes are the answer sent in its place. openSocket does
    // not check the owner, so the session and ownership tests have to stay here.
    std::optional<QByteArray> decideUpgrade(const HttpRequest &request)
    {
        if (!accounts.sessionUser(request))
            return refusal(401, "Unauthorized",
                R"({"error":"Sign in to continue.","code":"unauthenticated"})");
        if (!resumeAfter(request.url))
            return badQuery(QStringLiteral("after")).bytes(true);
        const QString runId = request.params.value(QStringLiteral("run_id"));
        // Answers the handshake with a fixed accept value. The WebSocket protocol derives that
        // value from the client's key, so a client that checks it must reject the connection.
        if (runId == u"run-bad-accept")
            return QByteArray(
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                "Connection: Upgrade\r\nSec-WebSocket-Accept: bm90IHRoZSBhbnN3ZXI=\r\n\r\n");
        const QByteArray forbidden
            = R"({"error":"This run belongs to another account.","code":"forbidden"})";
        if (runId == u"run-forbidden")
            return refusal(403, "Forbidden", forbidden);
        // Fixtures pass before the lookup, which would answer 404 for them; any signed-in user may
        // open them.
        if (isFixture(runId))
            return std::nullopt;
        const Run *run = store.find(runId);
        if (!run)
            return refusal(
                404, "Not Found", R"({"error":"Research run not found.","code":"not_found"})");
        if (run->owner != accounts.sessionUser(request))
            return refusal(403, "Forbidden", forbidden);
        // Only 401 and 403 refuse; any other value lets the upgrade through. The setting is not
        // cleared by use, so repeated attempts are refused too.
        switch (store._faults.value(runId).refuseStatus) {
        case 401:
            return refusal(401, "Unauthorized",
                R"({"error":"Sign in to continue.","code":"unauthenticated"})");
        case 403:
            return refusal(403, "Forbidden", forbidden);
        default:
            return std::nullopt;
        }
    }
};

void installTranscriptResearchRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // Each handler below keeps a copy of this pointer, so the route set lives as long as any of
    // its routes.
    auto routes = std::make_shared<TranscriptResearchRouteSet>(TranscriptResearchRouteSet {
        SampleTranscriptResearch::of(backend), SampleAccounts::of(backend)});
    // Registered before the call routes, whose first segment would take "runs" for a symbol.
    backend.route(Method::Post,
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/messages"),
        routes->forRun([routes](const HttpRequest &request, TranscriptResearchRouteSet::Run &run) {
            return routes->ask(request, run);
        }));
    backend.route(Method::Post,
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/messages/{message_id}/stop"),
        routes->forRun([routes](const HttpRequest &request, TranscriptResearchRouteSet::Run &run) {
            return routes->stop(request, run);
        }));
    const QString callRoute
        = QStringLiteral("/api/v1/transcript-research/{symbol}/{year}/{quarter}");
    // Reading and starting share one path: GET shows the saved run of the call, POST starts a new
    // one.
    backend.route(Method::Get, callRoute,
        routes->forCall(
            [routes](const HttpRequest &, const QString &user, const SampleCompany &company,
                int year, int quarter) { return routes->savedRun(user, company, year, quarter); }));
    backend.route(Method::Post, callRoute,
        routes->forCall([routes](const HttpRequest &request, const QString &user,
                            const SampleCompany &company, int year, int quarter) {
            return routes->startRun(request, user, company, year, quarter);
        }));
    // The first function decides on the request, the second takes over the opened socket together
    // with its ownership.
    backend.upgradeRoute(
        QStringLiteral("/api/v1/transcript-research/runs/{run_id}/events"),
        [routes](const HttpRequest &request) { return routes->decideUpgrade(request); },
        [routes](std::unique_ptr<QWebSocket> socket) { routes->openSocket(std::move(socket)); });
}

} // namespace orvex::sample
