// OrvexApi: the request core.
#include "app/core/orvex_api.h"

#include "app/core/answer_reader.h"
#include "app/core/api_failure.h"
#include "app/core/http_exchange.h"
#include "app/core/json_read.h"
#include "app/core/session_guard.h"

#include <QPointer>

namespace orvex {

// Carries calls to the backend. The verb helpers and JSON wrappers end in request, which, like
// requestShared, answers from the response cache or goes through sendUncached. Either way the
// network is reached through sendRequest, which adds the token, runs the exchange and turns the
// answer into JSON or a typed failure. Only GETs with a cache policy use the cache, and a
// successful write drops the answers it makes stale. Calls can suspend, and meanwhile the client
// may be destroyed or the account changed, hence the repeated checks of QPointers and
// sessionCurrent.
QCoro::Task<boost::json::object> OrvexApi::request(
    HttpMethod method, QString path, RequestOptions options)
{
    _connection->ensureNoUpgradeRequired();
    if (const std::optional<CachePolicy> policy = cachePolicyFor(method, path)) {
        JsonAnswer answer = freshCachedAnswer(path, options);
        if (!answer) {
            QCoro::Task<JsonAnswer> cached
                = cachedGet(std::move(path), std::move(options), *policy);
            answer = co_await std::move(cached);
        }
        // The caller's own copy, on the default storage: a copy made on the answer's storage
        // would keep the whole arena of a large answer alive for as long as the caller keeps
        // it, and moving it into an object of the default storage would copy it again.
        co_return boost::json::object(*answer, boost::json::storage_ptr());
    }
    QCoro::Task<boost::json::object> sending
        = sendUncached(method, std::move(path), std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<JsonAnswer> OrvexApi::requestShared(
    HttpMethod method, QString path, RequestOptions options)
{
    _connection->ensureNoUpgradeRequired();
    if (const std::optional<CachePolicy> policy = cachePolicyFor(method, path)) {
        // The cached object itself is handed out, not a copy; it is const because other holders
        // may share it.
        if (JsonAnswer answer = freshCachedAnswer(path, options))
            co_return answer;
        QCoro::Task<JsonAnswer> cached = cachedGet(std::move(path), std::move(options), *policy);
        co_return co_await std::move(cached);
    }
    QCoro::Task<boost::json::object> sending
        = sendUncached(method, std::move(path), std::move(options));
    co_return std::make_shared<const boost::json::object>(co_await std::move(sending));
}

QCoro::Task<boost::json::object> OrvexApi::get(QString path, RequestOptions options)
{
    // Not a coroutine: it passes on the task of request directly, and the moved arguments live in
    // that task's frame.
    return request(HttpMethod::Get, std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::post(QString path, RequestOptions options)
{
    return request(HttpMethod::Post, std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::put(QString path, RequestOptions options)
{
    return request(HttpMethod::Put, std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::patch(QString path, RequestOptions options)
{
    return request(HttpMethod::Patch, std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::deleteResource(QString path, RequestOptions options)
{
    return request(HttpMethod::Delete, std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::requestJson(HttpMethod method, QString path,
    std::optional<boost::json::value> body, QueryItems query, std::optional<Millis> timeout)
{
    RequestOptions options;
    options.body = std::move(body);
    options.query = std::move(query);
    options.timeout = timeout;
    // Only writes below "/api/v1/panels/" are tied to the account: a PUT to "/api/v1/panels/state"
    // is guarded, a GET of the same path is not.
    if (method == HttpMethod::Get || !path.startsWith(QLatin1String("/api/v1/panels/")))
        co_return co_await request(method, path, std::move(options));

    auto guard = captureSessionGuard();
    options.sessionCurrent = [guard] { return guard->current(); };
    try {
        co_return co_await request(method, path, std::move(options));
    } catch (const SessionExpired &) {
        // Must stay ahead of the broader handler, so that an expired session is reported as such
        // and not as a changed account.
        throw;
    } catch (const std::exception &) {
        // Once the account has changed, whatever failure came back is replaced by this one
        // message; with the account unchanged the original failure goes on.
        if (!guard->current())
            throw ApiFailure(QStringLiteral("Panels account changed. Reopen the workspace."), 401);
        throw;
    }
}

QCoro::Task<boost::json::object> OrvexApi::compassJson(
    HttpMethod method, QString path, std::optional<boost::json::value> body)
{
    auto guard = captureSessionGuard();
    RequestOptions options;
    options.body = std::move(body);
    options.sessionCurrent = [guard] { return guard->current(); };
    // On top of the account check, this guard makes sendRequest take its token from compassCsrf
    // and selects the research wording in accountChanged.
    options.compassGuard = guard;
    co_return co_await request(method, path, std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::request(
    QString method, QString path, RequestOptions options)
{
    // An unknown method text throws from the call itself, before there is a task to await, since
    // this overload is no coroutine.
    return request(httpMethod(method), std::move(path), std::move(options));
}

QCoro::Task<JsonAnswer> OrvexApi::requestShared(
    QString method, QString path, RequestOptions options)
{
    return requestShared(httpMethod(method), std::move(path), std::move(options));
}

QCoro::Task<JsonResponse> OrvexApi::sendRequest(
    QString method, QString path, RequestOptions options)
{
    return sendRequest(httpMethod(method), std::move(path), std::move(options));
}

QCoro::Task<boost::json::object> OrvexApi::requestJson(QString method, QString path,
    std::optional<boost::json::value> body, QueryItems query, std::optional<Millis> timeout)
{
    return requestJson(
        httpMethod(method), std::move(path), std::move(body), std::move(query), timeout);
}

std::optional<CachePolicy> OrvexApi::cachePolicyFor(HttpMethod method, const QString &path)
{
    if (method != HttpMethod::Get)
        return std::nullopt;
    return _cachePaths.policy(path);
}

QCoro::Task<boost::json::object> OrvexApi::sendUncached(
    HttpMethod method, QString path, RequestOptions options)
{
    // A 304 carries no body, and this path has no stored copy to answer with, so the call is never
    // sent as a revalidation.
    options.ifNoneMatch.reset();
    // Copied before the options are moved away, because invalidateAfterWrite needs the body once
    // the write is done.
    const std::optional<boost::json::value> body = options.body;
    QCoro::Task<JsonResponse> sending = sendRequest(method, path, std::move(options));
    JsonResponse response = co_await std::move(sending);
    // Reached only when sendRequest returned; a write that failed throws past this line and leaves
    // the cache as it is.
    if (method != HttpMethod::Get)
        invalidateAfterWrite(path, body);
    // There is no JSON when the answer matched `unlessBody`; the caller then gets an empty object.
    co_return response.json ? std::move(*response.json) : boost::json::object {};
}

QString OrvexApi::cacheKeyInScope(const QString &path, const RequestOptions &options)
{
    // Set on each lookup from the current user, so a lookup after an account change runs in the
    // new account's scope.
    _responseCache->setScope(cache_policy::scopeFor(_connection->user().get()));
    return _cachePaths.key(origin(), path, options.query);
}

JsonAnswer OrvexApi::freshCachedAnswer(const QString &path, const RequestOptions &options)
{
    if (options.background)
        return nullptr; // a background call always goes through a load
    return _responseCache->freshInMemory(cacheKeyInScope(path, options));
}

QCoro::Task<JsonAnswer> OrvexApi::cachedGet(
    QString path, RequestOptions options, CachePolicy policy)
{
    // The caller's ETag is dropped: only the cache knows which stored copy a 304 would confirm,
    // and it passes that copy's ETag to the loader.
    options.ifNoneMatch.reset();
    // The key and the background flag are taken before the loader moves `path` and `options` into
    // itself.
    QString key = cacheKeyInScope(path, options);
    const bool background = options.background;
    const QPointer<OrvexApi> self(this);
    // The loader holds a QPointer instead of `this`, so that running it after the client is gone
    // fails cleanly with closedFailure.
    JsonResponseCache::Loader loader = [self, path = std::move(path), options = std::move(options)](
                                           std::optional<QString> etag) {
        if (!self)
            throw ApiConnection::closedFailure();
        // A copy, so the captured options stay unchanged and the loader can run again with another
        // ETag.
        RequestOptions revalidating = options;
        revalidating.ifNoneMatch = std::move(etag);
        return self->sendRequest(HttpMethod::Get, path, std::move(revalidating));
    };
    const QPointer<ApiConnection> connection(_connection.get());
    const auto onSavedCopy = [connection](const QDateTime &storedAt) {
        if (connection)
            connection->markServingSaved(storedAt);
    };
    QCoro::Task<JsonAnswer> loading = _responseCache->getOrLoad(std::move(key), std::move(loader),
        background, policy, cache_policy::isCacheable, onSavedCopy);
    co_return co_await std::move(loading);
}

void OrvexApi::invalidateAfterWrite(
    const QString &path, const std::optional<boost::json::value> &body)
{
    // A null pointer means the write had no body, which differs from a body holding JSON null.
    const cache_policy::Invalidation obsolete
        = cache_policy::afterWrite(path, body ? &*body : nullptr);
    // Any other kind leaves the cache untouched.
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
    // Needed here because this call skips request, and sendRequest makes this check itself only
    // before a repeat.
    _connection->ensureNoUpgradeRequired();
    RequestOptions options;
    options.ifNoneMatch = std::move(etag);
    QCoro::Task<JsonResponse> sending
        = sendRequest(HttpMethod::Get, QStringLiteral("/api/v1/panels/state"), std::move(options));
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
    HttpMethod method, QString path, RequestOptions options)
{
    const Millis timeout = options.timeout.value_or(kDefaultTimeout);
    // Captures `options` by reference, which holds because both live in this coroutine's frame. It
    // runs before and after the token is obtained, and is handed to the exchange as well.
    const auto checkAccount = [&options, this] {
        if (options.sessionCurrent && !options.sessionCurrent())
            throw accountChanged(options);
    };
    QPointer<OrvexApi> self(this);
    bool repeated = false;
    // Runs at most twice: the repeat sets options.retried, which rules out another one. A call
    // that arrives with it already set is never repeated.
    for (;;) {
        checkAccount();
        std::optional<QString> token;
        if (method != HttpMethod::Get) {
            // With skipCsrf the held token goes out whatever its age, or no token at all when none
            // is held.
            if (options.skipCsrf)
                token = _csrf;
            else if (options.compassGuard)
                token = co_await compassCsrf(options.compassGuard);
            else
                token = co_await csrfToken();
            if (!self)
                throw ApiConnection::closedFailure();
        }
        // Getting the token may have suspended the call; without this second check a write begun
        // under one account could go out under the next.
        checkAccount();

        QNetworkRequest request = _connection->prepareRequest(path, options.query);
        if (options.ifNoneMatch)
            request.setRawHeader("if-none-match", options.ifNoneMatch->toUtf8());
        if (token)
            request.setRawHeader("X-CSRFToken", token->toUtf8());
        if (options.idempotencyKey)
            request.setRawHeader("Idempotency-Key", options.idempotencyKey->toUtf8());
        QByteArray body;
        if (options.body) {
            request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            // Serialised anew on each pass and moved into the exchange, while options.body stays
            // intact for a repeat.
            body = QByteArray::fromStdString(boost::json::serialize(*options.body));
        }
        QCoro::Task<HttpAnswer> exchanging = exchange(*_connection, std::move(request), method,
            std::move(body), timeout, checkAccount, options.compassGuard.get());
        HttpAnswer answer = co_await std::move(exchanging);
        const int status = answer.status;
        const std::optional<QByteArray> etagHeader = answer.header("etag");
        const std::optional<QString> etag
            = etagHeader ? std::optional(QString::fromUtf8(*etagHeader)) : std::nullopt;

        // The cookie jar decides: a 302 that left it empty falls through to the checks below. This
        // comes before the body is read as JSON, since a redirect need not carry any.
        if (options.allowLoginRedirect && status == 302 && !cookieJar().isEmpty())
            co_return JsonResponse {boost::json::object {}, std::nullopt, false};
        if (status == 401) {
            // Passes the epoch that came with the answer, not the current one, as the account may
            // have changed while the call was in flight.
            _connection->refuseSession(answer.epoch);
            throw SessionExpired();
        }
        // Only a 304 that was asked for counts as not modified; an unrequested one goes on and
        // ends as a failure.
        if (status == 304 && options.ifNoneMatch) {
            _connection->markOnline();
            co_return JsonResponse {std::nullopt, etag, true};
        }
        QByteArray keptBody;
        if (options.unlessBody && status == 200) {
            // Comparing the raw text saves parsing an unchanged answer. An empty `unlessBody`
            // means there is no earlier text, so nothing is compared and the new text is kept.
            if (!options.unlessBody->isEmpty() && answer.body == *options.unlessBody) {
                _connection->markOnline();
                co_return JsonResponse {std::nullopt, etag, true};
            }
            // Must be copied here, because the body is moved into the reader just below.
            keptBody = answer.body;
        }
        QCoro::Task<std::optional<boost::json::object>> reading
            = json::readAnswerAside(std::move(answer.body));
        std::optional<boost::json::object> parsed = co_await std::move(reading);
        if (!self)
            throw ApiConnection::closedFailure();
        if (!parsed)
            throw ApiFailure(
                QStringLiteral("The Go server returned an unexpected response (%1).").arg(status));
        boost::json::object &payload = *parsed;

        // Tested ahead of the other failures, so that a required upgrade is not reported as an
        // ordinary error or answered with a repeat.
        if (_connection->latchUpgrade(status, payload))
            throw UpgradeRequired();
        // The held token is dropped only if it is still the rejected one. If "A" was rejected
        // while another call had already obtained "B", then "B" stays and the repeat sends it.
        if (isCsrfRejection(status, payload) && token && !options.retried && !options.skipCsrf) {
            // Once more with a fresh token.
            if (_csrf == token)
                dropCsrfToken();
            options.retried = true;
            repeated = true;
            options.ifNoneMatch.reset();
            _connection->ensureNoUpgradeRequired();
            continue;
        }
        if (status == 403 && json::stringAt(payload, "error") == QLatin1String("reauth_required"))
            throw AdminReauthRequired();
        // Only statuses below 300 succeed: a 302 without allowLoginRedirect ends in the failures
        // below.
        if (status < 300) {
            _connection->markOnline();
            // The ETag is withheld after a repeat, and the kept text is empty unless the caller
            // passed `unlessBody` and the status was 200.
            co_return JsonResponse {
                std::move(payload), repeated ? std::nullopt : etag, false, std::move(keptBody)};
        }
        // Has to precede the general failure, which would otherwise show the server's own text for
        // this path.
        if (path == QLatin1String("/auth/dev-login") && status == 404)
            throw ApiFailure(QStringLiteral(
                "Instant Dev Login is disabled. Start the Go API in development mode."));
        // The server's "error" text is preferred; without one, a 500 reads "Request failed (500)."
        // The status and "code" go along so callers can tell failures apart.
        throw ApiFailure(json::stringAt(payload, "error")
                             .value_or(QStringLiteral("Request failed (%1).").arg(status)),
            status, json::stringAt(payload, "code"));
    }
}

} // namespace orvex
