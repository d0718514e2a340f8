#pragma once

#include "engine/binary_messenger.h"
#include "host/runtime_bridges.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvex::host {

// Answers `channels` from the start with stand-ins that hold every call, in order, until the
// bridges' library is open; the first call opens it once `mayLoad` allows (the host waits for its
// first frame), and the held calls then reach the bridges as they came. The bridges sit on a
// messenger of their own, joined to the engine's on those channels both ways, so that no call
// overtakes a held one. When the library cannot open, calls are answered as not implemented.
class DeferredBridges : public QObject {
    Q_OBJECT
public:
    struct Library {
        QString path;
        const char *symbol;
        QStringList channels;
    };

    DeferredBridges(engine::BinaryMessenger &messenger, Library library,
        std::function<bool()> mayLoad, QObject *parent = nullptr);
    ~DeferredBridges() override;

    bool isLoaded() const { return _bridges != nullptr; }
    // Opens the library now if calls are waiting for it.
    void loadIfWaiting();
    void shutdown();

private:
    struct HeldCall {
        QString channel;
        QByteArray message;
        engine::BinaryMessenger::Reply reply;
    };

    void receive(HeldCall call);
    void load();

    QPointer<engine::BinaryMessenger> _messenger;
    engine::BinaryMessenger _bridgeSide;
    Library _library;
    std::function<bool()> _mayLoad;
    QList<HeldCall> _held;
    bool _tried = false;
    // Goes before the messenger it sits on.
    std::unique_ptr<RuntimeBridges> _bridges;
};

} // namespace orvex::host
