/*
 * Holds the backend's accounts in memory: two fixed users, their cookie sessions, CSRF tokens and
 * desktop sign-ins. A sign-in opens a session under a random cookie value; later requests are
 * traced from the Cookie header to that value and on to a user id. Session values and sign-in
 * times are kept in two maps under the same key, so code that opens, ends or rotates a session has
 * to update both.
 */
#include "sample_backend/sample_accounts.h"

#include "sample_backend/sample_backend.h"

#include <QCryptographicHash>
#include <QNetworkCookie>
#include <QRandomGenerator>
#include <QVersionNumber>

namespace orvex::sample {

namespace {

// llm_features_enabled appears twice, at the top level and under nav, and setLlmFeaturesEnabled
// keeps the two equal.
boost::json::object sampleUser(const char *id, const char *email, const char *name, bool admin)
{
    return boost::json::object {
        {"id", id},
        {"email", email},
        {"name", name},
        {"is_admin", admin},
        {"llm_features_enabled", true},
        {"unread_news_count", admin ? 0 : 3},
        {"nav",
            {{"panels_enabled", true}, {"tolvin_ai_enabled", true}, {"checklists_enabled", true},
                {"orvex_research_enabled", true}, {"llm_features_enabled", true},
                {"orvexwall_enabled", admin}}},
        {"feature_flags",
            {{"feature_panels", true}, {"feature_ask", true}, {"feature_right_rail", true},
                {"feature_checklists", !admin}, {"feature_orvex_research", true},
                {"feature_thesis", true}, {"feature_vaun", true}}},
    };
}

// Splits "1.4.2+7" into version 1.4.2 and build 7; a missing or non-numeric build counts as 0.
// Pairs compare by version first and then by build as a number, so 1.4.2+7 comes before 1.4.2+10.
std::pair<QVersionNumber, int> parsedVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('+'));
    return {QVersionNumber::fromString(parts.first()), parts.size() > 1 ? parts[1].toInt() : 0};
}

} // namespace

SampleAccounts::SampleAccounts(QObject *parent) : QObject(parent)
{
    _users.insert(
        kOrdinaryUserId, sampleUser(kOrdinaryUserId, "ada@example.com", "Ada Lindqvist", false));
    _users.insert(
        kAdministratorId, sampleUser(kAdministratorId, "admin@example.com", "Sam Okafor", true));
}

// Made on first use as a direct child of the backend, which is how later calls find it again.
SampleAccounts &SampleAccounts::of(SampleBackend &backend)
{
    if (auto *accounts = backend.findChild<SampleAccounts *>(QString(), Qt::FindDirectChildrenOnly))
        return *accounts;
    return *new SampleAccounts(&backend);
}

// Hands out a copy, so changing the result does not change the stored user.
std::optional<boost::json::object> SampleAccounts::user(const QString &id) const
{
    const auto found = _users.constFind(id);
    if (found == _users.constEnd())
        return std::nullopt;
    return *found;
}

// Replaces the whole set instead of merging, so a flag not passed in is gone afterwards. An
// unknown user id is ignored, and nav is left alone.
void SampleAccounts::setFeatureFlags(const QString &userId, boost::json::object flags)
{
    const auto found = _users.find(userId);
    if (found != _users.end())
        (*found)["feature_flags"] = std::move(flags);
}

void SampleAccounts::setLlmFeaturesEnabled(const QString &userId, bool enabled)
{
    const auto found = _users.find(userId);
    if (found == _users.end())
        return;
    (*found)["llm_features_enabled"] = enabled;
    (*found)["nav"].as_object()["llm_features_enabled"] = enabled;
}

