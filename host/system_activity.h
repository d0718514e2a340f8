#pragma once

#include "engine/method_channel.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

namespace orvex::host {

// Keeps the machine awake while the UI program finishes an answer: "begin" and "end" on
// "orvextolvin/system_activity" hold and release one inhibition of the freedesktop screen saver
// service. Without that service the calls still answer null and nothing is held.
class SystemActivity : public QObject {
    Q_OBJECT
public:
    static const QString kReason;

    // The bus is reached only when the first hold begins.
    using Bus = std::function<QDBusConnection()>;
    SystemActivity(engine::BinaryMessenger &messenger, Bus bus, QObject *parent = nullptr);
    ~SystemActivity() override;

    bool isHeld() const { return _held; }
    void begin();
    void end();

private:
    void release(uint cookie);

    engine::MethodChannel _channel;
    Bus _bus;
    bool _held = false;
    // Counts holds, so that a cookie granted after its hold ended is released at once.
    quint64 _generation = 0;
    std::optional<uint> _cookie;
};

} // namespace orvex::host
