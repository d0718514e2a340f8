#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/voice/live_events.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWebSocket;

namespace orvex {

// The voice session's one connection to the live speech model (a fake stands in for tests).
class ORVEX_APP_EXPORT LiveClient {
public:
    using Listener = std::function<void(const LiveEvent &)>;
    virtual ~LiveClient() = default;

    // Events are delivered synchronously, inside the call that emits them.
    void setListener(Listener listener) { _listener = std::move(listener); }
    virtual LiveSessionStatus status() const = 0;
    virtual QCoro::Task<> connect() = 0;
    virtual void disconnect() = 0;
    virtual void sendRealtimeAudio(const QByteArray &pcm) = 0;
    virtual void sendAudioStreamEnd() = 0;
    virtual void sendTextMessage(const QString &text) = 0;
    virtual void sendToolResponse(const QList<LiveToolResult> &results) = 0;

protected:
    void emitEvent(const LiveEvent &event)
    {
        if (_listener)
            _listener(event);
    }

private:
    Listener _listener;
};

// Usage metadata of one message, as the model counts it.
ORVEX_APP_EXPORT LiveUsage usageFromMetadata(const boost::json::object &metadata);

// The live speech model over its WebSocket. The endpoint is configuration: wss, or ws on a
// loopback host only. The credential travels in the address and is scrubbed from every text
// this client writes or throws.
class ORVEX_APP_EXPORT GeminiLiveClient : public QObject, public LiveClient {
    Q_OBJECT
public:
    static constexpr int kTokenPrefixLength = 12;
    static const QString kTokenPrefix;
    static const QString kEndpointPath;

    // Throws LiveConnectionException unless `token` is a server-issued credential.
    GeminiLiveClient(QString model, QString token, QUrl endpoint, QObject *parent = nullptr);
    ~GeminiLiveClient() override;

    static bool isIssuedToken(const QString &token);
    // The endpoint beside a backend origin: ws for http, wss for https.
    static QUrl endpointFor(const QUrl &backendOrigin);

    LiveSessionStatus status() const override { return _status; }
    QCoro::Task<> connect() override;
    void disconnect() override;
    void sendRealtimeAudio(const QByteArray &pcm) override;
    void sendAudioStreamEnd() override;
    void sendTextMessage(const QString &text) override;
    void sendToolResponse(const QList<LiveToolResult> &results) override;

    // `text` with the credential and any access token replaced by "[redacted]".
    QString scrub(QString text) const;
    // The realtime-audio frame text of one chunk.
    static QString realtimeAudioFrame(const QByteArray &pcm);

private:
    struct Handshake {
        SharedResult<> done;
        bool finished = false;
    };

    QUrl address() const;
    void open(quint64 generation, std::shared_ptr<Handshake> handshake);
    void fail(const std::shared_ptr<Handshake> &handshake, const QString &message);
    void onFrame(const QByteArray &bytes, const std::shared_ptr<Handshake> &handshake);
    void handleServerMessage(const boost::json::object &message, quint64 generation);
    void setStatus(LiveSessionStatus status);
    void sendRaw(const QString &text);
    void requireConnected() const;

    QString _model;
    QString _token;
    QUrl _endpoint;
    std::unique_ptr<QWebSocket> _socket;
    LiveSessionStatus _status = LiveSessionStatus::idle;
    std::shared_ptr<Handshake> _handshake;
    quint64 _generation = 0;
};

} // namespace orvex
