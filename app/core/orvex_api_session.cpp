// OrvexApi: the cookie session, its persistence, sign-in and the flags of the signed-in user.
#include "app/core/orvex_api.h"

#include "app/core/api_failure.h"
#include "app/core/backend_origin.h"
#include "app/core/desktop_sign_in.h"
#include "app/core/image_disk_cache.h"
#include "app/core/json_read.h"
#include "app/core/session_guard.h"
#include "app/core/session_store.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

const QString kMePath = QStringLiteral("/api/v1/auth/me");

// A count that is absent or not an integer reads as 0.
qint64 unreadCountOf(const boost::json::object &user)
{
    return json::integer(user, "unread_news_count").value_or(0);
}

} // namespace

QString OrvexApi::account() const
{
    return sessionAccountFor(origin());
}

std::shared_ptr<OrvexSessionGuard> OrvexApi::captureSessionGuard()
{
    return std::make_shared<OrvexSessionGuard>(*_connection);
}

// The record carries account(), the same text savedCookies() compares on the way back, and keeps
// the session marks, so a restored jar still knows which cookies it must hold on to.
boost::json::object OrvexApi::storedRecord() const
{
    return boost::json::object {{"origin", json::toStdString(account())},
        {"cookies", cookieJar().toList(CookieJar::SessionMarks::marked)}};
}

// Unlike storedRecord(), this uses the plain origin text and leaves the session marks out. The
// user is JSON null while nobody is signed in.
boost::json::object OrvexApi::exportSession() const
{
    boost::json::object session {{"origin", json::toStdString(originText())},
        {"cookies", cookieJar().toList(CookieJar::SessionMarks::none)}};
    session["user"] = user() ? boost::json::value(*user()) : boost::json::value(nullptr);
    return session;
}

// Runs store actions strictly one after another: each waits for the one before it and ignores its
// failure, so a failed write cannot stop a later removal. Failures of the action itself are
// swallowed too, so awaiting the result tells when the action has ended, not whether it worked.
SharedResult<> OrvexApi::withStore(StoreAction action)
{
    // The action may change the record, which would leave a read made ahead of it stale;
    // restoreSession() then reads the store again.
    _storedAhead.reset();
    if (!_sessionStore) {
        SharedResult<> done;
        done.setDone();
        return done;
    }
    // Everything comes in as a parameter because a coroutine keeps its parameters in its frame,
    // while captures would die with this temporary lambda. Holding the action there also keeps the
    // action's own captures alive while it is suspended.
    const auto queued = [](SharedResult<> previous, std::shared_ptr<SessionStore> store,
                            StoreAction action, QPointer<OrvexApi> api) -> QCoro::Task<> {
        try {
            co_await previous;
        } catch (...) {
        }
        try {
            co_await action(*store, api);
        } catch (...) {
        }
    };
    _storeQueue
        = SharedResult<>::fromTask(queued(_storeQueue, _sessionStore, std::move(action), this));
    return _storeQueue;
}

// The account is fixed now, but ownership and cookies are read when the action's turn comes, so
// the newest jar is written. An empty jar removes the record.
SharedResult<> OrvexApi::persistSession()
{
    const QString account = this->account();
    return withStore([account](SessionStore &store, QPointer<OrvexApi> api) -> QCoro::Task<> {
        // A forget queued meanwhile wins: only the owner writes.
        if (!api || !api->_ownsStoredSession)
            co_return;
        if (api->cookieJar().isEmpty())
            co_await store.remove(account);
        else
            co_await store.write(account, api->storedRecord());
    });
}

SharedResult<> OrvexApi::forgetSession()
{
    // Dropped at once, before the removal is queued, so a write already waiting in the queue finds
    // no owner and does nothing.
    _ownsStoredSession = false;
    _responseCache->wipeStore();
    spawn(ImageDiskCache::instance()->clear(), nullptr);
    const QString account = this->account();
    return withStore([account](SessionStore &store, QPointer<OrvexApi>) -> QCoro::Task<> {
        co_await store.remove(account);
    });
}

// Clears only what is in memory; the stored record stays, which restoreSession() relies on when
// the backend fails. The signal comes last, so listeners see the whole state cleared.
void OrvexApi::clearSession()
{
    _connection->nextEpoch();
    _responseCache->clear();
    _connection->setUser(nullptr);
    _flags.reset();
    dropCsrfToken();
    _connection->cookieJar().clear();
    _unreadNewsCount = 0;
    _ownsStoredSession = false;
    emit changed();
}

void OrvexApi::endRefusedSession()
{
    // Must come before clearSession(), which resets the ownership. A record this client does not
    // own is left alone.
    if (_ownsStoredSession)
        forgetSession();
    clearSession();
}

std::optional<CookieJar> OrvexApi::savedCookies(const boost::json::object &record) const
{
    if (json::stringAt(record, "origin") != account())
        return std::nullopt;
    const auto *cookies = record.if_contains("cookies");
    if (!cookies || !cookies->is_array())
        return std::nullopt;
    CookieJar jar = CookieJar::fromList(cookies->get_array());
    if (jar.isEmpty())
        return std::nullopt;
    return jar;
}

