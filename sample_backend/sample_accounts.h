#pragma once

#include "sample_backend/http_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// The accounts of the sample backend: two sample users, their sessions (the session cookie),
// CSRF tokens, desktop sign-ins in progress and the oldest client version still served.
// One instance per backend; every area's routes reach it with `of`.
class SampleAccounts : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSessionCookie = "orvex_session";
    static constexpr const char *kOrdinaryUserId = "u-1001";
    static constexpr const char *kAdministratorId = "u-9001";

    static SampleAccounts &of(SampleBackend &backend);

    // The user record (with "nav" and "feature_flags"), or nothing for an unknown id.
    std::optional<boost::json::object> user(const QString &id) const;
    void setFeatureFlags(const QString &userId, boost::json::object flags);
    // Whether the account may use AI features (its "llm_features_enabled", also in "nav").
    void setLlmFeaturesEnabled(const QString &userId, bool enabled);

    // Sessions: a new cookie value per sign-in; a rotation replaces the value.
    QString openSession(const QString &userId);
    void endSession(const QString &cookieValue);
    QString rotateSession(const QString &cookieValue);
    // The user id of the request's session cookie, or nothing.
    std::optional<QString> sessionUser(const HttpRequest &request) const;
    std::optional<QString> sessionCookie(const HttpRequest &request) const;
    // When the request's session signed in (a rotated cookie keeps its sign-in time).
    std::optional<QDateTime> signedInAt(const HttpRequest &request) const;
    // Moves every sign-in `seconds` into the past (tests of rules about recent sign-ins).
    void backdateSignIns(qint64 seconds);
    // When set, the next "/api/v1/auth/me" rotates the session cookie (once).
    void rotateOnNextCheck() { _rotateNext = true; }
    bool takeRotation() { return std::exchange(_rotateNext, false); }
    // 401 in the error shape unless the request carries a live session.
    std::optional<HttpResponse> requireSession(const HttpRequest &request) const;
    // Disabling a user ends their sessions; none of theirs is honoured until they are enabled.
    void setDisabled(const QString &userId, bool disabled);

    // A token in use stays valid; one left unused while kCsrfTokensKept to twice as many newer
    // ones were issued lapses, so that fetching tokens does not grow the backend.
    static constexpr qsizetype kCsrfTokensKept = 1000;
    QString issueCsrfToken();
    bool acceptsCsrfToken(const QByteArray &token);
    void revokeCsrfTokens();

    // Requests whose "X-Client-Version" is older than this are answered 426; empty = any.
    void setMinimumClientVersion(const QString &version) { _minimumClientVersion = version; }
    const QString &minimumClientVersion() const { return _minimumClientVersion; }
    bool clientTooOld(const QByteArray &clientVersion) const;

    // Desktop sign-ins: init, the browser's approval, then poll or ticket exchange.
    struct DesktopSignIn {
        quint16 port = 0;
        QString challenge;
        QString userId;
        QString ticket;
        bool done = false;
    };
    QString startDesktopSignIn(quint16 port, const QString &challenge);
    DesktopSignIn *desktopSignIn(const QString &sessionId);
    // The sign-in a ticket was issued for, when the verifier matches its challenge.
    DesktopSignIn *desktopSignInByTicket(const QString &ticket);
    static bool verifierMatches(const DesktopSignIn &signIn, const QString &verifier);

    // "Set-Cookie" headers that set and delete the session cookie.
    static QPair<QByteArray, QByteArray> sessionCookieHeader(const QString &value);
    static QPair<QByteArray, QByteArray> deletedSessionCookieHeader();

private:
    explicit SampleAccounts(QObject *parent);
    static QString randomToken();

    QHash<QString, boost::json::object> _users;
    QHash<QString, QString> _sessions; // cookie value -> user id
    QHash<QString, QDateTime> _signedInAt; // cookie value -> sign-in time
    QSet<QString> _disabled; // user ids
    QSet<QByteArray> _csrfTokens; // issued or used since the last lapse
    QSet<QByteArray> _lapsingCsrfTokens; // valid until the next lapse
    QHash<QString, DesktopSignIn> _desktop; // session id -> sign-in
    QString _minimumClientVersion;
    bool _rotateNext = false;
};

} // namespace orvex::sample
