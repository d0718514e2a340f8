#pragma once

#include <QByteArray>
#include <QString>

namespace orvex::host {

// Numbered as the store's error messages have always numbered them ("Keychain error 5").
enum class SecretStoreError {
    none = 0,
    notFound = 1,
    couldNotDelete = 2,
    deniedByUser = 3,
    accessDenied = 4,
    noService = 5,
    other = 7,
};

struct SecretStoreOutcome {
    SecretStoreError error = SecretStoreError::none;
    QByteArray data;
};

// The items of one service in the system's secret store, one per account. Calls block.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    virtual SecretStoreOutcome read(const QString &account) = 0;
    // Replaces what the account had.
    virtual SecretStoreOutcome write(const QString &account, const QByteArray &data) = 0;
    // Removes every item of the account; notFound when it had none.
    virtual SecretStoreOutcome remove(const QString &account) = 0;
};

// The store's library is opened where its calls run, so that its cryptography loads there: the
// store of `service` on the session bus, owned by the caller.
using CreateSecretStore = SecretStore *(*)(const QString &service);
inline constexpr const char *kCreateSecretStoreSymbol = "orvex_create_secret_store";

} // namespace orvex::host
