/*
 * Guards the sample administration API and builds the state its handlers share. installAdminRoutes
 * makes one AdminState, registers the confirmation route and hands the same shared pointer to the
 * other installers. A route registered through adminRoute checks the session, then the
 * administrator right, then, for a write, the age of the confirmation, and only then runs its
 * handler. User rows are put together on demand, with stored changes laid over the base row, so a
 * change shows in the next read. The free functions at the end read request arguments and cut
 * pages.
 */
#include "sample_backend/admin_routes.h"

#include "sample_backend/admin_directory.h"
#include "sample_backend/admin_state.h"
#include "sample_backend/sample_accounts.h"

namespace orvex::sample {

namespace {

constexpr qint64 kConfirmationSeconds = 15 * 60;
// A confirmation is taken only from a session that signed in this recently.
constexpr qint64 kRecentSignInSeconds = 10 * 60;

std::string text(const QString &value)
{
    return value.toStdString();
}

} // namespace

// record() stamps the current time, so each of the two starting entries is back-dated straight
// after it is added, while audit.back() still refers to it. The older one goes in first because
// the log is kept oldest first.
AdminState::AdminState(SampleAccounts &accounts) : accounts(accounts)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    record(QString::fromLatin1(SampleAccounts::kAdministratorId), "user.login", "user",
        QString::fromLatin1(SampleAccounts::kAdministratorId));
    audit.back()["created_at"] = utc(now.addSecs(-3 * 3600));
    record(QString::fromLatin1(SampleAccounts::kAdministratorId), "cache.expire", "cache",
        QStringLiteral("quote"), {{"mode", "type"}, {"deleted", 12}});
    audit.back()["created_at"] = utc(now.addSecs(-2 * 3600));
}

QStringList AdminState::userIds()
{
    return {QString::fromLatin1(SampleAccounts::kOrdinaryUserId),
        QString::fromLatin1(SampleAccounts::kAdministratorId)};
}

QStringList AdminState::directoryIds()
{
    // The accounts that can sign in come first, so an unfiltered user list has them at offsets 0
    // and 1 and the generated users from offset 2 on.
    QStringList ids = userIds();
    for (int i = 0; i < AdminDirectory::size(); ++i)
        ids.append(AdminDirectory::idAt(i));
    return ids;
}

// Looks for a sign-in account first and then for a generated user; an id that is neither gives
// nullopt, which the user routes answer with 404. Stored changes replace fields by key, so they
// must use the key names of the row.
std::optional<boost::json::object> AdminState::userRow(const QString &id) const
{
    const std::optional<boost::json::object> user = accounts.user(id);
    if (!user) {
        const std::optional<int> generated = AdminDirectory::indexOf(id);
        if (!generated)
            return std::nullopt;
        boost::json::object row = AdminDirectory::row(*generated);
        // value() returns a copy that lives until the loop ends. A user without changes gives an
        // empty object, and the row stays as built.
        for (const auto &[key, value] : userChanges.value(id))
            row[key] = value;
        return row;
    }
    const bool administrator = id == QLatin1String(SampleAccounts::kAdministratorId);
    // The last sign-in is worked out from the clock on each call, 600 seconds back for the
    // administrator and 86400 (one day) for the other account, while the creation dates are fixed.
    boost::json::object row {{"id", text(id)}, {"email", user->at("email")},
        {"display_name", user->at("name")},
        {"created_at", administrator ? "2025-02-03T09:15:00Z" : "2025-06-11T16:42:10Z"},
        {"last_login_at",
            utc(QDateTime::currentDateTimeUtc().addSecs(administrator ? -600 : -86400))},
        {"is_admin", user->at("is_admin")}, {"disabled_at", nullptr},
        {"llm_features_enabled", user->at("llm_features_enabled")}};
    for (const auto &[key, value] : userChanges.value(id))
        row[key] = value;
    return row;
}

bool AdminState::isAdmin(const QString &id) const
{
    // Reads the row with its changes, not the bare account, so a toggled right counts from the
    // next request. An unknown id is no administrator. at() throws on a missing key, so generated
    // rows need "is_admin" too.
    const std::optional<boost::json::object> row = userRow(id);
    return row && row->at("is_admin") == true;
}

void AdminState::record(const QString &actor, const char *action, const char *targetType,
    const QString &targetId, boost::json::object metadata)
{
    const std::optional<boost::json::object> user = accounts.user(actor);
    // The id is the size before the push plus one: the two starting entries get 1 and 2, the next
    // gets 3. Ids stay unique only while no entry is removed. An actor without an account is
    // logged with a null email and name.
    audit.push_back({{"id", audit.size() + 1}, {"created_at", utc(QDateTime::currentDateTimeUtc())},
        {"actor_user_id", text(actor)}, {"actor_email", user ? user->at("email") : nullptr},
        {"actor_display_name", user ? user->at("name") : nullptr}, {"action", action},
        {"target_type", targetType}, {"target_id", text(targetId)}, {"ip", "127.0.0.1"},
        {"metadata", std::move(metadata)}});
}

