/*
 * Serves a run's events as a server-sent event stream. The route handler checks the session, the
 * run and the cursor, and answers with a plain HTTP response when one of them fails; otherwise it
 * hands the socket to a connection object. That object writes the events after the cursor, then
 * more whenever the run changes, and closes once the run is terminal. Faults set on the run are
 * copied into one stream and cleared, so the next connection behaves normally.
 */
#include "sample_backend/request_arguments.h"
#include "sample_backend/research_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace orvex::sample {

namespace {

// One open event stream of a run, living as long as its connection. The body runs until the
// connection closes, so no chunk framing is needed.
class ResearchStreamConnection : public QObject {
public:
    // The socket is the parent, so the object and its signal connections go when the socket is
    // deleted. after is the sequence number of the last event the client already has.
    ResearchStreamConnection(QTcpSocket *socket, SampleResearchRuns &runs, QString runId,
        qint64 after, SampleResearchFaults faults)
        : QObject(socket),
          _socket(socket),
          _runs(&runs),
          _runId(std::move(runId)),
          _sent(after),
          _faults(std::move(faults))
    {
    }

    void begin()
    {
        _socket->write("HTTP/1.1 200 OK\r\n"
                       "Content-Type: text/event-stream; charset=utf-8\r\n"
                       "Cache-Control: no-cache\r\n"
                       "Connection: close\r\n\r\n");
        // A stalled stream sends its headers and then nothing: no events, no keep-alive, and the
        // connection stays open.
        if (_faults.stall)
            return;
        if (!_faults.control.isEmpty()) {
            sendControl();
            _socket->disconnectFromHost();
            return;
        }
        connect(_runs, &SampleResearchRuns::runChanged, this, [this](const QString &id) {
            if (id == _runId)
                sendPending();
        });
        // A line that starts with a colon is a comment in an event stream, so clients ignore it
        // while the connection still sees traffic.
        connect(
            &_keepAlive, &QTimer::timeout, this, [this] { _socket->write(": keep-alive\n\n"); });
        // Started before the first sendPending, because that call may close the stream at once for
        // a terminal run, and close() has to stop the timer.
        _keepAlive.start(_runs->keepAliveInterval());
        sendPending();
    }

private:
    void sendPending()
    {
        // The run is looked up afresh each time instead of being kept as a pointer, and _runs
        // turns null if the runs object is deleted first.
        const SampleResearchRun *run = _runs ? _runs->find(_runId) : nullptr;
        if (!run || _closed)
            return;
        while (_sent < run->events.size()) {
            // Sequence numbers start at 1 and event n is events[n - 1]: with _sent at 3 and five
            // events, ids 4 and 5 go out. A skipped event still uses up its number, so the client
            // sees a gap.
            const qint64 sequence = ++_sent;
            if (std::exchange(_faults.skipSequence, false))
                continue;
            _socket->write("id: " + QByteArray::number(sequence) + "\ndata: "
                + QByteArray::fromStdString(boost::json::serialize(run->events[sequence - 1]))
                + "\n\n");
            // Only events really written are counted, so a skipped one does not bring the cut
            // nearer. A negative value means no cut.
            if (_faults.cutAfterEvents >= 0 && ++_written >= _faults.cutAfterEvents)
                return close();
        }
        if (run->terminal())
            close();
    }

    void sendControl()
    {
        // begin() calls this straight after the handler found the run, so the lookup is used
        // without a null check.
        const SampleResearchRun *run = _runs->find(_runId);
        boost::json::object data {{"version", 1}, {"run_id", _runId.toStdString()}};
        if (_faults.control == u"snapshot_required") {
            data["generation"] = run->generation;
            data["revision"] = run->revision();
            data["reason"] = "cursor_expired";
        } else {
            data["reason"] = _faults.control == u"auth_required" ? "session_expired" : "draining";
        }
        // Sent without an id line, so the client's last event id stays as it was and it can resume
        // from there.
        _socket->write("event: " + _faults.control.toUtf8()
            + "\ndata: " + QByteArray::fromStdString(boost::json::serialize(data)) + "\n\n");
    }

    void close()
    {
        // The socket may take a while to disconnect; until then the flag keeps a further
        // runChanged from writing more events.
        _closed = true;
        _keepAlive.stop();
        _socket->disconnectFromHost();
    }

    QTcpSocket *_socket;
    QPointer<SampleResearchRuns> _runs;
    QString _runId;
    qint64 _sent;
    qint64 _written = 0;
    SampleResearchFaults _faults;
    QTimer _keepAlive;
    bool _closed = false;
};

void openResearchEventStream(SampleBackend &backend, const HttpRequest &request, QTcpSocket *socket)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request))
        return writeResponse(socket, *refusal);
    SampleResearchRuns &runs = SampleResearchRuns::of(backend);
    // Has a value here, because requireSession lets a request through only when sessionUser finds
    // a user.
    const QString userId = *accounts.sessionUser(request);
    runs.ensureSampleRuns(userId);
    const SampleResearchRun *run
        = runs.find(request.params.value(QStringLiteral("run_id")), userId);
    if (!run)
        return writeResponse(socket,
            HttpResponse::error(404, QStringLiteral("This research run does not exist."),
                QStringLiteral("run_not_found")));
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const auto after = queryNumber(request, QStringLiteral("after"), 0, 0, kMax);
    const QByteArray lastEventId = request.header("last-event-id");
    const auto lastSeen = lastEventId.isEmpty()
        ? std::optional<qint64>(0)
        : wholeNumber(QString::fromLatin1(lastEventId), 0, kMax);
    // When both cursors are bad, the answer names "after".
    if (!after || !lastSeen)
        return writeResponse(
            socket, badQuery(after ? QStringLiteral("Last-Event-ID") : QStringLiteral("after")));
    SampleResearchFaults &faults = runs.faults(run->id);
    // Counts down one refusal per attempt: set to 2, two connections get 429 and the third opens.
    // Refused attempts leave the run's other faults in place.
    if (faults.tooManyRequests > 0) {
        --faults.tooManyRequests;
        return writeResponse(socket,
            HttpResponse::error(429, QStringLiteral("Too many live streams. Try again shortly."),
                QStringLiteral("rate_limited")));
    }
    // The stream's own faults are used up by this stream.
    SampleResearchFaults once = faults;
    faults.cutAfterEvents = -1;
    faults.skipSequence = false;
    faults.control.clear();
    faults.stall = false;
    // The cursor is the later of the two, but no higher than the run's revision: after=2 with
    // Last-Event-ID 7 at revision 5 starts from 5.
    auto *stream = new ResearchStreamConnection(
        socket, runs, run->id, std::min(std::max(*after, *lastSeen), run->revision()), once);
    stream->begin();
}

} // namespace

void installResearchStreamRoute(SampleBackend &backend)
{
    backend.streamRoute(SampleBackend::Method::Get,
        QStringLiteral("/api/v1/orvex-research/runs/{run_id}/events"),
        [&backend](const HttpRequest &request, QTcpSocket *socket) {
            openResearchEventStream(backend, request, socket);
        });
}

} // namespace orvex::sample
