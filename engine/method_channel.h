#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/standard_method_codec.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace orvex::engine {

// A named method channel on one side of an engine's messenger. Calls go to the other side;
// the handler answers calls that arrive from it. Handlers are coroutines: they return the value,
// throw PlatformException for an error answer and MethodNotImplemented for an unknown method.
class ORVEX_ENGINE_EXPORT MethodChannel {
public:
    using Handler = std::function<QCoro::Task<QVariant>(MethodCall call)>;
    using Side = BinaryMessenger::Side;

    MethodChannel(BinaryMessenger &messenger, Side side, QString name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return _name; }

    void setMethodCallHandler(Handler handler);

    // The other side's value; throws PlatformException or MethodNotImplemented. A value the
    // codec cannot carry throws CodecError before anything is sent.
    QCoro::Task<QVariant> invokeMethod(const QString &method, const QVariant &arguments = {});

    // The other side's answer as it came, for callers that relay it unchanged.
    QCoro::Task<MethodResult> invoke(const QString &method, const QVariant &arguments = {});

private:
    QPointer<BinaryMessenger> _messenger;
    Side _side;
    QString _name;
};

} // namespace orvex::engine
