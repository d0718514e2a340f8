// OrvexApi: the CSRF token that every write carries.
#include "app/core/orvex_api.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/core/session_guard.h"

#include <QPointer>

namespace orvex {

namespace {

// Supplies the token that sendRequest puts on writes. A held token is reused up to kCsrfMaxAge;
// otherwise one is fetched with a GET, for which sendRequest asks no token, so the fetch cannot
// call itself. csrfToken lets simultaneous callers share one fetch through _csrfMint, while
// compassCsrf fetches on its own under a session guard. Both store the result with keepCsrfToken.
const QString kCsrfPath = QStringLiteral("/api/v1/csrf");

ApiFailure noToken()
{
    return ApiFailure(QStringLiteral("The Go server did not provide a CSRF token."));
}

} // namespace

QCoro::Task<QString> OrvexApi::csrfToken()
{
    if (holdsFreshCsrfToken())
        co_return heldCsrfToken();
    if (!_csrfMint) {
        // The mint clears _csrfMint itself when it ends. If it has already ended here, storing it
        // would leave a finished result behind that later callers would take for a fetch in
        // flight.
        SharedResult<QString> mint = SharedResult<QString>::fromTask(mintCsrfToken());
        if (!mint.isDone())
            _csrfMint = mint;
        co_return co_await mint;
    }
    // A copy, because _csrfMint is reset when the mint ends, while this caller is still suspended
    // on it.
    const SharedResult<QString> pending = *_csrfMint;
    co_return co_await pending;
}

QCoro::Task<QString> OrvexApi::mintCsrfToken()
{
    QPointer<OrvexApi> self(this);
    // The age counts from before the request, so it is never underestimated: asked at 10:00:00 and
    // answered at 10:00:05, the token is held as fresh until 10:50:00.
    const QDateTime requestedAt = clock().now();
    std::optional<QString> token;
    try {
        const boost::json::object answer = co_await get(kCsrfPath);
        token = json::nonEmptyText(answer.if_contains("token"));
    } catch (...) {
        // A failed fetch must clear the slot too, or later callers would keep receiving the same
        // failure.
        if (self)
            self->_csrfMint.reset();
        throw;
    }
    if (!self)
        throw ApiConnection::closedFailure();
    // Cleared before the token is checked, so an answer without a token also lets the next call
    // fetch again.
    _csrfMint.reset();
    if (!token)
        throw noToken();
    keepCsrfToken(*token, requestedAt);
    co_return *token;
}

QCoro::Task<QString> OrvexApi::compassCsrf(std::shared_ptr<OrvexSessionGuard> guard)
{
    guard->ensureCurrent();
    if (holdsFreshCsrfToken())
        co_return heldCsrfToken();
    RequestOptions options;
    options.sessionCurrent = [guard] { return guard->current(); };
    options.compassGuard = guard;
    const boost::json::object answer = co_await get(kCsrfPath, std::move(options));
    // Checked again because the account may have changed during the fetch; a token obtained for
    // the previous account must not be kept.
    guard->ensureCurrent();
    const std::optional<QString> token = json::nonEmptyText(answer.if_contains("token"));
    if (!token)
        throw noToken();
    keepCsrfToken(*token, clock().now());
    co_return *token;
}

bool OrvexApi::holdsFreshCsrfToken() const
{
    return _csrf && _csrfIssuedAt && _csrfIssuedAt->msecsTo(clock().now()) <= kCsrfMaxAge.count();
}

void OrvexApi::keepCsrfToken(QString token, QDateTime issuedAt)
{
    _csrf = std::move(token);
    _csrfIssuedAt = std::move(issuedAt);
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
    // Both parts must match: a 403 with another code is an ordinary failure and must not trigger a
    // repeat.
    return (status == 400 || status == 403)
        && json::stringAt(payload, "code") == QLatin1String("csrf");
}

} // namespace orvex
