/*
 * Posts a JSON body and turns the answer into a stream of events. Once started, run drives
 * attempt, which gets a CSRF token, sends the request and judges the status and content type; body
 * chunks then reach deliver, which parses them and pushes the events. A 2xx JSON answer can stand
 * in for the stream as one replay event, and a CSRF rejection is tried once more. With a session
 * guard, an account change ends the stream with a 401 failure.
 */
#include "app/core/event_stream_calls.h"

#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/core/session_guard.h"
#include "app/core/streaming_call.h"
#include "app/core/task_runner.h"

#include <QMimeDatabase>
#include <QNetworkReply>

namespace orvex {

namespace {

using namespace std::chrono_literals;

// Parameters and letter case don't matter: "Text/Event-Stream; charset=utf-8" matches. A missing
// header splits into one empty element, so front() is still valid and the result is false.
bool isEventStream(const QNetworkReply &reply)
{
    const QByteArray type = reply.rawHeader("content-type").split(',').front();
    return type.split(';').front().trimmed().toLower() == "text/event-stream";
}

// An unreadable body and the text "{}" both give an empty object; `parsed` is what tells them
// apart.
boost::json::object bodyObject(const QByteArray &bytes, bool &parsed)
{
    auto value = json::parse(QString::fromUtf8(bytes).toStdString());
    parsed = value && value->is_object();
    return parsed ? std::move(value->as_object()) : boost::json::object {};
}

class EventStreamCall : public ChannelCall<SseEvent> {
public:
    EventStreamCall(OrvexApi &api, QString path, boost::json::value body,
        std::shared_ptr<OrvexSessionGuard> guard)
        : ChannelCall(api.connection(), 60s),
          _client(&api),
          _path(std::move(path)),
          _body(std::move(body)),
          _guard(std::move(guard))
    {
    }

    // The shared pointer is a parameter of the coroutine, so its frame keeps the call alive across
    // every wait. Whatever attempt throws becomes the stream's error through fail.
    static QCoro::Task<> run(std::shared_ptr<EventStreamCall> call)
    {
        try {
            co_await call->attempt();
        } catch (...) {
            call->fail(std::current_exception());
        }
    }

private:
    ApiFailure accountChanged() const { return ApiFailure(_guard->message(), 401); }
    bool guardChanged() const { return _guard && !_guard->current(); }

    QCoro::Task<> attempt()
    {
        if (_closed || !_client)
            co_return;
        _connection->ensureNoUpgradeRequired();
        // The second round is reached only through the CSRF branch below. There `attempt` is 1, so
        // another CSRF rejection goes to rejectStreamAnswer like any other refusal.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!_client)
                co_return;
            // Two statements: g++ 12 mishandles co_await inside a conditional expression.
            QString token;
            if (_guard)
                token = co_await _client->compassCsrf(_guard);
            else
                token = co_await _client->csrfToken();
            // The wait for the token may outlast the stream or the client; `_client` is a QPointer
            // and turns null when the OrvexApi is destroyed.
            if (_closed || !_client)
                co_return;
            QNetworkRequest request = _connection->prepareRequest(_path, {});
            request.setRawHeader("accept", "text/event-stream, application/json");
            request.setRawHeader("cache-control", "no-cache");
            // Setting this header by hand turns off Qt's automatic decompression, so the body has
            // to be requested uncompressed for the parser to read it.
            request.setRawHeader("accept-encoding", "identity");
            request.setRawHeader("X-CSRFToken", token.toUtf8());
            request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            QNetworkReply *reply = co_await send(request, HttpMethod::Post,
                QByteArray::fromStdString(boost::json::serialize(_body)), _guard.get());
            if (!reply || !_connection)
                co_return;
            // This must come before absorbCookies, or an answer meant for the previous account
            // would put its cookies into the connection.
            if (guardChanged())
                throw accountChanged();
            _connection->absorbCookies(*reply, _epoch);
            if (_guard)
                _guard->acceptCookies();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status >= 200 && status < 300 && isEventStream(*reply)) {
                _connection->markOnline();
                streamBody();
                co_return;
            }
            const auto bytes = co_await readErrorBody();
            if (guardChanged())
                throw accountChanged();
            if (!bytes || !_connection)
                co_return;
            bool parsed = false;
            const boost::json::object body = bodyObject(*bytes, parsed);
            if (status >= 200 && status < 300) {
                // A successful answer that is not an event stream is accepted only with a true
                // "replay" member; the whole object, that member included, becomes the event's
                // data.
                if (!json::isTrue(body, "replay"))
                    throw ApiFailure(
                        QStringLiteral("The Go server returned an unexpected response (%1).")
                            .arg(status),
                        status);
                _connection->markOnline();
                push(SseEvent(QStringLiteral("replay"),
                    QString::fromStdString(boost::json::serialize(body))));
                finish();
                co_return;
            }
            if (attempt == 0 && OrvexApi::isCsrfRejection(status, body)) {
                // The held token is dropped only if it is still the one just refused. Another
                // request may have replaced it during the wait, and the retry can then use that
                // newer token.
                if (_client && _client->csrfTokenHeld() == token)
                    _client->dropCsrfToken();
                continue;
            }
            rejectStreamAnswer(*_connection, _epoch, status, body, parsed);
        }
    }

    void deliver(const QByteArray &chunk) override
    {
        QList<SseEvent> events;
        bool overLong = false;
        try {
            events = _parser.addBytes(chunk);
        } catch (const SseFormatError &error) {
            // The error carries the events completed before the parser gave up. They are pushed
            // first, and the failure follows them.
            events = error.completed();
            overLong = true;
        }
        for (const SseEvent &event : events) {
            // Tested before each event, so that once the call is closed the rest of the chunk is
            // dropped.
            if (_closed)
                return;
            if (guardChanged()) {
                fail(std::make_exception_ptr(accountChanged()));
                return;
            }
            push(event);
        }
        if (overLong)
            fail(std::make_exception_ptr(
                ApiFailure(QStringLiteral("The answer stream could not be read."))));
    }
    // For the CSRF token.
    QPointer<OrvexApi> _client;
    QString _path;
    boost::json::value _body;
    std::shared_ptr<OrvexSessionGuard> _guard;
    // One parser serves the whole answer, because a chunk may end in the middle of an event.
    SseParser _parser;
};

SseStream open(
    OrvexApi &api, QString path, boost::json::value body, std::shared_ptr<OrvexSessionGuard> guard)
{
    return streamOf<SseEvent>(
        new EventStreamCall(api, std::move(path), std::move(body), std::move(guard)),
        &EventStreamCall::run);
}

} // namespace

SseStream postEventStream(OrvexApi &api, QString path, boost::json::value body)
{
    return open(api, std::move(path), std::move(body), nullptr);
}

SseStream postCompassEventStream(OrvexApi &api, QString path, boost::json::value body)
{
    // The guard is captured here and not at listen, so an account change between the two is
    // measured against the account that asked for the stream.
    return open(api, std::move(path), std::move(body), api.captureSessionGuard());
}

} // namespace orvex
