/*
 * Serves the sign-in side of the sample backend: a gate that screens requests, and routes over one
 * shared SampleAccounts. A desktop sign-in runs in steps. The init route stores port and challenge
 * and returns a browser page address, that page approves or refuses and redirects to the loopback
 * port, and then either a poll or a ticket exchange proves the verifier and receives the session
 * cookie. The steps share one DesktopSignIn record, whose userId marks approval and whose done
 * flag marks that a session was handed out.
 */
#include "sample_backend/auth_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;

// The content type is cleared because a redirect carries no body here.
HttpResponse redirect(const QByteArray &location)
{
    HttpResponse response;
    response.status = 302;
    response.contentType.clear();
    response.headers.append({"Location", location});
    return response;
}

HttpResponse badRequest(const QString &sentence, const QString &code)
{
    return HttpResponse::error(400, sentence, code);
}

// A missing key and a value of another type both give an empty string, so callers test the content
// and not the JSON type.
QString stringField(const boost::json::object &object, std::string_view key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? QString::fromStdString(std::string(value->as_string()))
                                       : QString();
}

// The browser's sign-in page: approves at once as the ordinary user, or as "account=admin",
// or refuses with "deny=1", and sends the browser on to the application's loopback callback.
HttpResponse approveDesktopSignIn(SampleAccounts &accounts, const HttpRequest &request)
{
    const QUrlQuery query = request.query();
    auto *signIn = accounts.desktopSignIn(query.queryItemValue(QStringLiteral("session_id")));
    if (!signIn)
        return badRequest(QStringLiteral("Unknown sign-in."), QStringLiteral("unknown_sign_in"));
    QUrl callback(QStringLiteral("http://127.0.0.1/auth-callback"));
    callback.setPort(signIn->port);
    QUrlQuery answer;
    if (query.queryItemValue(QStringLiteral("deny")) == QLatin1String("1")) {
        // A refusal leaves userId and ticket untouched, so a sign-in that was never approved goes
        // on polling as not authenticated.
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        signIn->userId = query.queryItemValue(QStringLiteral("account")) == QLatin1String("admin")
            ? QString::fromLatin1(SampleAccounts::kAdministratorId)
            : QString::fromLatin1(SampleAccounts::kOrdinaryUserId);
        // The user and the ticket are set together, so a ticket made here belongs to a sign-in
        // that has a user. Opening the page again replaces the ticket, and the earlier one no
        // longer matches the record.
        signIn->ticket = QUuid::createUuid().toString(QUuid::WithoutBraces);
        answer.addQueryItem(QStringLiteral("ticket"), signIn->ticket);
    }
    callback.setQuery(answer);
    return redirect(callback.toEncoded());
}

// The common end of poll and exchange. It sets done, which both callers test beforehand, so
// whichever comes first gets the session and the other is turned down. Callers must have checked
// the verifier too, since nothing is checked here.
HttpResponse signedInWithCookie(
    SampleAccounts &accounts, SampleAccounts::DesktopSignIn &signIn, boost::json::object body)
{
    signIn.done = true;
    HttpResponse response = HttpResponse::json(body);
    response.headers.append(
        SampleAccounts::sessionCookieHeader(accounts.openSession(signIn.userId)));
    return response;
}

} // namespace

