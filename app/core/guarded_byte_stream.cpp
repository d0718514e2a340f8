/*
 * Opens a GET whose body is handed on chunk by chunk while one account stays signed in. The
 * exported function gives streamOf a call object and its run function. Once running, the call
 * sends the request and looks at status and content type: an event stream is passed on, and any
 * other answer is read whole and rejected as an error. The session guard is asked before sending,
 * after each wait and for each chunk.
 */
#include "app/core/guarded_byte_stream.h"

#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/core/session_guard.h"
#include "app/core/streaming_call.h"

#include <QNetworkReply>

namespace orvex {

namespace {

using namespace std::chrono_literals;

class ByteStreamCall : public ChannelCall<QByteArray> {
public:
    // The account is fixed here, when the stream is opened, and not when listening starts.
    ByteStreamCall(OrvexApi &api, QString path, Millis stall, QueryItems query,
        QMap<QByteArray, QByteArray> headers, std::shared_ptr<OrvexSessionGuard> guard)
        : ChannelCall(api.connection(), stall),
          _client(&api),
          _path(std::move(path)),
          _query(std::move(query)),
          _headers(std::move(headers)),
          _guard(guard ? std::move(guard) : api.captureSessionGuard())
    {
    }

    // Holding the shared pointer as a parameter keeps the call alive across each suspension.
    // Whatever start() throws becomes the stream's failure.
    static QCoro::Task<> run(std::shared_ptr<ByteStreamCall> call)
    {
        try {
            co_await call->start();
        } catch (...) {
            call->fail(std::current_exception());
        }
    }

private:
    QCoro::Task<> start()
    {
        if (_closed)
            co_return;
        _connection->ensureNoUpgradeRequired();
        _guard->ensureCurrent();
        QNetworkRequest request = _connection->prepareRequest(_path, _query);
        request.setRawHeader("accept", "text/event-stream, application/json");
        request.setRawHeader("cache-control", "no-cache");
        request.setRawHeader("accept-encoding", "identity");
        // Set after the defaults, so a caller's header of the same name, in any case, replaces one
        // of the three above.
        for (auto header = _headers.cbegin(); header != _headers.cend(); ++header)
            request.setRawHeader(header.key(), header.value());
        QNetworkReply *reply = co_await send(request, HttpMethod::Get, {}, _guard.get());
        if (!reply || !_connection)
            co_return;
        // The account may have changed during the wait; checking first keeps a stale answer's
        // cookies out of the jar.
        _guard->ensureCurrent();
        _connection->absorbCookies(*reply, _epoch);
        _guard->acceptCookies();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // "Text/Event-Stream; charset=utf-8" becomes "text/event-stream". A missing header still
        // yields one empty piece, so front() has an element.
        const QByteArray type
            = reply->rawHeader("content-type").split(';').front().trimmed().toLower();
        // Both conditions count: a 200 with a JSON body is not streamed but goes to the rejection
        // below.
        if (status >= 200 && status < 300 && type == "text/event-stream") {
            _connection->markOnline();
            // The client announces a change of account.
            connect(_client, &OrvexApi::changed, this, [this] {
                // deliver() notices a change only when a chunk comes, so this ends a silent stream
                // too.
                if (_streaming && !_closed && !_guard->current())
                    fail(std::make_exception_ptr(ApiFailure(_guard->message(), 401)));
            });
            streamBody();
            co_return;
        }
        const auto bytes = co_await readErrorBody();
        _guard->ensureCurrent();
        if (!bytes || !_connection)
            co_return;
        const auto value = json::parse(QString::fromUtf8(*bytes).toStdString());
        // A body that is not a JSON object is passed as an empty object, with the flag telling the
        // two apart.
        const bool parsed = value && value->is_object();
        rejectStreamAnswer(*_connection, _epoch, status,
            parsed ? value->as_object() : boost::json::object {}, parsed);
    }

    void deliver(const QByteArray &chunk) override
    {
        if (!_guard->current()) {
            fail(std::make_exception_ptr(ApiFailure(_guard->message(), 401)));
            return;
        }
        push(chunk);
    }
    const OrvexSessionGuard *describingGuard() const override { return _guard.get(); }

    QPointer<OrvexApi> _client;
    QString _path;
    QueryItems _query;
    QMap<QByteArray, QByteArray> _headers;
    std::shared_ptr<OrvexSessionGuard> _guard;
};

} // namespace

OrvexGuardedByteStream openGuardedGetByteStream(OrvexApi &api, QString path,
    std::optional<Millis> stallTimeout, QList<QPair<QString, QString>> query,
    QMap<QByteArray, QByteArray> headers, std::shared_ptr<OrvexSessionGuard> guard)
{
    return streamOf<QByteArray>(new ByteStreamCall(api, std::move(path), stallTimeout.value_or(60s),
                                    std::move(query), std::move(headers), std::move(guard)),
        &ByteStreamCall::run);
}

} // namespace orvex
