#pragma once

#include "app/app_export.h"
#include "app/core/api_failure.h"
#include "app/core/cookie_jar.h"
#include "base/clock.h"

#include <QDateTime>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <boost/json.hpp>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvex {

// Query parameters in the caller's order.
using QueryItems = QList<QPair<QString, QString>>;

// What every call of one client shares on the wire: the origin and the HTTP client, the cookie
// jar, the signed-in account with its session epoch, the upgrade latch and the outage mark. The
// client owns it; exchanges, streams and session guards take it instead of the whole client.
class ORVEX_APP_EXPORT ApiConnection : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kConnectTimeout {30 * 1000};

    ApiConnection(QUrl origin, Clock &clock, QString clientVersion);
    ~ApiConnection() override;

    const QUrl &origin() const { return _origin; }
    QString originText() const { return _origin.toString(); }
    bool isLocal() const;
    Clock &clock() const { return _clock; }
    const QString &clientVersion() const { return _clientVersion; }

    // Throws ApiFailure once the connection is closed.
    QNetworkAccessManager &network() const;
    // Cuts off every call in flight; the connection is done.
    void close();

    // A request to the origin with the path and query: identity, "accept", the jar's cookies,
    // no redirects followed and no cookies kept by the HTTP library.
    QNetworkRequest prepareRequest(const QString &path, const QueryItems &query) const;
    void identifyClient(QNetworkRequest &request) const;

    CookieJar &cookieJar() { return _cookieJar; }
    const CookieJar &cookieJar() const { return _cookieJar; }
    // Takes the answer's Set-Cookie headers into the jar unless the account changed since `epoch`;
    // cookiesChanged() follows when the jar changed.
    void absorbCookies(const QNetworkReply &reply, quint64 epoch);

    // Counts account changes; answers of a request sent under an earlier epoch neither change
    // the cookies nor end the session.
    quint64 sessionEpoch() const { return _sessionEpoch; }
    void nextEpoch() { ++_sessionEpoch; }
    const std::shared_ptr<const boost::json::object> &user() const { return _user; }
    void setUser(std::shared_ptr<const boost::json::object> user) { _user = std::move(user); }
    // After a 401: sessionRefused() unless another account has signed in since `epoch`.
    void refuseSession(quint64 epoch);

    const std::optional<QString> &requiredClientVersion() const { return _requiredClientVersion; }
    // Throws UpgradeRequired once the server has demanded a newer client.
    void ensureNoUpgradeRequired() const;
    // Sets the upgrade latch when the answer demands it; true then.
    bool latchUpgrade(int status, const boost::json::object &payload);

    const std::optional<QDateTime> &servingSavedSince() const { return _servingSavedSince; }
    void markOnline();
    void markServingSaved(const QDateTime &storedAt);

    // The failure of a call the HTTP client could not complete (no HTTP answer).
    ApiFailure transportFailure(const QNetworkReply &reply) const;
    ApiFailure timeoutFailure() const;
    // The failure of a call whose connection or client is gone.
    static ApiFailure closedFailure();

Q_SIGNALS:
    // The upgrade latch or the outage mark changed.
    void changed();
    void cookiesChanged();
    void sessionRefused();

private:
    QUrl _origin;
    Clock &_clock;
    QString _clientVersion;
    std::unique_ptr<QNetworkAccessManager> _network;
    CookieJar _cookieJar;
    quint64 _sessionEpoch = 0;
    std::shared_ptr<const boost::json::object> _user;
    std::optional<QString> _requiredClientVersion;
    std::optional<QDateTime> _servingSavedSince;
};

} // namespace orvex
