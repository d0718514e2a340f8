/*
 * Keeps session records in the host's secret store by sending read, write and delete calls over a
 * method channel. Records travel as serialized JSON text under their account name. Failures of the
 * channel calls do not reach the caller: a read gives nothing, while a write or removal simply
 * completes.
 */
#include "app/core/session_store.h"

#include "app/core/json_read.h"
#include "engine/engine.h"
#include "engine/method_channel.h"

namespace orvex {

namespace {

// The channel, method and argument names are the contract with the host's handler; changing one
// here alone breaks the calls.
const QString kChannel = QStringLiteral("orvextolvin/session_store");
const QString kAccount = QStringLiteral("account");
const QString kValue = QStringLiteral("value");
const QString kRead = QStringLiteral("read");
const QString kWrite = QStringLiteral("write");
const QString kDelete = QStringLiteral("delete");

} // namespace

KeychainSessionStore::KeychainSessionStore(engine::BinaryMessenger &messenger)
    : _channel(std::make_unique<engine::MethodChannel>(
        messenger, engine::BinaryMessenger::Side::App, kChannel))
{
}

// Defined here because the header only forward-declares the channel type, and destroying the
// owning pointer needs the complete one.
KeychainSessionStore::~KeychainSessionStore() = default;

QCoro::Task<std::optional<boost::json::object>> KeychainSessionStore::read(QString account)
{
    QVariant stored;
    try {
        const QVariantMap arguments {{kAccount, account}};
        stored = co_await _channel->invokeMethod(kRead, arguments);
    } catch (...) {
        // A missing host or a secret-store error reads as nothing stored.
        co_return std::nullopt;
    }
    // Also covers a null reply, which is not a string.
    if (stored.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const std::optional<json::Value> record = json::parse(stored.toString().toStdString());
    if (!record || !record->is_object())
        co_return std::nullopt;
    co_return record->as_object();
}

QCoro::Task<> KeychainSessionStore::write(QString account, boost::json::object record)
{
    const QString value = QString::fromStdString(boost::json::serialize(record));
    // Completion does not prove that the record was stored; a later read may still return nothing
    // or an earlier record.
    try {
        const QVariantMap arguments {{kAccount, account}, {kValue, value}};
        co_await _channel->invokeMethod(kWrite, arguments);
    } catch (...) {
    }
}

QCoro::Task<> KeychainSessionStore::remove(QString account)
{
    try {
        const QVariantMap arguments {{kAccount, account}};
        co_await _channel->invokeMethod(kDelete, arguments);
    } catch (...) {
    }
}

std::shared_ptr<SessionStore> createSessionStore(engine::Engine &engine)
{
    return std::make_shared<KeychainSessionStore>(engine.messenger());
}

} // namespace orvex
