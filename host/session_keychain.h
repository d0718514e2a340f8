#pragma once

#include "engine/method_channel.h"
#include "host/serial_work.h"

#include <QObject>

namespace orvex::host {

// Keeps the UI program's session in the system's secret store (the Secret Service, through
// `SecretServiceClient`), one item per account under one service, and serves it on
// "orvextolvin/session_store". Items are handled one at a time in the order the calls came.
// The value is opaque here and never leaves except as the answer to "read". The jobs run on a
// thread of their own, so the window paints and builds its content meanwhile.
class SessionKeychain : public QObject {
    Q_OBJECT
public:
    static const QString kService;

    explicit SessionKeychain(engine::BinaryMessenger &messenger, QObject *parent = nullptr);

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    QCoro::Task<QVariant> runInTurn(QString method, QString account, std::optional<QString> value);
    QCoro::Task<QVariant> read(QString account);
    QCoro::Task<QVariant> write(QString account, QString value);
    QCoro::Task<QVariant> remove(QString account);

    engine::MethodChannel _channel;
    SerialWork _queue;
};

} // namespace orvex::host
