/*
 * Carries research requests and event streams over the app's backend client. A failed request is
 * sorted after the fact: session failures pass unchanged, failures under a guard that no longer
 * holds become the account-changed error, and the rest are rethrown as they came. The client is
 * held weakly, so its presence is checked before use.
 */
#include "app/research/orvex_research_transport.h"

#include "app/core/guarded_byte_stream.h"
#include "app/core/guarded_request.h"
#include "app/core/orvex_api.h"
#include "app/core/session_guard.h"
#include "app/research/orvex_research_errors.h"

namespace orvex {

bool isBackendSessionFailure(std::exception_ptr failure)
{
    // Rethrowing is how the type behind the pointer is found. `failure` must hold an exception, as
    // std::rethrow_exception is undefined for a null pointer.
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpired &) {
        return true;
    } catch (const UpgradeRequired &) {
        return true;
    } catch (const AdminReauthRequired &) {
        return true;
    } catch (...) {
        return false;
    }
}

OrvexApiResearchTransport::OrvexApiResearchTransport(OrvexApi &api) : _api(&api)
{
}

QCoro::Task<OrvexRawHttpResponse> OrvexApiResearchTransport::send(HttpMethod method, QString path,
    std::shared_ptr<OrvexSessionGuard> guard, QueryItems query, std::optional<QString> rawBody,
    QMap<QByteArray, QByteArray> headers)
{
    if (!_api)
        throw OrvexResearchAccountChangedException();
    GuardedRequestOptions options;
    options.query = std::move(query);
    options.rawBody = std::move(rawBody);
    // Copied rather than moved, because the guard is asked again after a failure.
    options.sessionGuard = guard;
    std::exception_ptr failure;
    try {
        co_return co_await sendGuardedRequest(
            *_api, method, std::move(path), std::move(headers), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    // This comes before the guard check, so an expired session is reported as such even when the
    // guard no longer holds.
    if (isBackendSessionFailure(failure))
        std::rethrow_exception(failure);
    const bool guardHolds = guard->current();
    // An ApiFailure passes its message on to the account-changed error; other exceptions are
    // replaced without theirs. With the guard holding, `throw;` keeps the original type.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        // The backend client says so itself when it notices the change first.
        if (!guardHolds
            || apiFailure.message() == OrvexResearchAccountChangedException::standardMessage())
            throw OrvexResearchAccountChangedException(apiFailure.message());
        throw;
    } catch (...) {
        if (!guardHolds)
            throw OrvexResearchAccountChangedException();
        throw;
    }
}

OrvexResearchEventStream OrvexApiResearchTransport::openEventStream(QString path, qint64 after,
    std::optional<QString> lastEventId, std::shared_ptr<OrvexSessionGuard> guard)
{
    // This is no coroutine, so the exception reaches the caller directly, whereas `send` delivers
    // it through its task.
    if (!_api)
        throw OrvexResearchAccountChangedException();
    QMap<QByteArray, QByteArray> headers;
    if (lastEventId)
        headers.insert("Last-Event-ID", lastEventId->toUtf8());
    // The cursor goes out as the "after" query item whether or not a Last-Event-ID header is set.
    OrvexGuardedByteStream bytes = openGuardedGetByteStream(*_api, std::move(path), std::nullopt,
        {{QStringLiteral("after"), QString::number(after)}}, std::move(headers), guard);
    // The callback owns a share of the guard, which keeps it alive for as long as the callback
    // exists.
    return orvexResearchEventStreamFromBytes(
        std::move(bytes), [guard] { return guard->current(); });
}

std::shared_ptr<OrvexSessionGuard> OrvexApiResearchTransport::captureSessionGuard()
{
    if (!_api)
        throw OrvexResearchAccountChangedException();
    return _api->captureSessionGuard();
}

OrvexResearchViewerAccess OrvexApiResearchTransport::viewerAccess() const
{
    // A client that is gone reads as nobody signed in instead of throwing. The local keeps the
    // smart pointer while `fromUser` reads through the raw one.
    const auto user = _api ? _api->user() : nullptr;
    return OrvexResearchViewerAccess::fromUser(user.get());
}

} // namespace orvex