// Flags and unread count are read before the object is moved away. Taking ownership here is what
// lets a following persistSession() write.
void OrvexApi::holdUser(boost::json::object user)
{
    _flags.adopt(user.contains("feature_flags") ? user.at("feature_flags") : boost::json::value());
    _unreadNewsCount = unreadCountOf(user);
    _connection->setUser(std::make_shared<const boost::json::object>(std::move(user)));
    _connection->nextEpoch();
    _ownsStoredSession = true;
    emit changed();
}

// True means a user is held; false means no store, no usable record or a session the backend
// refused. Other failures of the user request are rethrown. This client may be destroyed during a
// wait, so self is checked before members are used again.
QCoro::Task<bool> OrvexApi::restoreSession()
{
    if (!_sessionStore)
        co_return false;
    if (user())
        co_return true;
    QPointer<OrvexApi> self(this);
    const std::shared_ptr<SessionStore> store = _sessionStore;
    std::optional<boost::json::object> record;
    // The exchange empties the member, so a read made ahead serves one restore only.
    if (auto ahead = std::exchange(_storedAhead, std::nullopt))
        record = co_await *ahead;
    else
        record = co_await store->read(account());
    if (!self || !record)
        co_return false;
    const std::optional<CookieJar> saved = savedCookies(*record);
    if (!saved) {
        co_await forgetSession();
        co_return false;
    }

    _connection->nextEpoch();
    _responseCache->clear();
    // The jar must be filled before signedInUser(), whose request is what proves the stored
    // cookies.
    _connection->cookieJar() = *saved;
    dropCsrfToken();
    try {
        boost::json::object user = co_await signedInUser();
        if (!self)
            co_return false;
        holdUser(std::move(user));
        // The record is rewritten only when the cookie values have changed since it was read.
        if (cookieJar().values() != saved->values())
            co_await persistSession();
        co_return true;
    } catch (const SessionExpired &) {
    } catch (...) {
        // The backend is away: the record stays for the next attempt.
        if (self)
            clearSession();
        throw;
    }
    // Only an expired session gets here. The removal waits until after the handlers because C++
    // forbids co_await inside a catch block.
    if (self)
        co_await forgetSession();
    co_return false;
}

void OrvexApi::readStoredSessionAhead()
{
    if (!_sessionStore)
        return;
    // The store stays alive for the read, whatever happens to this client.
    const auto read = [](std::shared_ptr<SessionStore> store,
                          QString account) -> QCoro::Task<std::optional<boost::json::object>> {
        auto record = co_await store->read(std::move(account));
        co_return record;
    };
    _storedAhead = SharedResult<std::optional<boost::json::object>>::fromTask(
        read(_sessionStore, account()));
}

QCoro::Task<boost::json::object> OrvexApi::signedInUser()
{
    return get(kMePath, {.query = {{QStringLiteral("include"), QStringLiteral("nav")}}});
}

QCoro::Task<boost::json::object> OrvexApi::completeSignIn()
{
    QPointer<OrvexApi> self(this);
    boost::json::object user = co_await signedInUser();
    if (!self)
        throw ApiConnection::closedFailure();
    // The cookies that signed the user in are the ones a flood of new cookies must not push out;
    // a restored session's come marked from its record.
    _connection->cookieJar().holdAsSession();
    // Must precede persistSession(), which writes nothing until the session is owned. A copy is
    // held because the caller gets the user as well.
    holdUser(user);
    co_await persistSession();
    co_return user;
}

// Swaps the user object alone: flags, unread count, epoch and ownership stay as they were.
void OrvexApi::replaceUser(boost::json::object user)
{
    _connection->setUser(std::make_shared<const boost::json::object>(std::move(user)));
    emit changed();
}

// Returns true once flags for the same user were taken in, even if they changed nothing; a failed
// request gives false instead of throwing.
QCoro::Task<bool> OrvexApi::refreshClientFlags()
{
    const auto userId = [this]() -> std::optional<boost::json::value> {
        const auto *id = user() ? user()->if_contains("id") : nullptr;
        if (!id || id->is_null())
            return std::nullopt;
        return *id;
    };
    const std::optional<boost::json::value> noted = userId();
    if (!noted)
        co_return false;
    QPointer<OrvexApi> self(this);
    boost::json::object answer;
    try {
        answer = co_await get(QStringLiteral("/api/v1/client-flags"));
    } catch (...) {
        co_return false;
    }
    const auto *flags = answer.if_contains("feature_flags");
    // The id is compared again because another user may have signed in during the wait, and these
    // flags are not theirs. The self check must come first, as userId() reads this object.
    if (!self || !flags || !flags->is_object() || userId() != noted)
        co_return false;
    if (_flags.adopt(*flags))
        emit changed();
    co_return true;
}

QCoro::Task<boost::json::object> OrvexApi::signInWithGoogle()
{
    return signInThroughBrowser(*this);
}

QCoro::Task<boost::json::object> OrvexApi::signIn()
{
    return signInForDevelopment(*this);
}

QCoro::Task<> OrvexApi::signOut()
{
    return signOutOfBackend(*this);
}

} // namespace orvex
