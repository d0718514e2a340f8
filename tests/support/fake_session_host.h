/*
 * Stands in for the host's session store, so that code on a test engine can read, write and delete
 * records without a real keychain. Requests arrive over the method channel, and tests steer or
 * inspect the fake through its public fields.
 */
#pragma once

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <QHash>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace orvex::test {

// The host's side of "orvextolvin/session_store" on a test engine: keeps records in memory,
// logs each call as "<method> <account>", and answers "keychain" errors while `failing`.
class FakeSessionHost {
public:
    explicit FakeSessionHost(engine::Engine &engine)
        : _channel(engine.messenger(), engine::BinaryMessenger::Side::Host,
            QStringLiteral("orvextolvin/session_store"))
    {
        _channel.setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            const QVariantMap arguments = call.arguments.toMap();
            const QString account = arguments.value(QStringLiteral("account")).toString();
            // Logged before the failure check, so refused calls are listed too.
            calls << call.method + QLatin1Char(' ') + account;
            if (failing)
                throw engine::PlatformException(
                    QStringLiteral("keychain"), QStringLiteral("Keychain error -25300"));
            // An unknown account answers with a null variant, which keeps it distinct from a
            // stored empty text.
            if (call.method == QLatin1String("read"))
                co_return records.contains(account) ? QVariant(records.value(account)) : QVariant();
            if (call.method == QLatin1String("write"))
                records.insert(account, arguments.value(QStringLiteral("value")).toString());
            else if (call.method == QLatin1String("delete"))
                records.remove(account);
            co_return QVariant();
        });
    }

    QHash<QString, QString> records;
    QStringList calls;
    bool failing = false;

private:
    // Declared last, so it is destroyed first, while the fields its handler uses still exist.
    engine::MethodChannel _channel;
};

} // namespace orvex::test
