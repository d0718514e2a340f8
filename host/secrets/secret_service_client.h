#pragma once

#include "host/secrets/secret_store.h"

#include <QDBusConnection>

namespace orvex::host {

// The items of one service in the user's Secret Service ("org.freedesktop.secrets"), one per
// account, laid out as earlier versions stored them so that their items still read: schema
// "org.qt.keychain", attributes "server" (the service), "user" (the account) and "type"
// "base64", labelled with the service, the value base64 text in the default collection. Each
// transfer is encrypted under a key agreed for it, unless the service offers only plain ones.
// Calls block: run them on a thread of their own. A locked collection asks the user through the
// service's prompt.
class SecretServiceClient final : public SecretStore {
public:
    SecretServiceClient(QDBusConnection bus, QString service);

    SecretStoreOutcome read(const QString &account) override;
    SecretStoreOutcome write(const QString &account, const QByteArray &data) override;
    SecretStoreOutcome remove(const QString &account) override;

private:
    QDBusConnection _bus;
    QString _service;
};

} // namespace orvex::host