void adminRoute(SampleBackend &backend, const std::shared_ptr<AdminState> &state,
    SampleBackend::Method method, const QString &relativePath, AdminHandler handler)
{
    const bool write = method != SampleBackend::Method::Get;
    // The confirmation is itself a POST. Without this exemption it would demand the confirmation
    // it is there to give, and no write could ever pass.
    const bool confirming = relativePath == QLatin1String("reauth");
    backend.route(method, QStringLiteral("/api/v1/admin/") + relativePath,
        [state, write, confirming, handler = std::move(handler)](const HttpRequest &request) {
            // This must come first: the next line dereferences sessionUser() without a check and
            // relies on a session being there.
            if (auto refusal = state->accounts.requireSession(request))
                return *refusal;
            const QString user = *state->accounts.sessionUser(request);
            // Other users must not learn that these routes exist.
            if (!state->isAdmin(user))
                return HttpResponse::error(
                    404, QStringLiteral("Not found"), QStringLiteral("not_found"));
            const QDateTime confirmed = state->confirmedAt.value(user);
            // A user who has not confirmed yet gets a null QDateTime, which isValid() catches.
            // With a confirmation at 12:00:00, a write at 12:15:00 is 900 seconds later and
            // passes; one at 12:15:01 is refused.
            if (write && !confirming
                && (!confirmed.isValid()
                    || confirmed.secsTo(QDateTime::currentDateTimeUtc()) > kConfirmationSeconds))
                return HttpResponse::error(
                    403, QStringLiteral("reauth_required"), QStringLiteral("reauth_required"));
            return handler(request, user);
        });
}

bool isText(const boost::json::value &value, const QString &text)
{
    return value.is_string() && value.get_string() == text.toStdString();
}

std::string utc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate).toStdString();
}

boost::json::object bodyObject(const HttpRequest &request)
{
    const std::optional<boost::json::value> body = request.jsonBody();
    return body && body->is_object() ? body->get_object() : boost::json::object {};
}

QString queryText(const HttpRequest &request, const char *key, const QString &fallback)
{
    const QUrlQuery query = request.query();
    const QString name = QString::fromLatin1(key);
    // The fallback stands in only for an absent parameter: "?q=" gives an empty string, not the
    // fallback.
    return query.hasQueryItem(name) ? query.queryItemValue(name, QUrl::FullyDecoded) : fallback;
}

HttpResponse invalid(const QString &sentence)
{
    return HttpResponse::error(400, sentence, QStringLiteral("invalid_request"));
}

boost::json::array page(const boost::json::array &rows, qint64 limit, qint64 offset)
{
    boost::json::array slice;
    // A negative offset starts at the first row, and an offset past the end gives an empty page.
    // Five rows with limit 2 and offset 4 give one row.
    for (qint64 i = std::max<qint64>(offset, 0);
         i < qint64(rows.size()) && qint64(slice.size()) < limit; ++i)
        slice.push_back(rows[std::size_t(i)]);
    return slice;
}

PageAsked pageAsked(const HttpRequest &request, qint64 defaultLimit, qint64 maxLimit)
{
    const auto limit = queryNumber(
        request, QStringLiteral("limit"), defaultLimit, 1, maxLimit, OutOfRange::Clamp);
    // The limit is read first, so when both values are malformed the answer names "limit". Callers
    // must test `refusal` before using the numbers, which are 0 in that case.
    if (!limit)
        return {0, 0, badQuery(QStringLiteral("limit"))};
    const auto offset
        = queryNumber(request, QStringLiteral("offset"), 0, 0, kAnyOffset, OutOfRange::Clamp);
    if (!offset)
        return {0, 0, badQuery(QStringLiteral("offset"))};
    return {*limit, *offset, std::nullopt};
}

void installAdminRoutes(SampleBackend &backend)
{
    // The route closures hold this pointer, which keeps the state alive after this function
    // returns.
    auto state = std::make_shared<AdminState>(SampleAccounts::of(backend));
    adminRoute(backend, state, SampleBackend::Method::Post, QStringLiteral("reauth"),
        [state](const HttpRequest &request, const QString &administrator) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            const std::optional<QDateTime> signedIn = state->accounts.signedInAt(request);
            // The two time limits add up: a sign-in can be confirmed for 10 minutes and the
            // confirmation covers 15, so one sign-in allows writes for at most 25 minutes.
            if (!signedIn || signedIn->secsTo(now) > kRecentSignInSeconds)
                return HttpResponse::error(403,
                    QStringLiteral("Sign in again to confirm it is you: your last sign-in was "
                                   "more than 10 minutes ago."),
                    QStringLiteral("recent_sign_in_required"));
            // insert() replaces an earlier confirmation, so confirming again restarts the 15
            // minutes.
            state->confirmedAt.insert(administrator, now);
            state->record(administrator, "admin.reauth", "user", administrator);
            return HttpResponse::json(
                boost::json::object {{"ok", true}, {"reauth_at", now.toSecsSinceEpoch()}});
        });
    installAdminOperationRoutes(backend, state);
    installAdminUserRoutes(backend, state);
    installAdminFlagRoutes(backend, state);
    installAdminPromptGapRoutes(backend, state);
    installAdminBlogRoutes(backend, state);
}

} // namespace orvex::sample
