#pragma once

#include "app/app_export.h"
#include "app/core/cache_policy.h"
#include "app/core/client_flags.h"
#include "app/core/clock.h"
#include "app/core/cookie_jar.h"
#include "app/core/json_response.h"
#include "app/core/json_response_cache.h"
#include "app/core/shared_result.h"

#include <QDateTime>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvex {

class ApiFailure;
class OrvexSessionGuard;
class SessionStore;

// Query parameters in the caller's order.
using QueryItems = QList<QPair<QString, QString>>;

struct RequestOptions {
    QueryItems query;
    std::optional<boost::json::value> body;
    // Limit for the answer headers, and again for the body; 120 s when none.
    std::optional<Millis> timeout;
    // For the response cache; the sender ignores it.
    bool background = false;
    // A 302 that left session cookies in the jar counts as success.
    bool allowLoginRedirect = false;
    // No token is fetched (a held one is still sent) and a CSRF rejection is not retried.
    bool skipCsrf = false;
    bool retried = false;
    // The call fails as soon as this returns false.
    std::function<bool()> sessionCurrent;
    std::shared_ptr<OrvexSessionGuard> compassGuard;
    // The ETag to revalidate with (the response cache's loader only).
    std::optional<QString> ifNoneMatch;
};

struct ApiOptions {
    // The build-time origin when none.
    std::optional<QString> origin;
    std::shared_ptr<SessionStore> sessionStore;
    // The system clock when none.
    Clock *clock = nullptr;
    // Where cached answers outlive the program; memory only when none.
    std::shared_ptr<ResponseStore> responseStore;
};

// The one client of the backend in a UI engine: origin and identity, the request core with its
// failures and CSRF handling, the cookie session and its persistence, sign-in, gates and flags.
class ORVEX_APP_EXPORT OrvexApi : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDefaultTimeout {120 * 1000};
    static constexpr Millis kConnectTimeout {30 * 1000};
    static constexpr Millis kCsrfMaxAge {50 * 60 * 1000};

    // Throws ApiFailure when the origin is not a plain HTTP origin.
    explicit OrvexApi(ApiOptions options = {}, QObject *parent = nullptr);
    ~OrvexApi() override;

    // A client for an extra window from the main window's exported session.
    static std::unique_ptr<OrvexApi> fromSession(
        const boost::json::object &session, Clock *clock = nullptr);

    bool authenticated() const { return _user != nullptr; }
    bool hasSession() const { return _user && !_cookieJar.isEmpty(); }
    bool isLocal() const;
    std::shared_ptr<const boost::json::object> user() const { return _user; }
    qint64 unreadNewsCount() const { return _unreadNewsCount; }
    void setUnreadNewsCount(qint64 count);
    const QUrl &origin() const { return _origin; }
    QString originText() const { return _origin.toString(); }
    const std::optional<QString> &requiredClientVersion() const { return _requiredClientVersion; }
    const std::optional<QDateTime> &servingSavedSince() const { return _servingSavedSince; }
    const QString &clientVersion() const { return _clientVersion; }
    const CookieJar &cookieJar() const { return _cookieJar; }
    const ClientFlagSet &flags() const { return _flags; }
    Clock &clock() const { return _clock; }
    JsonResponseCache &responseCache() const { return *_responseCache; }

    // Empties the response memory and cuts off every call in flight; the client is done.
    void close();

    // Gates.
    bool flag(const QString &key) const { return _flags.value(key); }
    bool canUsePanels() const;
    bool canUseThesis() const;
    bool canUseVaun() const;
    bool canUseCompass() const;
    bool canUseChecklists() const;
    bool canUseOrvexResearch() const;
    bool canUseOrvexWall() const;
    bool canUseRightRail() const;
    bool canUseTranscriptResearch() const;
    bool isAdmin() const;

    // The request core.
    QCoro::Task<boost::json::object> requestJson(QString method, QString path,
        std::optional<boost::json::value> body = std::nullopt, QueryItems query = {},
        std::optional<Millis> timeout = std::nullopt);
    QCoro::Task<boost::json::object> compassJson(
        QString method, QString path, std::optional<boost::json::value> body = std::nullopt);
    QCoro::Task<boost::json::object> request(
        QString method, QString path, RequestOptions options = {});
    // The same answer without a copy of its own: cached answers are handed out shared.
    QCoro::Task<JsonAnswer> requestShared(
        QString method, QString path, RequestOptions options = {});
    QCoro::Task<JsonResponse> sendRequest(QString method, QString path, RequestOptions options);

    // Pieces the guarded and streaming calls share with the core.
    // Throws UpgradeRequired once the server has demanded a newer client.
    void ensureNoUpgradeRequired() const;
    // A request to the origin with the path and query: identity, "accept", the jar's cookies,
    // no redirects followed and no cookies kept by the HTTP library.
    QNetworkRequest prepareRequest(const QString &path, const QueryItems &query) const;
    void identifyClient(QNetworkRequest &request) const;
    QNetworkAccessManager &network() const;
    // Counts account changes; answers of a request sent under an earlier epoch neither change
    // the cookies nor end the session.
    quint64 sessionEpoch() const { return _sessionEpoch; }
    void absorbCookies(const QNetworkReply &reply, quint64 epoch);
    // Sets the upgrade latch when the answer demands it; true then.
    bool latchUpgrade(int status, const boost::json::object &payload);
    // The failure of a call the HTTP client could not complete (no HTTP answer).
    ApiFailure transportFailure(const QNetworkReply &reply) const;
    ApiFailure timeoutFailure() const;
    void markOnline();
    void markServingSaved(const QDateTime &storedAt);

    QCoro::Task<QString> csrfToken();
    QCoro::Task<QString> compassCsrf(std::shared_ptr<OrvexSessionGuard> guard);
    void dropCsrfToken();
    // The token held now, if any.
    const std::optional<QString> &csrfTokenHeld() const { return _csrf; }
    static bool isCsrfRejection(int status, const boost::json::object &payload);

    // The session.
    QCoro::Task<bool> restoreSession();
    boost::json::object exportSession() const;
    std::shared_ptr<OrvexSessionGuard> captureSessionGuard();
    QString account() const;
    bool ownsStoredSession() const { return _ownsStoredSession; }
    SharedResult<> persistSession();
    // Completes when every store operation queued so far has run.
    SharedResult<> storeQueue() const { return _storeQueue; }
    SharedResult<> forgetSession();
    void clearSession();
    // GET "/api/v1/auth/me" with the navigation flags.
    QCoro::Task<boost::json::object> signedInUser();
    // Loads the user after a sign-in, holds it, owns and persists the session.
    QCoro::Task<boost::json::object> completeSignIn();
    // Swaps the held user map for an edited copy of the same account (new names) and notifies;
    // the session epoch stays, so calls guarded for this account go on.
    void replaceUser(boost::json::object user);

    // Sign-in and sign-out.
    QCoro::Task<boost::json::object> signInWithGoogle();
    QCoro::Task<boost::json::object> signIn();
    QCoro::Task<> signOut();

    QCoro::Task<bool> refreshClientFlags();

    // Forgets the cached answers of one symbol's stock, fund and company paths.
    void invalidateStockCache(const QString &symbol);
    // The panels state, revalidated with `etag` outside the response cache.
    QCoro::Task<JsonResponse> getJsonIfChanged(std::optional<QString> etag);

