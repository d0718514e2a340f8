// OrvexApi: construction, the client's own state and the gates.
#include "app/core/orvex_api.h"

#include "app/core/backend_origin.h"
#include "app/core/backend_outage.h"
#include "app/core/build_info.h"
#include "app/core/json_read.h"

namespace orvex {

// Builds the client around its ApiConnection, recreates one from an exported session, shuts it
// down and answers the feature gates. The connection holds the user and the cookies, so its
// signals drive this object: changes are passed on, new cookies are persisted if this client owns
// the stored session, and a refused session goes to endRefusedSession. The gates combine two
// sources, the signed-in user's JSON and the client flags. The connection has to be built before
// the response cache, which takes its clock.
OrvexApi::OrvexApi(ApiOptions options, QObject *parent)
    : QObject(parent),
      _connection(std::make_unique<ApiConnection>(
          checkedOrigin(options.origin.value_or(QStringLiteral(ORVEXTOLVIN_API))),
          options.clock ? *options.clock : Clock::system(), BuildInfo::current().clientVersion())),
      _sessionStore(std::move(options.sessionStore)),
      _responseCache(std::make_unique<JsonResponseCache>(
          _connection->clock(), std::move(options.responseStore), isBackendOutage))
{
    // With nothing queued yet, storeQueue() has to hand out a finished result; a pending one would
    // leave its waiter without an operation to complete it.
    _storeQueue.setDone();
    connect(_connection.get(), &ApiConnection::changed, this, &OrvexApi::changed);
    // Ownership is read when the cookies change, not when connecting, so a client that comes to
    // own the stored session later needs no new connection.
    connect(_connection.get(), &ApiConnection::cookiesChanged, this, [this] {
        if (_ownsStoredSession)
            persistSession();
    });
    connect(_connection.get(), &ApiConnection::sessionRefused, this, &OrvexApi::endRefusedSession);
}

OrvexApi::~OrvexApi()
{
    // Calls in flight fail now, while the state they unwind through still exists.
    close();
}

std::unique_ptr<OrvexApi> OrvexApi::fromSession(const boost::json::object &session, Clock *clock)
{
    // No session store is passed, and cached answers stay in memory only. A missing "origin"
    // becomes an empty text rather than none, so the build-time origin does not take its place.
    auto api = std::make_unique<OrvexApi>(
        ApiOptions {json::stringAt(session, "origin").value_or(QString()), nullptr, clock});
    if (const auto *cookies = session.if_contains("cookies"); cookies && cookies->is_array())
        api->_connection->cookieJar() = CookieJar::fromList(cookies->get_array());
    // Feature flags are adopted only along with a user; a session without one keeps the default
    // flag set.
    if (const auto *user = session.if_contains("user"); user && user->is_object()) {
        api->_connection->setUser(std::make_shared<const boost::json::object>(user->as_object()));
        if (const auto *flags = session.if_contains("feature_flags"))
            api->_flags.adopt(*flags);
    }
    return api;
}

void OrvexApi::setUnreadNewsCount(qint64 count)
{
    // Setting the same count again, say 3 over 3, emits nothing, so listeners are not woken for a
    // value they already show.
    if (_unreadNewsCount == count)
        return;
    _unreadNewsCount = count;
    emit changed();
}

void OrvexApi::close()
{
    _responseCache->clear();
    _connection->close();
}

// ---- gates ----

bool OrvexApi::navFlag(const char *key) const
{
    if (!user())
        return false;
    // `nav` points into the user object that the connection holds; the pointer returned by user()
    // is a temporary and keeps nothing alive after its statement.
    const auto *nav = json::objectAt(*user(), "nav");
    const auto *value = nav ? nav->if_contains(key) : nullptr;
    // Only a JSON true opens the gate: a missing key, 1 or "true" all count as false.
    return value && value->is_bool() && value->as_bool();
}

bool OrvexApi::canUsePanels() const
{
    return navFlag("panels_enabled") && flag(QStringLiteral("feature_panels"));
}

bool OrvexApi::canUseThesis() const
{
    // Needs three things through canUsePanels: feature_thesis, feature_panels and the user's
    // panels_enabled. Closing panels therefore closes this gate too.
    return flag(QStringLiteral("feature_thesis")) && canUsePanels();
}

bool OrvexApi::canUseVaun() const
{
    return flag(QStringLiteral("feature_vaun")) && canUsePanels();
}

bool OrvexApi::canUseCompass() const
{
    return navFlag("tolvin_ai_enabled") && flag(QStringLiteral("feature_ask"));
}

bool OrvexApi::canUseChecklists() const
{
    return navFlag("checklists_enabled") && flag(QStringLiteral("feature_checklists"));
}

bool OrvexApi::canUseOrvexResearch() const
{
    return navFlag("orvex_research_enabled") && flag(QStringLiteral("feature_orvex_research"));
}

bool OrvexApi::canUseOrvexWall() const
{
    // Decided by the user's navigation entry alone; no client flag can switch it off.
    return navFlag("orvexwall_enabled");
}

bool OrvexApi::canUseRightRail() const
{
    // The reverse case: a client flag and a signed-in user, with no navigation entry involved.
    return flag(QStringLiteral("feature_right_rail")) && user();
}

bool OrvexApi::canUseTranscriptResearch() const
{
    // Read from the top level of the user object, not from its "nav" part as navFlag does.
    return user() && json::isTrue(*user(), "llm_features_enabled");
}

bool OrvexApi::isAdmin() const
{
    return user() && json::isTrue(*user(), "is_admin");
}

} // namespace orvex

#include "moc_orvex_api.cpp"
