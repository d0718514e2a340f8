/*
 * Signs the client in through the system browser or a development login, and signs it out again.
 * The browser sign-in binds a loopback server, has the backend start a sign-in for that port and
 * PKCE challenge, opens the returned page and then waits on one shared outcome. The loopback
 * callback, the repeated poll and the deadline can each settle that outcome. Both sign-ins clear
 * the session before they start, end with completeSignIn, and clear the session again when a step
 * throws.
 */
#include "app/core/desktop_sign_in.h"

#include "app/core/api_failure.h"
#include "app/core/external_opener.h"
#include "app/core/json_read.h"
#include "app/core/loopback_callback_server.h"
#include "app/core/orvex_api.h"
#include "app/core/pkce.h"
#include "app/core/shared_result.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QScopeGuard>
#include <QUrlQuery>

namespace orvex {

namespace {

constexpr Millis kPollInterval {1500};
constexpr Millis kSignInLimit {300 * 1000};

const QString kInitFailed = QStringLiteral("Failed to initialize Google authentication.");

// The browser may only be sent to the backend's own kind of address: https, or http while the
// backend itself runs on this machine.
bool mayOpenSignInPage(const QString &address, const OrvexApi &api)
{
    if (!ExternalOpener::isAllowed(address))
        return false;
    const QString scheme = QUrl(address, QUrl::TolerantMode).scheme().toLower();
    // An address with any other scheme is refused here even if the opener would take it.
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && api.isLocal());
}

// The parameters are held by value because the coroutine outlives the timer tick that spawned it.
QCoro::Task<> pollOnce(QPointer<OrvexApi> api, QString sessionId, QString verifier,
    SharedResult<DesktopAuthResult> outcome)
{
    if (!api || outcome.isDone())
        co_return;
    QCoro::Task<boost::json::object> polling = api->get(QStringLiteral("/api/v1/auth/desktop/poll"),
        {.query
            = {{QStringLiteral("session_id"), sessionId}, {QStringLiteral("verifier"), verifier}},
            .skipCsrf = true});
    const boost::json::object answer = co_await std::move(polling);
    // This result carries no error and no ticket, so browserSignInSteps skips the exchange and
    // goes on to completeSignIn. Any other answer leaves the outcome open for the next tick.
    if (json::isTrue(answer, "authenticated"))
        outcome.setValue(DesktopAuthResult {});
}

} // namespace

QUrl desktopSignedInUrl(const QUrl &origin, const std::optional<QString> &errorMessage)
{
    QUrl url;
    url.setScheme(origin.scheme());
    url.setHost(origin.host());
    // An origin without a port gives -1 here, which setPort takes as "no port".
    url.setPort(origin.port());
    url.setPath(QStringLiteral("/auth/desktop/signed-in"));
    if (errorMessage) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("error"), desktopSignInErrorCode(*errorMessage));
        url.setQuery(query);
    }
    return url;
}

QString desktopSignInErrorCode(const QString &reason)
{
    static const QList<QPair<QString, QString>> codes {
        {QStringLiteral("invalid state parameter"), QStringLiteral("invalid_state")},
        {QStringLiteral("authentication failed"), QStringLiteral("auth_failed")},
        {QStringLiteral("email not verified"), QStringLiteral("email_not_verified")},
        {QStringLiteral("session creation failed"), QStringLiteral("session_failed")},
        {QStringLiteral("access_denied"), QStringLiteral("access_denied")},
    };
    // The table's texts are lower case, so " Email not verified " still gives
    // "email_not_verified"; a reason outside the table gives "failed".
    const QString key = reason.trimmed().toLower();
    for (const auto &[text, code] : codes) {
        if (text == key)
            return code;
    }
    return QStringLiteral("failed");
}