Q_SIGNALS:
    void changed();

private:
    using StoreAction = std::function<QCoro::Task<>(SessionStore &store, QPointer<OrvexApi> api)>;

    bool navFlag(const char *key) const;
    void holdUser(boost::json::object user);
    boost::json::object storedRecord() const;
    std::optional<CookieJar> savedCookies(const boost::json::object &record) const;
    SharedResult<> withStore(StoreAction action);
    QCoro::Task<QString> mintCsrfToken();
    QString heldCsrfToken() const;
    ApiFailure accountChanged(const RequestOptions &options) const;
    QCoro::Task<JsonAnswer> cachedGet(QString path, RequestOptions options, CachePolicy policy);
    QCoro::Task<boost::json::object> sendUncached(
        QString method, QString path, RequestOptions options);
    void invalidateAfterWrite(const QString &path, const std::optional<boost::json::value> &body);

    QUrl _origin;
    std::unique_ptr<QNetworkAccessManager> _network;
    Clock &_clock;
    std::shared_ptr<SessionStore> _sessionStore;
    std::unique_ptr<JsonResponseCache> _responseCache;
    CookieJar _cookieJar;
    bool _ownsStoredSession = false;
    SharedResult<> _storeQueue;
    quint64 _sessionEpoch = 0;
    std::shared_ptr<const boost::json::object> _user;
    std::optional<QString> _csrf;
    std::optional<QDateTime> _csrfIssuedAt;
    std::optional<SharedResult<QString>> _csrfMint;
    qint64 _unreadNewsCount = 0;
    ClientFlagSet _flags;
    QString _clientVersion;
    std::optional<QString> _requiredClientVersion;
    std::optional<QDateTime> _servingSavedSince;
};

} // namespace orvex