QString SampleAccounts::randomToken()
{
    // 24 bytes encode to exactly 32 base64url characters, which fit in a cookie or a URL without
    // escaping.
    QByteArray bytes(24, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString SampleAccounts::openSession(const QString &userId)
{
    const QString value = randomToken();
    _sessions.insert(value, userId);
    _signedInAt.insert(value, QDateTime::currentDateTimeUtc());
    return value;
}

void SampleAccounts::endSession(const QString &cookieValue)
{
    _sessions.remove(cookieValue);
    _signedInAt.remove(cookieValue);
}

// Expects the value of an open session, whose user id carries over to the new value; the old value
// stops working at once.
QString SampleAccounts::rotateSession(const QString &cookieValue)
{
    const QString userId = _sessions.take(cookieValue);
    const QDateTime signedIn = _signedInAt.take(cookieValue);
    const QString value = openSession(userId);
    // A new cookie value is not a new sign-in.
    if (signedIn.isValid())
        _signedInAt.insert(value, signedIn);
    return value;
}

std::optional<QDateTime> SampleAccounts::signedInAt(const HttpRequest &request) const
{
    const std::optional<QString> cookie = sessionCookie(request);
    const auto found = cookie ? _signedInAt.constFind(*cookie) : _signedInAt.constEnd();
    if (found == _signedInAt.constEnd())
        return std::nullopt;
    return *found;
}

// Moves the sign-ins of all users into the past, for instance by an hour with 3600; later sign-ins
// are not affected.
void SampleAccounts::backdateSignIns(qint64 seconds)
{
    for (QDateTime &time : _signedInAt)
        time = time.addSecs(-seconds);
}

std::optional<QString> SampleAccounts::sessionCookie(const HttpRequest &request) const
{
    // parseCookies reads the Set-Cookie form, where a semicolon starts an attribute and a newline
    // starts the next cookie. Without the replacement, only the first cookie of "a=1; b=2" would
    // be found.
    for (const QNetworkCookie &cookie :
        QNetworkCookie::parseCookies(request.header("cookie").replace("; ", "\n"))) {
        if (cookie.name() == kSessionCookie)
            return QString::fromUtf8(cookie.value());
    }
    return std::nullopt;
}

std::optional<QString> SampleAccounts::sessionUser(const HttpRequest &request) const
{
    // No cookie, an unknown value and a disabled user all give the same empty result.
    const std::optional<QString> cookie = sessionCookie(request);
    const auto found = cookie ? _sessions.constFind(*cookie) : _sessions.constEnd();
    if (found == _sessions.constEnd() || _disabled.contains(*found))
        return std::nullopt;
    return *found;
}

void SampleAccounts::setDisabled(const QString &userId, bool disabled)
{
    if (!disabled) {
        _disabled.remove(userId);
        return;
    }
    _disabled.insert(userId);
    // The user's sessions are dropped, so enabling the account again does not bring them back; a
    // new sign-in is needed.
    _sessions.removeIf([&userId](const auto &session) { return session.value() == userId; });
}

// Nothing returned means the request may go on. A cookie that no longer leads to a user is also
// deleted in the client by the 401.
std::optional<HttpResponse> SampleAccounts::requireSession(const HttpRequest &request) const
{
    if (sessionUser(request))
        return std::nullopt;
    HttpResponse refusal = HttpResponse::error(
        401, QStringLiteral("Sign in to continue."), QStringLiteral("unauthenticated"));
    if (sessionCookie(request))
        refusal.headers.append(deletedSessionCookieHeader());
    return refusal;
}

QString SampleAccounts::issueCsrfToken()
{
    // Tokens are kept in two generations. When the current set is full it becomes the lapsing one,
    // and the tokens that were lapsing until then are dropped.
    if (_csrfTokens.size() >= kCsrfTokensKept)
        _lapsingCsrfTokens = std::exchange(_csrfTokens, {});
    const QString token = randomToken();
    _csrfTokens.insert(token.toLatin1());
    return token;
}

void SampleAccounts::revokeCsrfTokens()
{
    _csrfTokens.clear();
    _lapsingCsrfTokens.clear();
}

bool SampleAccounts::acceptsCsrfToken(const QByteArray &token)
{
    if (token.isEmpty())
        return false;
    // Using a lapsing token moves it back to the current set, so a token in use outlives idle
    // ones. Accepting a token does not use it up.
    if (_lapsingCsrfTokens.remove(token))
        _csrfTokens.insert(token);
    return _csrfTokens.contains(token);
}

bool SampleAccounts::clientTooOld(const QByteArray &clientVersion) const
{
    // With no minimum set, no client is too old. A version equal to the minimum passes.
    if (_minimumClientVersion.isEmpty())
        return false;
    return parsedVersion(QString::fromLatin1(clientVersion)) < parsedVersion(_minimumClientVersion);
}

QString SampleAccounts::startDesktopSignIn(quint16 port, const QString &challenge)
{
    const QString id = randomToken();
    _desktop.insert(id, DesktopSignIn {port, challenge, {}, {}, false});
    return id;
}

// Points at the stored entry, so the caller can fill in the sign-in through it; null for an
// unknown id.
SampleAccounts::DesktopSignIn *SampleAccounts::desktopSignIn(const QString &sessionId)
{
    const auto found = _desktop.find(sessionId);
    return found == _desktop.end() ? nullptr : &*found;
}

SampleAccounts::DesktopSignIn *SampleAccounts::desktopSignInByTicket(const QString &ticket)
{
    for (auto &signIn : _desktop) {
        // An empty ticket is refused, as it would otherwise match a sign-in whose own ticket is
        // still empty.
        if (!ticket.isEmpty() && signIn.ticket == ticket)
            return &signIn;
    }
    return nullptr;
}

// The S256 check of PKCE: the challenge must be the verifier's SHA-256 in base64url without
// padding, 43 characters for the 32 bytes.
bool SampleAccounts::verifierMatches(const DesktopSignIn &signIn, const QString &verifier)
{
    const QByteArray digest
        = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return !verifier.isEmpty()
        && digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        == signIn.challenge.toLatin1();
}

QPair<QByteArray, QByteArray> SampleAccounts::sessionCookieHeader(const QString &value)
{
    // Max-Age is in seconds and comes to 30 days.
    return {"Set-Cookie",
        QByteArray(kSessionCookie) + '=' + value.toLatin1()
            + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=2592000"};
}

QPair<QByteArray, QByteArray> SampleAccounts::deletedSessionCookieHeader()
{
    // The path has to equal the one the cookie was set with, or the browser would keep the old
    // cookie.
    return {"Set-Cookie",
        QByteArray(kSessionCookie)
            + "=; Path=/; HttpOnly; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT"};
}

} // namespace orvex::sample

#include "moc_sample_accounts.cpp"
