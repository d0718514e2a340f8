#include "app/core/session_guard.h"

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"

namespace orvex {

namespace {

boost::json::value userIdOf(const std::shared_ptr<const boost::json::object> &user)
{
    if (!user)
        return nullptr;
    const auto *id = user->if_contains("id");
    return id ? *id : boost::json::value(nullptr);
}

} // namespace

OrvexSessionGuard::OrvexSessionGuard(OrvexApi &api)
    : _api(&api),
      _epoch(api.sessionEpoch()),
      _origin(api.originText()),
      _userId(userIdOf(api.user())),
      _cookies(api.cookieJar().values())
{
}

bool OrvexSessionGuard::current() const
{
    return _api && _api->sessionEpoch() == _epoch && _api->originText() == _origin
        && userIdOf(_api->user()) == _userId && _api->cookieJar().values() == _cookies;
}

void OrvexSessionGuard::ensureCurrent() const
{
    if (!current())
        throw ApiFailure(message(), 401);
}

void OrvexSessionGuard::acceptCookies()
{
    if (_api)
        _cookies = _api->cookieJar().values();
}

const QString &OrvexSessionGuard::message() const
{
    static const QString text = QStringLiteral("Research account changed. Reopen the session.");
    return text;
}

} // namespace orvex
