#include "app/core/orvex_api.h"

#include "app/core/api_failure.h"
#include "app/core/backend_origin.h"
#include "app/core/backend_outage.h"
#include "app/core/build_info.h"
#include "app/core/desktop_sign_in.h"
#include "app/core/http_exchange.h"
#include "app/core/image_disk_cache.h"
#include "app/core/json_read.h"
#include "app/core/session_guard.h"
#include "app/core/session_store.h"
#include "app/core/set_cookie.h"
#include "app/core/streaming_call.h"
#include "app/core/task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace orvex {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kMePath = QStringLiteral("/api/v1/auth/me");

boost::json::object payloadOf(const boost::json::value &value)
{
    if (value.is_object())
        return value.as_object();
    if (value.is_array())
        return boost::json::object {{"data", value}};
    return boost::json::object {{"value", value}};
}

std::optional<QString> textMember(const boost::json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->as_string());
}

qint64 unreadCountOf(const boost::json::object &user)
{
    return json::integer(user, "unread_news_count").value_or(0);
}

} // namespace

OrvexApi::OrvexApi(ApiOptions options, QObject *parent)
    : QObject(parent),
      _network(std::make_unique<QNetworkAccessManager>()),
      _clock(options.clock ? *options.clock : Clock::system()),
      _sessionStore(std::move(options.sessionStore)),
      _responseCache(std::make_unique<JsonResponseCache>(
          _clock, std::move(options.responseStore), isBackendOutage)),
      _clientVersion(BuildInfo::current().clientVersion())
{
    _storeQueue.setDone();
    _origin = checkedOrigin(options.origin.value_or(QStringLiteral(ORVEXTOLVIN_API)));
    _network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

OrvexApi::~OrvexApi()
{
    // Calls in flight fail now, while the state they unwind through still exists.
    close();
}

std::unique_ptr<OrvexApi> OrvexApi::fromSession(const boost::json::object &session, Clock *clock)
{
    auto api = std::make_unique<OrvexApi>(
        ApiOptions {textMember(session, "origin").value_or(QString()), nullptr, clock});
    if (const auto *cookies = session.if_contains("cookies"); cookies && cookies->is_array())
        api->_cookieJar = CookieJar::fromList(cookies->get_array());
    if (const auto *user = session.if_contains("user"); user && user->is_object()) {
        api->_user = std::make_shared<const boost::json::object>(user->as_object());
        if (const auto *flags = session.if_contains("feature_flags"))
            api->_flags.adopt(*flags);
    }
    return api;
}

bool OrvexApi::isLocal() const
{
    return isLocalOrigin(_origin);
}

void OrvexApi::setUnreadNewsCount(qint64 count)
{
    if (_unreadNewsCount == count)
        return;
    _unreadNewsCount = count;
    emit changed();
}

void OrvexApi::close()
{
    _responseCache->clear();
    _network.reset();
}

QNetworkAccessManager &OrvexApi::network() const
{
    if (!_network)
        throw ApiFailure(QStringLiteral("The connection to the Go API was closed."));
    return *_network;
}

// ---- gates ----

bool OrvexApi::navFlag(const char *key) const
{
    if (!_user)
        return false;
    const auto *nav = json::objectAt(*_user, "nav");
    const auto *value = nav ? nav->if_contains(key) : nullptr;
    return value && value->is_bool() && value->as_bool();
}

bool OrvexApi::canUsePanels() const
{
    return navFlag("panels_enabled") && flag(QStringLiteral("feature_panels"));
}

bool OrvexApi::canUseThesis() const
{
    return flag(QStringLiteral("feature_thesis")) && canUsePanels();
}

bool OrvexApi::canUseVaun() const
{
    return flag(QStringLiteral("feature_vaun")) && canUsePanels();
}

bool OrvexApi::canUseCompass() const
{
    return navFlag("tolvin_ai_enabled") && flag(QStringLiteral("feature_ask"));
}

bool OrvexApi::canUseChecklists() const
{
    return navFlag("checklists_enabled") && flag(QStringLiteral("feature_checklists"));
}

bool OrvexApi::canUseOrvexResearch() const
{
    return navFlag("orvex_research_enabled") && flag(QStringLiteral("feature_orvex_research"));
}

bool OrvexApi::canUseOrvexWall() const
{
    return navFlag("orvexwall_enabled");
}

bool OrvexApi::canUseRightRail() const
{
    return flag(QStringLiteral("feature_right_rail")) && _user;
}

bool OrvexApi::canUseTranscriptResearch() const
{
    return _user && json::isTrue(*_user, "llm_features_enabled");
}

bool OrvexApi::isAdmin() const
{
    return _user && json::isTrue(*_user, "is_admin");
}

// ---- request core ----

QCoro::Task<boost::json::object> OrvexApi::requestJson(QString method, QString path,
    std::optional<boost::json::value> body, QueryItems query, std::optional<Millis> timeout)
{
    RequestOptions options;
    options.body = std::move(body);
    options.query = std::move(query);
    options.timeout = timeout;
    if (method == kGet || !path.startsWith(QLatin1String("/api/v1/panels/")))
        co_return co_await request(method, path, std::move(options));

    // A panel write belongs to the account that started it.
    auto guard = captureSessionGuard();
    options.sessionCurrent = [guard] { return guard->current(); };
    try {
        co_return co_await request(method, path, std::move(options));
    } catch (const SessionExpired &) {
        throw;
    } catch (const std::exception &) {
        if (!guard->current())
            throw ApiFailure(QStringLiteral("Panels account changed. Reopen the workspace."), 401);
        throw;
    }
}

QCoro::Task<boost::json::object> OrvexApi::compassJson(
    QString method, QString path, std::optional<boost::json::value> body)
{
    auto guard = captureSessionGuard();
    RequestOptions options;
    options.body = std::move(body);
    options.sessionCurrent = [guard] { return guard->current(); };
    options.compassGuard = guard;
    co_return co_await request(method, path, std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::request(
    QString method, QString path, RequestOptions options)
{
    if (method == kGet && cache_policy::forPath(path)) {
        QCoro::Task<JsonAnswer> cached
            = requestShared(std::move(method), std::move(path), std::move(options));
        const JsonAnswer answer = co_await std::move(cached);
        co_return boost::json::object(*answer); // the caller's own copy
    }
    ensureNoUpgradeRequired();
    QCoro::Task<boost::json::object> sending
        = sendUncached(std::move(method), std::move(path), std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<JsonAnswer> OrvexApi::requestShared(
    QString method, QString path, RequestOptions options)
{
    ensureNoUpgradeRequired();
    if (method == kGet) {
        if (const std::optional<CachePolicy> policy = cache_policy::forPath(path)) {
            QCoro::Task<JsonAnswer> cached
                = cachedGet(std::move(path), std::move(options), *policy);
            co_return co_await std::move(cached);
        }
    }
    QCoro::Task<boost::json::object> sending
        = sendUncached(std::move(method), std::move(path), std::move(options));
    co_return std::make_shared<const boost::json::object>(co_await std::move(sending));
}

QCoro::Task<boost::json::object> OrvexApi::sendUncached(
    QString method, QString path, RequestOptions options)
{
    options.ifNoneMatch.reset();
    const std::optional<boost::json::value> body = options.body;
    QCoro::Task<JsonResponse> sending = sendRequest(method, path, std::move(options));
    JsonResponse response = co_await std::move(sending);
    if (method != kGet)
        invalidateAfterWrite(path, body);
    co_return response.json.value_or(boost::json::object {});
}

QCoro::Task<JsonAnswer> OrvexApi::cachedGet(
    QString path, RequestOptions options, CachePolicy policy)
{
    options.ifNoneMatch.reset();
    _responseCache->setScope(cache_policy::scopeFor(_user.get()));
    const QString key = cache_policy::key(_origin, path, options.query);
    const bool background = options.background;
    const QPointer<OrvexApi> self(this);
    JsonResponseCache::Loader loader = [self, path, options](std::optional<QString> etag) {
        if (!self)
            throw ApiFailure(QStringLiteral("The connection to the Go API was closed."));
        RequestOptions revalidating = options;
        revalidating.ifNoneMatch = std::move(etag);
        return self->sendRequest(kGet, path, std::move(revalidating));
    };
    const auto onSavedCopy = [self](const QDateTime &storedAt) {
        if (self)
            self->markServingSaved(storedAt);
    };
    QCoro::Task<JsonAnswer> loading = _responseCache->getOrLoad(
        key, std::move(loader), background, policy, cache_policy::isCacheable, onSavedCopy);
    co_return co_await std::move(loading);
}

void OrvexApi::invalidateAfterWrite(
    const QString &path, const std::optional<boost::json::value> &body)
{
    const cache_policy::Invalidation obsolete
        = cache_policy::afterWrite(path, body ? &*body : nullptr);
    if (obsolete.kind == cache_policy::Invalidation::Kind::Symbol)
        invalidateStockCache(obsolete.symbol);
    else if (obsolete.kind == cache_policy::Invalidation::Kind::Everything)
        _responseCache->invalidateWhere([](const QString &) { return true; });
}

void OrvexApi::invalidateStockCache(const QString &symbol)
{
    _responseCache->invalidateWhere(cache_policy::symbolKeys(symbol));
}

QCoro::Task<JsonResponse> OrvexApi::getJsonIfChanged(std::optional<QString> etag)
{
    ensureNoUpgradeRequired();
    RequestOptions options;
    options.ifNoneMatch = std::move(etag);
    QCoro::Task<JsonResponse> sending
        = sendRequest(kGet, QStringLiteral("/api/v1/panels/state"), std::move(options));
    co_return co_await std::move(sending);
}

ApiFailure OrvexApi::accountChanged(const RequestOptions &options) const
{
    return ApiFailure(options.compassGuard
            ? QStringLiteral("Research account changed. Reopen the session.")
            : QStringLiteral("Telemetry session changed."),
        401);
}

QCoro::Task<JsonResponse> OrvexApi::sendRequest(
    QString method, QString path, RequestOptions options)
{
    const Millis timeout = options.timeout.value_or(kDefaultTimeout);
    const auto checkAccount = [&options, this] {
        if (options.sessionCurrent && !options.sessionCurrent())
            throw accountChanged(options);
    };
    QPointer<OrvexApi> self(this);
    checkAccount();
    std::optional<QString> token;
    if (method != kGet) {
        if (options.skipCsrf)
            token = _csrf;
        else if (options.compassGuard)
            token = co_await compassCsrf(options.compassGuard);
        else
            token = co_await csrfToken();
        if (!self)
            throw ApiFailure(QStringLiteral("The connection to the Go API was closed."));
    }
    checkAccount();

    QNetworkRequest request = prepareRequest(path, options.query);
    if (options.ifNoneMatch)
        request.setRawHeader("if-none-match", options.ifNoneMatch->toUtf8());
    if (token)
        request.setRawHeader("X-CSRFToken", token->toUtf8());
    QByteArray body;
    if (options.body) {
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        body = QByteArray::fromStdString(boost::json::serialize(*options.body));
    }
    QCoro::Task<HttpAnswer> exchanging = exchange(*this, std::move(request), method.toLatin1(),
        std::move(body), timeout, checkAccount, options.compassGuard.get());
    const HttpAnswer answer = co_await std::move(exchanging);
    const QByteArray &text = answer.body;
    const int status = answer.status;
    const std::optional<QByteArray> etagHeader = answer.header("etag");
    const std::optional<QString> etag
        = etagHeader ? std::optional(QString::fromUtf8(*etagHeader)) : std::nullopt;

    if (options.allowLoginRedirect && status == 302 && !_cookieJar.isEmpty())
        co_return JsonResponse {boost::json::object {}, std::nullopt, false};
    if (status == 401) {
        endSessionAfterRefusal(*this, answer.epoch);
        throw SessionExpired();
    }
    if (status == 304 && options.ifNoneMatch) {
        markOnline();
        co_return JsonResponse {std::nullopt, etag, true};
    }
    const std::optional<json::Value> parsed = json::parse(text.toStdString());
    if (!parsed)
        throw ApiFailure(
            QStringLiteral("The Go server returned an unexpected response (%1).").arg(status));
    const boost::json::object payload = payloadOf(*parsed);

    if (latchUpgrade(status, payload))
        throw UpgradeRequired();
    if (isCsrfRejection(status, payload) && token && !options.retried && !options.skipCsrf) {
        if (_csrf == token)
            dropCsrfToken();
        options.retried = true;
        options.ifNoneMatch.reset();
        boost::json::object retriedAnswer
            = co_await this->request(method, path, std::move(options));
        co_return JsonResponse {std::move(retriedAnswer), std::nullopt, false};
    }
    if (status == 403 && textMember(payload, "error") == QLatin1String("reauth_required"))
        throw AdminReauthRequired();
    if (status < 300) {
        markOnline();
        co_return JsonResponse {payload, etag, false};
    }
    if (path == QLatin1String("/auth/dev-login") && status == 404)
        throw ApiFailure(
            QStringLiteral("Instant Dev Login is disabled. Start the Go API in development mode."));
    throw ApiFailure(
        textMember(payload, "error").value_or(QStringLiteral("Request failed (%1).").arg(status)),
        status, textMember(payload, "code"));
}

void OrvexApi::ensureNoUpgradeRequired() const
{
    if (_requiredClientVersion)
        throw UpgradeRequired();
}

QNetworkRequest OrvexApi::prepareRequest(const QString &path, const QueryItems &query) const
{
    QUrl url = _origin;
    // Wrappers encode caller texts into path segments themselves; decoded mode would encode
    // their "%" a second time.
    url.setPath(path, QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QUrlQuery items;
        items.setQueryItems(query);
        url.setQuery(items);
    }
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The jar below is the only cookie store.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    identifyClient(request);
    request.setRawHeader("accept", "application/json");
    if (!_cookieJar.isEmpty())
        request.setRawHeader("Cookie", _cookieJar.header());
    return request;
}

void OrvexApi::identifyClient(QNetworkRequest &request) const
{
    request.setRawHeader("X-Client-Version", _clientVersion.toUtf8());
    request.setRawHeader("X-Client-Platform", "macos");
}

void OrvexApi::absorbCookies(const QNetworkReply &reply, quint64 epoch)
{
    if (epoch != _sessionEpoch)
        return;
    bool changed = false;
    const QDateTime now = _clock.now();
    for (const auto &[name, value] : reply.rawHeaderPairs()) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        // The HTTP library joins repeated headers with newlines.
        for (const QByteArray &line : value.split('\n')) {
            if (const auto cookie = SetCookie::parse(line, now))
                changed = _cookieJar.apply(*cookie) || changed;
        }
    }
    if (changed && _ownsStoredSession)
        persistSession();
}

bool OrvexApi::latchUpgrade(int status, const boost::json::object &payload)
{
    if (status != 426 || textMember(payload, "code") != QLatin1String("upgrade_required"))
        return false;
    const QString required = textMember(payload, "min_client_version").value_or(QString());
    if (_requiredClientVersion != required) {
        _requiredClientVersion = required;
        emit changed();
    }
    return true;
}

ApiFailure OrvexApi::transportFailure(const QNetworkReply &reply) const
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return ApiFailure(
            QStringLiteral("Cannot reach the Go API at %1. Start the local Go server and retry.")
                .arg(originText()));
    default: {
        // The library's text names the address; its query may carry a sign-in verifier.
        QString text = reply.errorString();
        const QUrl url = reply.url();
        const auto bare = QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment;
        text.replace(url.toString(), url.toString(bare));
        text.replace(QString::fromUtf8(url.toEncoded()), QString::fromUtf8(url.toEncoded(bare)));
        return ApiFailure(text);
    }
    }
}

ApiFailure OrvexApi::timeoutFailure() const
{
    return ApiFailure(QStringLiteral("The Go API took too long to respond. Try again."));
}

void OrvexApi::markOnline()
{
    if (!_servingSavedSince)
        return;
    _servingSavedSince.reset();
    emit changed();
}

void OrvexApi::markServingSaved(const QDateTime &storedAt)
{
    if (_servingSavedSince == storedAt)
        return;
    _servingSavedSince = storedAt;
    emit changed();
}

// ---- CSRF ----

QCoro::Task<QString> OrvexApi::csrfToken()
{
    if (_csrf && _csrfIssuedAt && _csrfIssuedAt->msecsTo(_clock.now()) <= kCsrfMaxAge.count())
        co_return heldCsrfToken();
    if (!_csrfMint) {
        SharedResult<QString> mint = SharedResult<QString>::fromTask(mintCsrfToken());
        if (!mint.isDone())
            _csrfMint = mint;
        co_return co_await mint;
    }
    const SharedResult<QString> pending = *_csrfMint;
    co_return co_await pending;
}

QCoro::Task<QString> OrvexApi::mintCsrfToken()
{
    QPointer<OrvexApi> self(this);
    const QDateTime requestedAt = _clock.now();
    std::optional<QString> token;
    try {
        const boost::json::object answer = co_await request(kGet, QStringLiteral("/api/v1/csrf"));
        token = json::nonEmptyText(answer.if_contains("token"));
    } catch (...) {
        if (self)
            self->_csrfMint.reset();
        throw;
    }
    if (!self)
        throw ApiFailure(QStringLiteral("The connection to the Go API was closed."));
    _csrfMint.reset();
    if (!token)
        throw ApiFailure(QStringLiteral("The Go server did not provide a CSRF token."));
    _csrf = token;
    _csrfIssuedAt = requestedAt;
    co_return *token;
}

QCoro::Task<QString> OrvexApi::compassCsrf(std::shared_ptr<OrvexSessionGuard> guard)
{
    guard->ensureCurrent();
    if (_csrf && _csrfIssuedAt && _csrfIssuedAt->msecsTo(_clock.now()) <= kCsrfMaxAge.count())
        co_return heldCsrfToken();
    RequestOptions options;
    options.sessionCurrent = [guard] { return guard->current(); };
    options.compassGuard = guard;
    const boost::json::object answer
        = co_await request(kGet, QStringLiteral("/api/v1/csrf"), std::move(options));
    guard->ensureCurrent();
    const std::optional<QString> token = json::nonEmptyText(answer.if_contains("token"));
    if (!token)
        throw ApiFailure(QStringLiteral("The Go server did not provide a CSRF token."));
    _csrf = token;
    _csrfIssuedAt = _clock.now();
    co_return *token;
}

QString OrvexApi::heldCsrfToken() const
{
    // A copy: QCoro moves from a non-const lvalue given to co_return.
    return *_csrf;
}

void OrvexApi::dropCsrfToken()
{
    _csrf.reset();
    _csrfIssuedAt.reset();
}

bool OrvexApi::isCsrfRejection(int status, const boost::json::object &payload)
{
    return (status == 400 || status == 403) && textMember(payload, "code") == QLatin1String("csrf");
}

// ---- session ----

QString OrvexApi::account() const
{
    return sessionAccountFor(_origin);
}

std::shared_ptr<OrvexSessionGuard> OrvexApi::captureSessionGuard()
{
    return std::make_shared<OrvexSessionGuard>(*this);
}

boost::json::object OrvexApi::storedRecord() const
{
    boost::json::array cookies;
    for (const auto &[name, value] : _cookieJar.cookies())
        cookies.push_back(boost::json::object {
            {"name", json::toStdString(name)}, {"value", json::toStdString(value)}});
    return boost::json::object {
        {"origin", json::toStdString(account())}, {"cookies", std::move(cookies)}};
}

boost::json::object OrvexApi::exportSession() const
{
    boost::json::object session = storedRecord();
    session["origin"] = json::toStdString(originText());
    session["user"] = _user ? boost::json::value(*_user) : boost::json::value(nullptr);
    return session;
}

SharedResult<> OrvexApi::withStore(StoreAction action)
{
    if (!_sessionStore) {
        SharedResult<> done;
        done.setDone();
        return done;
    }
    const auto queued = [](SharedResult<> previous, std::shared_ptr<SessionStore> store,
                            StoreAction action, QPointer<OrvexApi> api) -> QCoro::Task<> {
        try {
            co_await previous;
        } catch (...) {
        }
        try {
            co_await action(*store, api);
        } catch (...) {
        }
    };
    _storeQueue
        = SharedResult<>::fromTask(queued(_storeQueue, _sessionStore, std::move(action), this));
    return _storeQueue;
}

SharedResult<> OrvexApi::persistSession()
{
    const QString account = this->account();
    return withStore([account](SessionStore &store, QPointer<OrvexApi> api) -> QCoro::Task<> {
        // A forget queued meanwhile wins: only the owner writes.
        if (!api || !api->_ownsStoredSession)
            co_return;
        if (api->_cookieJar.isEmpty())
            co_await store.remove(account);
        else
            co_await store.write(account, api->storedRecord());
    });
}

SharedResult<> OrvexApi::forgetSession()
{
    _ownsStoredSession = false;
    _responseCache->wipeStore();
    spawn(ImageDiskCache::instance()->clear(), nullptr);
    const QString account = this->account();
    return withStore([account](SessionStore &store, QPointer<OrvexApi>) -> QCoro::Task<> {
        co_await store.remove(account);
    });
}

void OrvexApi::clearSession()
{
    ++_sessionEpoch;
    _responseCache->clear();
    _user.reset();
    _flags.reset();
    dropCsrfToken();
    _cookieJar.clear();
    _unreadNewsCount = 0;
    _ownsStoredSession = false;
    emit changed();
}

std::optional<CookieJar> OrvexApi::savedCookies(const boost::json::object &record) const
{
    if (textMember(record, "origin") != account())
        return std::nullopt;
    const auto *cookies = record.if_contains("cookies");
    if (!cookies || !cookies->is_array())
        return std::nullopt;
    CookieJar jar = CookieJar::fromList(cookies->get_array());
    if (jar.isEmpty())
        return std::nullopt;
    return jar;
}

void OrvexApi::holdUser(boost::json::object user)
{
    _flags.adopt(user.contains("feature_flags") ? user.at("feature_flags") : boost::json::value());
    _unreadNewsCount = unreadCountOf(user);
    _user = std::make_shared<const boost::json::object>(std::move(user));
    ++_sessionEpoch;
    _ownsStoredSession = true;
    emit changed();
}

QCoro::Task<bool> OrvexApi::restoreSession()
{
    if (!_sessionStore)
        co_return false;
    if (_user)
        co_return true;
    QPointer<OrvexApi> self(this);
    const std::shared_ptr<SessionStore> store = _sessionStore;
    const std::optional<boost::json::object> record = co_await store->read(account());
    if (!self || !record)
        co_return false;
    const std::optional<CookieJar> saved = savedCookies(*record);
    if (!saved) {
        co_await forgetSession();
        co_return false;
    }

    ++_sessionEpoch;
    _responseCache->clear();
    _cookieJar = *saved;
    dropCsrfToken();
    try {
        boost::json::object user = co_await signedInUser();
        if (!self)
            co_return false;
        holdUser(std::move(user));
        if (_cookieJar.values() != saved->values())
            co_await persistSession();
        co_return true;
    } catch (const SessionExpired &) {
    } catch (...) {
        // The backend is away: the record stays for the next attempt.
        if (self)
            clearSession();
        throw;
    }
    if (self)
        co_await forgetSession();
    co_return false;
}

QCoro::Task<boost::json::object> OrvexApi::signedInUser()
{
    RequestOptions options;
    options.query = {{QStringLiteral("include"), QStringLiteral("nav")}};
    co_return co_await request(kGet, kMePath, std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::completeSignIn()
{
    QPointer<OrvexApi> self(this);
    boost::json::object user = co_await signedInUser();
    if (!self)
        throw ApiFailure(QStringLiteral("The connection to the Go API was closed."));
    holdUser(user);
    co_await persistSession();
    co_return user;
}

void OrvexApi::replaceUser(boost::json::object user)
{
    _user = std::make_shared<const boost::json::object>(std::move(user));
    emit changed();
}

QCoro::Task<bool> OrvexApi::refreshClientFlags()
{
    const auto userId = [this]() -> std::optional<boost::json::value> {
        const auto *id = _user ? _user->if_contains("id") : nullptr;
        if (!id || id->is_null())
            return std::nullopt;
        return *id;
    };
    const std::optional<boost::json::value> noted = userId();
    if (!noted)
        co_return false;
    QPointer<OrvexApi> self(this);
    boost::json::object answer;
    try {
        answer = co_await request(kGet, QStringLiteral("/api/v1/client-flags"));
    } catch (...) {
        co_return false;
    }
    const auto *flags = answer.if_contains("feature_flags");
    if (!self || !flags || !flags->is_object() || userId() != noted)
        co_return false;
    if (_flags.adopt(*flags))
        emit changed();
    co_return true;
}

} // namespace orvex

namespace orvex {

QCoro::Task<boost::json::object> OrvexApi::signInWithGoogle()
{
    return signInThroughBrowser(*this);
}

QCoro::Task<boost::json::object> OrvexApi::signIn()
{
    return signInForDevelopment(*this);
}

QCoro::Task<> OrvexApi::signOut()
{
    return signOutOfBackend(*this);
}

} // namespace orvex
