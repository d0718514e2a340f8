#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex::engine {
class BinaryMessenger;
class Engine;
class MethodChannel;
} // namespace orvex::engine

namespace orvex {

// Where the session persists across launches: one JSON record per backend account.
class ORVEX_APP_EXPORT SessionStore {
public:
    virtual ~SessionStore() = default;
    // The stored record, or nothing (also when the store fails or holds something unreadable).
    virtual QCoro::Task<std::optional<boost::json::object>> read(QString account) = 0;
    virtual QCoro::Task<> write(QString account, boost::json::object record) = 0;
    virtual QCoro::Task<> remove(QString account) = 0;
};

// The store kept by the host's secret store over the channel "orvextolvin/session_store".
class ORVEX_APP_EXPORT KeychainSessionStore : public SessionStore {
public:
    explicit KeychainSessionStore(engine::BinaryMessenger &messenger);
    ~KeychainSessionStore() override;

    QCoro::Task<std::optional<boost::json::object>> read(QString account) override;
    QCoro::Task<> write(QString account, boost::json::object record) override;
    QCoro::Task<> remove(QString account) override;

private:
    std::unique_ptr<engine::MethodChannel> _channel;
};

ORVEX_APP_EXPORT std::shared_ptr<SessionStore> createSessionStore(engine::Engine &engine);

} // namespace orvex
