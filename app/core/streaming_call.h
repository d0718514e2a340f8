#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"
#include "app/core/event_stream.h"
#include "app/core/http_method.h"
#include "app/core/shared_result.h"
#include "base/clock.h"
#include "base/task_runner.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkReply;

namespace orvex {

class ApiConnection;
class OrvexSessionGuard;

// Raises the failure for an answer that a stream call does not accept: 401 ends the session,
// 426 with "upgrade_required" latches the upgrade, anything else is an ApiResponseFailure with
// the body's "message" or "error".
[[noreturn]] ORVEX_APP_EXPORT void rejectStreamAnswer(ApiConnection &connection, quint64 epoch,
    int status, const boost::json::object &body, bool parsed);

// The mechanics that the byte streams and the event streams share: the request whose body
// keeps arriving, the stall timer, pause and resume, the error-body read, failure description
// and shutdown. The output belongs to the subclass.
class StreamingCall : public QObject {
public:
    StreamingCall(ApiConnection &connection, Millis stallTimeout);
    ~StreamingCall() override;

    SharedResult<> shutdown();
    SharedResult<> abort();
    void pause();
    void resume();

protected:
    // Sends and waits for the answer headers; none when the call closed meanwhile.
    QCoro::Task<QNetworkReply *> send(
        QNetworkRequest request, HttpMethod method, QByteArray body, OrvexSessionGuard *guard);
    // Reads a non-streaming answer's body; none when the call closed meanwhile.
    QCoro::Task<std::optional<QByteArray>> readErrorBody();
    void streamBody();
    void fail(std::exception_ptr failure);
    void finish();

    virtual void deliver(const QByteArray &chunk) = 0;
    virtual void outputError(std::exception_ptr failure) = 0;
    virtual void closeOutput() = 0;
    virtual bool outputPaused() const = 0;
    // The guard whose change is reported first, when the failure is described.
    virtual const OrvexSessionGuard *describingGuard() const { return nullptr; }

    QPointer<ApiConnection> _connection;
    QString _origin;
    quint64 _epoch = 0;
    QPointer<QNetworkReply> _reply;
    bool _streaming = false;
    bool _closed = false;

private:
    void armStall();
    void readChunks();
    void bodyFinished();
    std::exception_ptr describe(std::exception_ptr failure) const;

    Clock &_clock;
    Millis _stallTimeout;
    std::unique_ptr<ClockTimer> _stall;
    std::optional<SharedResult<std::optional<QByteArray>>> _errorBody;
    std::optional<SharedResult<>> _aborted;
    bool _paused = false;
    bool _bodyEnded = false;
    // Body bytes handed on so far.
    qint64 _received = 0;
};

// A streaming call whose output is a stream of T.
template<typename T>
class ChannelCall : public StreamingCall {
public:
    using StreamingCall::StreamingCall;
    std::weak_ptr<StreamChannel<T>> channel;

protected:
    void push(const T &item)
    {
        if (auto output = channel.lock())
            output->add(item);
    }
    void outputError(std::exception_ptr failure) override
    {
        if (auto output = channel.lock())
            output->addError(failure);
    }
    void closeOutput() override
    {
        if (auto output = channel.lock())
            output->close();
    }
    bool outputPaused() const override
    {
        auto output = channel.lock();
        return output && output->isPaused();
    }
};

// Wires a call to a new stream: listening runs `run`, pause, resume, cancel and abort reach
// the call. The call is deleted later, as its own slots may hold the last reference.
template<typename T, typename Call>
EventStream<T> streamOf(Call *created, QCoro::Task<> (*run)(std::shared_ptr<Call>))
{
    std::shared_ptr<Call> call(created, [](Call *c) { c->deleteLater(); });
    StreamControl control;
    control.start = [call, run] { spawn(run(call), [](std::exception_ptr) {}); };
    control.pause = [call] { call->pause(); };
    control.resume = [call] { call->resume(); };
    control.cancel = [call] { return call->shutdown(); };
    control.abort = [call] { return call->abort(); };
    auto channel = std::make_shared<StreamChannel<T>>(std::move(control));
    call->channel = channel;
    return EventStream<T>(channel);
}

// A failure of the HTTP library, already turned into the sentence the user sees.
ApiFailure unreachableFailure(const QString &origin);
ApiFailure connectionLostFailure();

} // namespace orvex
