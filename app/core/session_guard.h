#pragma once

#include "app/app_export.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>

#include <memory>

namespace orvex {

class OrvexApi;

// A snapshot of the signed-in account that long and streamed calls carry, so that an answer
// fetched for one account never reaches the screens of another.
class ORVEX_APP_EXPORT OrvexSessionGuard {
public:
    explicit OrvexSessionGuard(OrvexApi &api);

    // No session reset or new user record since, the same origin, the very same user record,
    // the same user id and the same cookies.
    bool current() const;
    // Throws ApiFailure "Research account changed. Reopen the session." (401) when not current.
    void ensureCurrent() const;
    // Takes the jar as it is now, after the guarded call's own answer rotated a cookie.
    void acceptCookies();

    const QString &message() const;

private:
    QPointer<OrvexApi> _api;
    quint64 _epoch;
    QString _origin;
    std::shared_ptr<const boost::json::object> _user;
    boost::json::value _userId;
    QMap<QString, QString> _cookies;
};

} // namespace orvex