namespace {

// Every failed sign-in leaves the client signed out.
QCoro::Task<boost::json::object> signedOutOnFailure(
    OrvexApi &api, QCoro::Task<boost::json::object> attempt)
{
    // The client may be destroyed while the attempt is suspended, so it is checked again before
    // the session is cleared.
    QPointer<OrvexApi> self(&api);
    try {
        co_return co_await std::move(attempt);
    } catch (...) {
        if (self)
            self->clearSession();
        throw;
    }
}

QCoro::Task<boost::json::object> browserSignInSteps(OrvexApi &api)
{
    QPointer<OrvexApi> self(&api);
    Clock &clock = api.clock();

    SharedResult<DesktopAuthResult> outcome;
    std::unique_ptr<LoopbackCallbackServer> server;
    std::unique_ptr<ClockTimer> poll;
    std::unique_ptr<ClockTimer> deadline;
    // Declared after the objects it stops, so it runs before they are destroyed, on success and on
    // a throw alike.
    const auto stop = qScopeGuard([&] {
        poll.reset();
        deadline.reset();
        if (server)
            server->shutDown();
    });
    {
        const PkcePair pkce = PkcePair::generate();
        server = openLoopbackCallbackServer(
            [origin = api.origin()](const DesktopAuthResult &result) {
                return desktopSignedInUrl(origin, result.error);
            },
            [outcome](const DesktopAuthResult &result) mutable { outcome.setValue(result); });
        // Port 0 stands for both failures: no server could be opened, or it could not bind.
        const quint16 port = server ? server->bind() : 0;
        if (port == 0) {
            const QString reason = server ? server->bindError() : QString();
            throw ApiFailure(reason.isEmpty()
                    ? QStringLiteral("Cannot listen on 127.0.0.1 for the sign-in.")
                    : reason);
        }

        QCoro::Task<boost::json::object> starting
            = api.post(QStringLiteral("/api/v1/auth/desktop/init"),
                {.body = boost::json::object {{"port", port},
                     {"challenge", json::toStdString(pkce.challenge)}},
                    .skipCsrf = true});
        const boost::json::object started = co_await std::move(starting);
        const auto authUrl = json::nonEmptyText(started.if_contains("auth_url"));
        const auto sessionId = json::nonEmptyText(started.if_contains("session_id"));
        // The check of self comes first because mayOpenSignInPage uses the client, which may have
        // gone during the request.
        if (!self || !authUrl || !sessionId || !mayOpenSignInPage(*authUrl, api))
            throw ApiFailure(kInitFailed);

        // Ended before the server goes, when this sign-in ends.
        poll = clock.repeating(
            kPollInterval, nullptr, [self, id = *sessionId, verifier = pkce.verifier, outcome] {
                // A failed poll is ignored; the next tick tries again.
                spawn(pollOnce(self, id, verifier, outcome), [](std::exception_ptr) {});
            });
        // Polling already runs while the page opens; the deadline is set only afterwards, so a
        // slow opener takes nothing from the user's time.
        co_await ExternalOpener::openAndWait(*authUrl);
        deadline = clock.singleShot(kSignInLimit, nullptr, [outcome]() mutable {
            outcome.setFailure(std::make_exception_ptr(
                ApiFailure(QStringLiteral("Google sign-in timed out. Please try again."))));
        });

        const DesktopAuthResult result = co_await outcome;
        poll.reset();
        if (!self)
            throw ApiFailure(kInitFailed);
        if (result.error)
            throw ApiFailure(*result.error);
        // A ticket still has to be exchanged, and the verifier sent with it matches the challenge
        // sent at the start.
        if (result.ticket) {
            QCoro::Task<boost::json::object> exchanging
                = api.post(QStringLiteral("/api/v1/auth/desktop/exchange"),
                    {.body = boost::json::object {{"ticket", json::toStdString(*result.ticket)},
                         {"verifier", json::toStdString(pkce.verifier)}},
                        .skipCsrf = true});
            co_await std::move(exchanging);
        }
        co_return co_await api.completeSignIn();
    }
}

QCoro::Task<boost::json::object> devLoginSteps(OrvexApi &api)
{
    QCoro::Task<boost::json::object> loggingIn = api.get(QStringLiteral("/auth/dev-login"),
        {.query = {{QStringLiteral("next"), QStringLiteral("/api/v1/auth/me")}},
            .allowLoginRedirect = true});
    co_await std::move(loggingIn);
    co_return co_await api.completeSignIn();
}

} // namespace

QCoro::Task<boost::json::object> signInThroughBrowser(OrvexApi &api)
{
    api.clearSession();
    // A QCoro task starts when it is called, so the steps are already running when
    // signedOutOnFailure gets them; a failure stays in the task until it is awaited there.
    co_return co_await signedOutOnFailure(api, browserSignInSteps(api));
}

QCoro::Task<boost::json::object> signInForDevelopment(OrvexApi &api)
{
    // Checked before the session is cleared, so a refused call leaves the current sign-in as it
    // was.
    if (!api.isLocal())
        throw ApiFailure(
            QStringLiteral("Instant Dev Login is available only on a loopback Go server."));
    api.clearSession();
    co_return co_await signedOutOnFailure(api, devLoginSteps(api));
}

QCoro::Task<> signOutOfBackend(OrvexApi &api)
{
    QPointer<OrvexApi> self(&api);
    const SharedResult<> forgetting = api.forgetSession();
    std::exception_ptr failure;
    try {
        co_await api.post(QStringLiteral("/auth/logout"));
    } catch (...) {
        // The failure is kept rather than thrown at once, because the local sign-out and the wait
        // for forgetSession must still happen; a handler cannot co_await.
        failure = std::current_exception();
    }
    if (self)
        self->clearSession();
    co_await forgetting;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvex
