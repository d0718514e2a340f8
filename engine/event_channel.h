#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/standard_method_codec.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace orvex::engine {

namespace detail {
struct EventSinkState;
}

// The stream side's way to send events while someone listens. Events sent while nobody
// listens are dropped.
class ORVEX_ENGINE_EXPORT EventSink {
public:
    EventSink() = default;
    explicit EventSink(std::shared_ptr<detail::EventSinkState> state);

    void success(const QVariant &event) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void endOfStream() const;
    bool isActive() const;

private:
    std::shared_ptr<detail::EventSinkState> _state;
};

// One listener's view of an event channel. Cancelling (or destroying) it tells the stream side.
class ORVEX_ENGINE_EXPORT EventSubscription : public QObject {
    Q_OBJECT
public:
    ~EventSubscription() override;
    void cancel();
    bool isActive() const { return _active; }

Q_SIGNALS:
    void eventArrived(const QVariant &event);
    void error(const QString &code, const QString &message, const QVariant &details);
    void done();

private:
    friend class EventChannel;
    EventSubscription(
        BinaryMessenger &messenger, BinaryMessenger::Side side, QString name, QObject *parent);
    void receive(const QByteArray &message);

    QPointer<BinaryMessenger> _messenger;
    BinaryMessenger::Side _side;
    QString _name;
    bool _active = true;
};

// A named event channel: one side streams (setStreamHandler), the other listens (listen).
class ORVEX_ENGINE_EXPORT EventChannel {
public:
    using Side = BinaryMessenger::Side;
    struct StreamHandler {
        std::function<void(const QVariant &arguments, EventSink sink)> onListen;
        std::function<void(const QVariant &arguments)> onCancel;
    };

    EventChannel(BinaryMessenger &messenger, Side side, QString name);
    ~EventChannel();
    EventChannel(const EventChannel &) = delete;
    EventChannel &operator=(const EventChannel &) = delete;

    const QString &name() const { return _name; }

    // Stream side.
    void setStreamHandler(StreamHandler handler);

    // Listening side: one listener at a time; a new listen replaces the earlier one.
    EventSubscription *listen(const QVariant &arguments = {}, QObject *parent = nullptr);

private:
    QPointer<BinaryMessenger> _messenger;
    Side _side;
    QString _name;
    std::shared_ptr<detail::EventSinkState> _sink;
    QPointer<EventSubscription> _listener;
};

} // namespace orvex::engine
