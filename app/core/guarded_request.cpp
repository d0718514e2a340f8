/*
 * Sends one request under a fixed account and returns the raw answer, apart from the few answers
 * that become exceptions. sendGuardedRequest picks the guard and sorts the failures;
 * sendUntilAnswered does the sending, in a loop that runs at most twice. The guard is asked before
 * and after the token is obtained and again during the exchange.
 */
#include "app/core/guarded_request.h"

#include "app/core/api_failure.h"
#include "app/core/http_exchange.h"
#include "app/core/session_guard.h"
#include "app/core/streaming_call.h"

#include <QPointer>

namespace orvex {

namespace {

// Status and error text must both match; any other 403 goes back to the caller as it is.
bool isReauthDemand(int status, const boost::json::object &payload)
{
    const auto *error = payload.if_contains("error");
    return status == 403 && error && error->is_string() && error->as_string() == "reauth_required";
}

// Repeated once with a fresh token after a CSRF rejection.
QCoro::Task<OrvexRawHttpResponse> sendUntilAnswered(OrvexApi &api, HttpMethod method, QString path,
    QMap<QByteArray, QByteArray> headers, GuardedRequestOptions options)
{
    const std::shared_ptr<OrvexSessionGuard> guard = options.sessionGuard;
    QPointer<OrvexApi> self(&api);
    ApiConnection &connection = api.connection();
    for (;;) {
        guard->ensureCurrent();
        std::optional<QString> token;
        // GET carries no token, which also keeps it out of the repeat below.
        if (method != HttpMethod::Get) {
            if (options.skipCsrf) {
                token = api.csrfTokenHeld();
            } else {
                QCoro::Task<QString> minting = api.compassCsrf(guard);
                token = co_await std::move(minting);
            }
            if (!self)
                throw ApiConnection::closedFailure();
        }
        // Obtaining the token may have suspended, and the account can change meanwhile.
        guard->ensureCurrent();

        QNetworkRequest request = connection.prepareRequest(path, options.query);
        request.setRawHeader("accept",
            headers.value(
                "Accept", headers.value("accept", QByteArrayLiteral("application/json"))));
        // Accept was settled above, so it is skipped here in any spelling and cannot overwrite
        // that choice.
        for (auto header = headers.cbegin(); header != headers.cend(); ++header) {
            if (header.key().toLower() != "accept")
                request.setRawHeader(header.key(), header.value());
        }
        // Set after the caller's headers, so this token wins over one given there.
        if (token)
            request.setRawHeader("X-CSRFToken", token->toUtf8());
        QByteArray body;
        if (options.rawBody) {
            request.setRawHeader("Content-Type", "application/json; charset=utf-8");
            body = options.rawBody->toUtf8();
        }
        QCoro::Task<HttpAnswer> exchanging = exchange(
            connection, std::move(request), method, std::move(body),
            options.timeout.value_or(OrvexApi::kDefaultTimeout),
            [guard] { guard->ensureCurrent(); }, guard.get());
        const HttpAnswer answer = co_await std::move(exchanging);

        if (answer.status == 401) {
            // The epoch is the one the request was sent under, so the refusal names that session
            // and not a later one.
            connection.refuseSession(answer.epoch);
            throw SessionExpired();
        }
        OrvexRawHttpResponse response = OrvexRawHttpResponse::fromAnswer(answer);
        // A body without a JSON object counts as an empty one, so the checks below find no error
        // field in it.
        const boost::json::object payload = response.json().value_or(boost::json::object {});
        if (connection.latchUpgrade(answer.status, payload))
            throw UpgradeRequired();
        // The retried flag bounds the loop: a first rejected POST is repeated, and a second
        // rejection is returned raw.
        if (OrvexApi::isCsrfRejection(answer.status, payload) && token && !options.retried
            && !options.skipCsrf && options.allowCsrfRetry) {
            // Another call may have replaced the token during the wait; only the one just rejected
            // is dropped.
            if (api.csrfTokenHeld() == token)
                api.dropCsrfToken();
            options.retried = true;
            connection.ensureNoUpgradeRequired();
            continue;
        }
        if (isReauthDemand(answer.status, payload))
            throw AdminReauthRequired();
        if (answer.status >= 200 && answer.status < 300)
            connection.markOnline();
        co_return response;
    }
}

} // namespace

QCoro::Task<OrvexRawHttpResponse> sendGuardedRequest(OrvexApi &api, HttpMethod method, QString path,
    QMap<QByteArray, QByteArray> headers, GuardedRequestOptions options)
{
    api.connection().ensureNoUpgradeRequired();
    if (!options.sessionGuard)
        options.sessionGuard = api.captureSessionGuard();
    // Copied before options is moved away, because the handler below still needs it.
    const std::shared_ptr<OrvexSessionGuard> guard = options.sessionGuard;
    const QPointer<OrvexApi> self(&api);
    try {
        QCoro::Task<OrvexRawHttpResponse> sending = sendUntilAnswered(
            api, method, std::move(path), std::move(headers), std::move(options));
        co_return co_await std::move(sending);
    } catch (const SessionExpired &) {
        throw;
    } catch (const UpgradeRequired &) {
        throw;
    } catch (const AdminReauthRequired &) {
        throw;
    } catch (...) {
        // An account change is reported as such, whatever it broke.
        if (self)
            guard->ensureCurrent();
        // Reached when the account is unchanged or the API object is gone; otherwise the guard's
        // failure has replaced this one.
        throw;
    }
}

// Not a coroutine itself, so an unknown method text throws at the call and not when the task is
// awaited.
QCoro::Task<OrvexRawHttpResponse> sendGuardedRequest(OrvexApi &api, QString method, QString path,
    QMap<QByteArray, QByteArray> headers, GuardedRequestOptions options)
{
    return sendGuardedRequest(
        api, httpMethod(method), std::move(path), std::move(headers), std::move(options));
}

} // namespace orvex