void installAuthRoutes(SampleBackend &backend)
{
    // The handlers below capture this object by reference, so it has to live as long as the routes
    // do.
    SampleAccounts &accounts = SampleAccounts::of(backend);
    accounts.setMinimumClientVersion(qEnvironmentVariable("ORVEX_SAMPLE_MIN_CLIENT_VERSION"));

    backend.addGate([&accounts](const HttpRequest &request) -> std::optional<HttpResponse> {
        // The version is tested before the token, so an old client that writes without a token
        // gets 426 and not 403.
        if (accounts.clientTooOld(request.header("x-client-version"))) {
            boost::json::object body {{"error", "Update OrvexTolvin to continue."},
                {"code", "upgrade_required"},
                {"min_client_version", accounts.minimumClientVersion().toStdString()}};
            return HttpResponse::json(body, 426);
        }
        // The desktop sign-in starts and ends without a session, so without a token.
        const bool write = request.method != HttpMethod::Get;
        // Every method but GET counts as a write, so logout needs a token while the desktop init
        // and exchange routes match the prefix and do not.
        if (write && !request.path().startsWith(QLatin1String("/api/v1/auth/desktop/"))
            && !accounts.acceptsCsrfToken(request.header("x-csrftoken")))
            return HttpResponse::error(
                403, QStringLiteral("CSRF token missing or incorrect."), QStringLiteral("csrf"));
        return std::nullopt;
    });

    backend.route(Method::Get, "/api/v1/csrf", [&accounts](const HttpRequest &) {
        return HttpResponse::json({{"token", accounts.issueCsrfToken().toStdString()}});
    });

    backend.route(Method::Get, "/api/v1/auth/me", [&accounts](const HttpRequest &request) {
        // This must come first: the lines after it dereference the session user without testing
        // it.
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        boost::json::object user = *accounts.user(*accounts.sessionUser(request));
        // The navigation data is dropped from this local object unless the request has
        // include=nav.
        if (request.query().queryItemValue(QStringLiteral("include")) != QLatin1String("nav"))
            user.erase("nav");
        HttpResponse response = HttpResponse::json(user);
        // When a rotation is due, the reply also carries the cookie of the rotated session. The
        // client has to store it and use it from then on.
        if (accounts.takeRotation())
            response.headers.append(SampleAccounts::sessionCookieHeader(
                accounts.rotateSession(*accounts.sessionCookie(request))));
        return response;
    });

    backend.route(Method::Get, "/api/v1/client-flags", [&accounts](const HttpRequest &request) {
        if (auto refusal = accounts.requireSession(request))
            return *refusal;
        const boost::json::object user = *accounts.user(*accounts.sessionUser(request));
        // at() throws when the key is absent, so an account's user object must contain
        // feature_flags.
        return HttpResponse::json({{"feature_flags", user.at("feature_flags")}});
    });

    backend.route(Method::Post, "/api/v1/auth/desktop/init",
        [&accounts, &backend](const HttpRequest &request) {
            // A body that is absent or not an object leaves the pointers null and the challenge
            // empty, so the one test below refuses it.
            const auto body = request.jsonBody();
            const auto *object = body ? body->if_object() : nullptr;
            const auto *port = object ? object->if_contains("port") : nullptr;
            const QString challenge = object ? stringField(*object, "challenge") : QString();
            // The range check keeps the cast to quint16 exact: 70000 is refused here and does not
            // wrap to 4464. A PKCE S256 challenge is 32 hash bytes in unpadded base64url, which is
            // 43 characters.
            if (!port || !port->is_int64() || port->as_int64() <= 0 || port->as_int64() > 65535
                || challenge.size() != 43)
                return badRequest(
                    QStringLiteral("A loopback port and a PKCE challenge are needed."),
                    QStringLiteral("invalid_request"));
            const QString id = accounts.startDesktopSignIn(quint16(port->as_int64()), challenge);
            QUrl page = backend.origin();
            page.setPath(QStringLiteral("/auth/desktop/authorize"));
            page.setQuery(QUrlQuery {{QStringLiteral("session_id"), id}});
            return HttpResponse::json(
                {{"auth_url", page.toString().toStdString()}, {"session_id", id.toStdString()}});
        });

    backend.route(Method::Get, "/auth/desktop/authorize", [&accounts](const HttpRequest &request) {
        return approveDesktopSignIn(accounts, request);
    });

    backend.route(
        Method::Get, "/api/v1/auth/desktop/poll", [&accounts](const HttpRequest &request) {
            const QUrlQuery query = request.query();
            auto *signIn
                = accounts.desktopSignIn(query.queryItemValue(QStringLiteral("session_id")));
            if (!signIn)
                return badRequest(
                    QStringLiteral("Unknown sign-in."), QStringLiteral("unknown_sign_in"));
            // The verifier is tested before the state of the sign-in, so a caller with the wrong
            // one gets the same 400 whether or not the user has approved.
            if (!SampleAccounts::verifierMatches(
                    *signIn, query.queryItemValue(QStringLiteral("verifier"))))
                return badRequest(QStringLiteral("The verifier does not match."),
                    QStringLiteral("invalid_verifier"));
            // Waiting, refused and already finished sign-ins all give this same answer with status
            // 200, so a polling client cannot tell them apart and needs its own time limit.
            if (signIn->userId.isEmpty() || signIn->done)
                return HttpResponse::json({{"authenticated", false}});
            return signedInWithCookie(accounts, *signIn, {{"authenticated", true}});
        });

    backend.route(
        Method::Post, "/api/v1/auth/desktop/exchange", [&accounts](const HttpRequest &request) {
            const auto body = request.jsonBody();
            const auto *object = body ? body->if_object() : nullptr;
            auto *signIn
                = object ? accounts.desktopSignInByTicket(stringField(*object, "ticket")) : nullptr;
            // The null test must stay first because the others dereference signIn. An unknown
            // ticket, a used one and a wrong verifier share one reply.
            if (!signIn || signIn->done
                || !SampleAccounts::verifierMatches(*signIn, stringField(*object, "verifier")))
                return badRequest(QStringLiteral("The sign-in ticket is not valid."),
                    QStringLiteral("invalid_ticket"));
            return signedInWithCookie(accounts, *signIn, {{"ok", true}});
        });

    backend.route(Method::Get, "/auth/desktop/signed-in", [](const HttpRequest &request) {
        HttpResponse page;
        page.contentType = "text/html; charset=utf-8";
        // Only the presence of the parameter counts, not its value, and nothing from the query is
        // copied into the page.
        page.body = request.query().hasQueryItem(QStringLiteral("error"))
            ? "<!doctype html><title>OrvexTolvin</title><p>Sign-in failed. Return to OrvexTolvin "
              "and try again.</p>"
            : "<!doctype html><title>OrvexTolvin</title><p>You are signed in. You can close this "
              "tab.</p>";
        return page;
    });

    backend.route(Method::Get, "/auth/dev-login", [&accounts](const HttpRequest &request) {
        // Only a path of this site: never an open redirect.
        QString next = request.query().queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded);
        // A missing parameter is an empty string, which does not start with a slash and so leads
        // to the root page.
        if (!next.startsWith(QLatin1Char('/')) || next.startsWith(QLatin1String("//")))
            next = QStringLiteral("/");
        HttpResponse response = redirect(QUrl(next).toEncoded());
        response.headers.append(SampleAccounts::sessionCookieHeader(
            accounts.openSession(QString::fromLatin1(SampleAccounts::kOrdinaryUserId))));
        return response;
    });

    backend.route(Method::Post, "/auth/logout", [&accounts](const HttpRequest &request) {
        // Logging out without a cookie still succeeds and still sends the header that deletes it,
        // so a repeated logout is harmless.
        if (const auto cookie = accounts.sessionCookie(request))
            accounts.endSession(*cookie);
        HttpResponse response = HttpResponse::json({{"ok", true}});
        response.headers.append(SampleAccounts::deletedSessionCookieHeader());
        return response;
    });
}

} // namespace orvex::sample
