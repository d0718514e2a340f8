#pragma once

#include "app/app_export.h"
#include "app/core/api_connection.h"
#include "app/core/cache_paths.h"
#include "app/core/cache_policy.h"
#include "app/core/client_flags.h"
#include "app/core/cookie_jar.h"
#include "app/core/http_method.h"
#include "app/core/json_response.h"
#include "app/core/json_response_cache.h"
#include "app/core/shared_result.h"
#include "base/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class ApiFailure;
class OrvexSessionGuard;
class SessionStore;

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
    // Sent as "Idempotency-Key", so that a repeat of a request that may start paid work is
    // recognised by the server.
    std::optional<QString> idempotencyKey;
    // The text of the last answer (empty when none): an answer with the same text is not read and
    // comes back as not modified, as a 304 would; a new one keeps its text in JsonResponse::body.
    std::optional<QByteArray> unlessBody;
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
// Its code is split by concern: orvex_api.cpp (construction and gates), orvex_api_requests.cpp,
// orvex_api_csrf.cpp and orvex_api_session.cpp; the wire state lives in its ApiConnection.
class ORVEX_APP_EXPORT OrvexApi : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDefaultTimeout {120 * 1000};
    static constexpr Millis kCsrfMaxAge {50 * 60 * 1000};

    // Throws ApiFailure when the origin is not a plain HTTP origin.
    explicit OrvexApi(ApiOptions options = {}, QObject *parent = nullptr);
    ~OrvexApi() override;

    // A client for an extra window from the main window's exported session.
    static std::unique_ptr<OrvexApi> fromSession(
        const boost::json::object &session, Clock *clock = nullptr);

    // What the exchanges, streams and session guards of this client share.
    ApiConnection &connection() const { return *_connection; }

    bool authenticated() const { return user() != nullptr; }
    bool hasSession() const { return user() && !cookieJar().isEmpty(); }
    bool isLocal() const { return _connection->isLocal(); }
    std::shared_ptr<const boost::json::object> user() const { return _connection->user(); }
    qint64 unreadNewsCount() const { return _unreadNewsCount; }
    void setUnreadNewsCount(qint64 count);
    const QUrl &origin() const { return _connection->origin(); }
    QString originText() const { return _connection->originText(); }
    const std::optional<QString> &requiredClientVersion() const
    {
        return _connection->requiredClientVersion();
    }
    const std::optional<QDateTime> &servingSavedSince() const
    {
        return _connection->servingSavedSince();
    }
    const QString &clientVersion() const { return _connection->clientVersion(); }
    const CookieJar &cookieJar() const { return _connection->cookieJar(); }
    // Counts account changes (see ApiConnection::sessionEpoch).
    quint64 sessionEpoch() const { return _connection->sessionEpoch(); }
    const ClientFlagSet &flags() const { return _flags; }
    Clock &clock() const { return _connection->clock(); }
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

    // The request core. GET answers of the paths the cache policy names come from the response
    // cache; a write forgets the cached answers it makes stale.
    QCoro::Task<boost::json::object> request(
        HttpMethod method, QString path, RequestOptions options = {});
    QCoro::Task<boost::json::object> get(QString path, RequestOptions options = {});
    QCoro::Task<boost::json::object> post(QString path, RequestOptions options = {});
    QCoro::Task<boost::json::object> put(QString path, RequestOptions options = {});
    QCoro::Task<boost::json::object> patch(QString path, RequestOptions options = {});
    QCoro::Task<boost::json::object> deleteResource(QString path, RequestOptions options = {});
    // The same answer without a copy of its own: cached answers are handed out shared.
    QCoro::Task<JsonAnswer> requestShared(
        HttpMethod method, QString path, RequestOptions options = {});
    // One exchange past the response cache, repeated once with a fresh token after a CSRF
    // rejection.
    QCoro::Task<JsonResponse> sendRequest(HttpMethod method, QString path, RequestOptions options);
    // A panel write belongs to the account that started it.
    QCoro::Task<boost::json::object> requestJson(HttpMethod method, QString path,
        std::optional<boost::json::value> body = std::nullopt, QueryItems query = {},
        std::optional<Millis> timeout = std::nullopt);
    // A call of the research assistant, guarded for the account that started it.
    QCoro::Task<boost::json::object> compassJson(
        HttpMethod method, QString path, std::optional<boost::json::value> body = std::nullopt);

    // The same calls for a caller that holds the method as text ("GET"); any other text throws
    // std::invalid_argument.
    QCoro::Task<boost::json::object> request(
        QString method, QString path, RequestOptions options = {});
    QCoro::Task<JsonAnswer> requestShared(
        QString method, QString path, RequestOptions options = {});
    QCoro::Task<JsonResponse> sendRequest(QString method, QString path, RequestOptions options);
    QCoro::Task<boost::json::object> requestJson(QString method, QString path,
        std::optional<boost::json::value> body = std::nullopt, QueryItems query = {},
        std::optional<Millis> timeout = std::nullopt);

    QCoro::Task<QString> csrfToken();
    QCoro::Task<QString> compassCsrf(std::shared_ptr<OrvexSessionGuard> guard);
    void dropCsrfToken();
    // The token held now, if any.
    const std::optional<QString> &csrfTokenHeld() const { return _csrf; }
    static bool isCsrfRejection(int status, const boost::json::object &payload);

    // The session.
    QCoro::Task<bool> restoreSession();
    // Starts reading the stored session now, so that the next restore finds it read; a store
    // write or removal queued meanwhile makes the restore read again.
    void readStoredSessionAhead();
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
    // After a refused session: forgets the stored one if this client owns it, then signs out.
    void endRefusedSession();
    boost::json::object storedRecord() const;
    std::optional<CookieJar> savedCookies(const boost::json::object &record) const;
    SharedResult<> withStore(StoreAction action);
    QCoro::Task<QString> mintCsrfToken();
    QString heldCsrfToken() const;
    // A token younger than kCsrfMaxAge is held.
    bool holdsFreshCsrfToken() const;
    void keepCsrfToken(QString token, QDateTime issuedAt);
    ApiFailure accountChanged(const RequestOptions &options) const;
    // The response cache's policy for the call; none for writes and uncached paths.
    std::optional<CachePolicy> cachePolicyFor(HttpMethod method, const QString &path);
    // The response cache's key for a GET of `path`, with the cache scoped to the user first.
    QString cacheKeyInScope(const QString &path, const RequestOptions &options);
    // A cached GET's answer when memory holds it fresh: taken without a load or a coroutine of
    // its own. None when the call must go through cachedGet.
    JsonAnswer freshCachedAnswer(const QString &path, const RequestOptions &options);
    QCoro::Task<JsonAnswer> cachedGet(QString path, RequestOptions options, CachePolicy policy);
    QCoro::Task<boost::json::object> sendUncached(
        HttpMethod method, QString path, RequestOptions options);
    void invalidateAfterWrite(const QString &path, const std::optional<boost::json::value> &body);

    std::unique_ptr<ApiConnection> _connection;
    std::shared_ptr<SessionStore> _sessionStore;
    std::unique_ptr<JsonResponseCache> _responseCache;
    CachePaths _cachePaths;
    bool _ownsStoredSession = false;
    SharedResult<> _storeQueue;
    std::optional<SharedResult<std::optional<boost::json::object>>> _storedAhead;
    std::optional<QString> _csrf;
    std::optional<QDateTime> _csrfIssuedAt;
    std::optional<SharedResult<QString>> _csrfMint;
    qint64 _unreadNewsCount = 0;
    ClientFlagSet _flags;
};

} // namespace orvex
