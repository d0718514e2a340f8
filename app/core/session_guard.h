#pragma once

#include "app/app_export.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>

namespace orvex {

class ApiConnection;

// A snapshot of the signed-in account that long and streamed calls carry, so that an answer
// fetched for one account never reaches the screens of another.
class ORVEX_APP_EXPORT OrvexSessionGuard {
public:
    explicit OrvexSessionGuard(ApiConnection &connection);

    // No session reset or newly loaded user record since (the session epoch), the same origin,
    // the same user id and the same cookies. An edit of the held user map (new profile names)
    // keeps the account, so it keeps the guard current.
    bool current() const;
    // Throws ApiFailure "Research account changed. Reopen the session." (401) when not current.
    void ensureCurrent() const;
    // Takes the jar as it is now, after the guarded call's own answer rotated a cookie.
    void acceptCookies();

    const QString &message() const;

private:
    QPointer<ApiConnection> _connection;
    quint64 _epoch;
    QString _origin;
    boost::json::value _userId;
    QMap<QString, QString> _cookies;
};

} // namespace orvex
