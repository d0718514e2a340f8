/*
 * Records which session a call began under and later tells whether the connection is still in it.
 * The constructor copies epoch, origin, user id and cookies, and each check compares them with the
 * connection's present values.
 */
#include "app/core/session_guard.h"

#include "app/core/api_connection.h"
#include "app/core/api_failure.h"

namespace orvex {

namespace {

boost::json::value userIdOf(const std::shared_ptr<const boost::json::object> &user)
{
    // No user and a user without an id both give null, so they compare as equal.
    if (!user)
        return nullptr;
    const auto *id = user->if_contains("id");
    return id ? *id : boost::json::value(nullptr);
}

} // namespace

OrvexSessionGuard::OrvexSessionGuard(ApiConnection &connection)
    : _connection(&connection),
      _epoch(connection.sessionEpoch()),
      _origin(connection.originText()),
      _userId(userIdOf(connection.user())),
      _cookies(connection.cookieJar().values())
{
}

bool OrvexSessionGuard::current() const
{
    // A destroyed connection counts as not current.
    return _connection && _connection->sessionEpoch() == _epoch
        && _connection->originText() == _origin && userIdOf(_connection->user()) == _userId
        && _connection->cookieJar().values() == _cookies;
}

void OrvexSessionGuard::ensureCurrent() const
{
    if (!current())
        throw ApiFailure(message(), 401);
}

void OrvexSessionGuard::acceptCookies()
{
    // Renews the cookies only: a changed epoch, origin or user id still fails the next check.
    if (_connection)
        _cookies = _connection->cookieJar().values();
}

const QString &OrvexSessionGuard::message() const
{
    static const QString text = QStringLiteral("Research account changed. Reopen the session.");
    return text;
}

} // namespace orvex
