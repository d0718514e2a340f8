/*
 * Serves the administrator's client flag routes: listing, creating, changing and retiring flags,
 * and setting or clearing one user's override. Installing the routes seeds the flags first; the
 * handlers then share the state's flag list and its overrides, which are keyed by flag key and
 * then by user id. Routes for a single flag go through a wrapper that finds the flag by its key
 * and answers 404 for an unknown or retired one. When an existing flag or an override changes, the
 * resulting value is written into the accounts' own feature flags, so the flag and the override
 * map must be up to date before that step.
 */
#include "sample_backend/admin_directory.h"
#include "sample_backend/admin_state.h"
#include "sample_backend/sample_accounts.h"

#include <QRegularExpression>

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;

// Sends the code as both the error code and the message, so the two cannot drift apart.
HttpResponse flagError(int status, const char *code)
{
    // The console maps these codes to its own sentences.
    return HttpResponse::error(status, QString::fromLatin1(code), QString::fromLatin1(code));
}

// Returns a pointer into state.flags, so writing through it edits the stored flag; do not keep it
// across an append to that list. Retired flags are found too, and null means that no flag has the
// key.
boost::json::object *findFlag(AdminState &state, const QString &key)
{
    for (boost::json::object &flag : state.flags) {
        if (isText(flag.at("key"), key))
            return &flag;
    }
    return nullptr;
}

// The flag as listed, with its current override count.
boost::json::object listed(const AdminState &state, boost::json::object flag)
{
    // Uses find because the state is const here; a flag without an entry in the map counts as zero
    // overrides.
    const auto overrides
        = state.overrides.find(QString::fromStdString(std::string(flag.at("key").as_string())));
    // The flag was passed by value, so the count goes into the answer only and is not stored with
    // the flag.
    flag["override_count"] = overrides == state.overrides.end() ? 0 : overrides->second.size();
    return flag;
}

// What the user's apps read for `key`: their override, else the flag's default.
void publish(AdminState &state, const boost::json::object &flag, const QString &userId)
{
    // Overrides may exist for directory users who have no account. Nothing is written for them,
    // and their override lives in the map alone.
    const std::optional<boost::json::object> user = state.accounts.user(userId);
    if (!user)
        return;
    const QString key = QString::fromStdString(std::string(flag.at("key").as_string()));
    // The flags are copied, changed in one place and written back as a whole, so the user's other
    // flags keep their values.
    boost::json::object flags = user->at("feature_flags").as_object();
    // Indexing adds an empty entry when the flag has no overrides yet. That is harmless to the
    // listing, which counts an empty entry as zero.
    const auto &overrides = state.overrides[key];
    const auto found = overrides.find(userId);
    // An override wins even when it equals the default. With a default of false and an override of
    // true the account reads true; once the override is erased, the same call writes false again.
    flags[key.toStdString()]
        = found != overrides.end() ? found->second.at("enabled") : flag.at("default_enabled");
    state.accounts.setFeatureFlags(userId, flags);
}

using FlagHandler = std::function<HttpResponse(
    const HttpRequest &request, const QString &administrator, boost::json::object &flag)>;

// A route of one registered flag that is not retired.
AdminHandler liveFlag(const std::shared_ptr<AdminState> &state, FlagHandler handler)
{
    // The flag is looked up on every request, since flags can be added or retired between two
    // calls. The handler gets a reference into state.flags and must not append to that list while
    // using it.
    return [state, handler](const HttpRequest &request, const QString &administrator) {
        boost::json::object *flag = findFlag(*state, request.params.value(QStringLiteral("key")));
        if (!flag || flag->at("status") == "retired")
            return flagError(404, "flag_not_found");
        return handler(request, administrator, *flag);
    };
}

// Builds the starting flags from two sources: the ordinary account's feature flags, which all
// become active, and a fixed table that covers the other statuses.
void seedFlags(AdminState &state)
{
    const std::string created = "2026-01-05T10:00:00Z";
    // The ordinary account must exist before seeding, because the lookup result is dereferenced at
    // once. Its current values become the defaults of the flags.
    const boost::json::object defaults
        = state.accounts.user(QString::fromLatin1(SampleAccounts::kOrdinaryUserId))
              ->at("feature_flags")
              .as_object();
    for (const auto &[key, enabled] : defaults) {
        // Turns a key into readable words: "feature_dark_mode" loses "feature_", becomes "dark
        // mode" and is described as "Gates dark mode."
        const QString words = QString::fromStdString(std::string(key))
                                  .remove(QStringLiteral("feature_"))
                                  .replace(u'_', u' ');
        // Seeded flags carry the same fields as those made by the create route, because handlers
        // read "key", "status" and "default_enabled" with at(), which throws when a field is
        // absent.
        state.flags.push_back(
            {{"key", key}, {"description", ("Gates " + words + ".").toStdString()},
                {"owner", "desktop"}, {"default_enabled", enabled}, {"status", "active"},
                {"target_retire_on", nullptr}, {"created_at", created}, {"updated_at", created},
                {"retired_at", nullptr}, {"usages", boost::json::array {}}});
    }
    // Flags at every stage of their life, some with overrides for directory users.
    struct Seeded {
        const char *key;
        const char *description;
        const char *owner;
        bool enabled;
        const char *status;
        // Null when there is no planned date; it is then stored as JSON null.
        const char *retireOn;
        // The number of source paths to make up for the flag.
        int usages;
        // The number of directory users who get an override, taken at indices 1, 12, 23 and so on.
        // The largest value, 5, reaches index 45, so the directory must be longer than that.
        int overrides;
    };
    // The retired rows have no overrides, which matches the retire route, where a flag's overrides
    // are erased.
    const Seeded seeded[] = {
        {"overview_v2", "The redesigned overview page.", "web", false, "active", "2027-03-31", 0,
            3},
        {"compact_sidebar", "A narrower sidebar with icons only.", "desktop", true, "active",
            nullptr, 0, 1},
        {"legacy_charts", "The old chart renderer.", "desktop", true, "deprecated", "2027-01-15", 3,
            2},
        {"old_search", "Search through the previous index.", "search", false, "deprecated", nullptr,
            0, 0},
        {"beta_export", "CSV export of panel tables.", "", true, "active", nullptr, 0, 0},
        {"voice_v1", "The first voice assistant.", "voice", false, "retired", nullptr, 0, 0},
        {"wall_preview", "The market wall before launch.", "markets", false, "retired", nullptr, 0,
            0},
        {"earnings_digest", "A weekly digest of earnings calls.", "research", false, "active",
            "2027-06-30", 0, 5},
    };
    const std::string retired = "2026-10-01T08:00:00Z";
    for (const Seeded &flag : seeded) {
        boost::json::array usages;
        // For "legacy_charts" with 3 usages this gives app/shell/legacy_charts_0.cpp,
        // app/ui/legacy_charts_1.cpp and app/ui/legacy_charts_2.cpp.
        for (int i = 0; i < flag.usages; ++i)
            usages.push_back(boost::json::string("app/" + std::string(i == 0 ? "shell" : "ui") + "/"
                + flag.key + "_" + std::to_string(i) + ".cpp"));
        // The string_view makes this a comparison of text; comparing the bare pointers would
        // compare addresses.
        const bool isRetired = std::string_view(flag.status) == "retired";
        state.flags.push_back({{"key", flag.key}, {"description", flag.description},
            {"owner", flag.owner}, {"default_enabled", flag.enabled}, {"status", flag.status},
            {"target_retire_on", flag.retireOn ? boost::json::value(flag.retireOn) : nullptr},
            {"created_at", created}, {"updated_at", "2026-11-20T14:30:00Z"},
            {"retired_at", isRetired ? boost::json::value(retired) : nullptr},
            {"usages", std::move(usages)}});
        // The remainders vary the entries in a repeatable way. For i = 3 the user is at directory
        // index 34, the override is off, the administrator set it, and it is dated 2026-11-23.
        // Taking i modulo 9 keeps the day between 20 and 28.
        for (int i = 0; i < flag.overrides; ++i) {
            const boost::json::object row = AdminDirectory::row(i * 11 + 1);
            const QString userId = AdminDirectory::idAt(i * 11 + 1);
            state.overrides[QString::fromLatin1(flag.key)][userId]
                = {{"user_id", row.at("id")}, {"email", row.at("email")},
                    {"name", row.at("display_name")}, {"enabled", i % 2 == 0},
                    {"set_by", i % 3 == 0 ? SampleAccounts::kAdministratorId : "u-2003"},
                    {"updated_at", "2026-11-2" + std::to_string(i % 9) + "T10:00:00Z"}};
        }
    }
}

} // namespace

// Call this once per state, since seeding appends flags without looking for duplicates. The
// handlers hold the shared pointer by value, which keeps the state alive as long as they are.
void installAdminFlagRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state)
{
    seedFlags(*state);
    adminRoute(backend, state, Method::Get, QStringLiteral("client-flags"),
        [state](const HttpRequest &, const QString &) {
            // Retired flags are listed as well; only the routes for a single flag hide them.
            boost::json::array flags;
            for (const boost::json::object &flag : state->flags)
                flags.push_back(listed(*state, flag));
            return HttpResponse::json(boost::json::object {{"flags", std::move(flags)}});
        });
    adminRoute(backend, state, Method::Post, QStringLiteral("client-flags"),
        [state](const HttpRequest &request, const QString &administrator) {
            const boost::json::object body = bodyObject(request);
            // One letter plus 2 to 63 more characters gives the length of 3 to 64. The \A and \z
            // anchors also refuse a trailing newline, which $ would let through.
            static const QRegularExpression keyShape(QStringLiteral("\\A[a-z][a-z0-9_]{2,63}\\z"));
            const boost::json::value *key = body.if_contains("key");
            // A missing key or one that is not text becomes an empty string, which the pattern
            // refuses, so every malformed key gets the same answer.
            const QString keyText = key && key->is_string()
                ? QString::fromStdString(std::string(key->get_string()))
                : QString();
            if (!keyShape.match(keyText).hasMatch())
                return invalid(QStringLiteral("A flag key is lowercase snake_case, 3-64 "
                                              "characters, starting with a letter."));
            // The search includes retired flags, so the key of a retired flag cannot be used
            // again.
            if (findFlag(*state, keyText))
                return flagError(409, "flag_exists");
            const boost::json::value *retireOn = body.if_contains("target_retire_on");
            const std::string now = utc(QDateTime::currentDateTimeUtc());
            // Only a JSON true turns the default on; a missing value, the number 1 or the text
            // "true" leaves it off. Description, owner and retirement date are stored as they were
            // sent.
            boost::json::object flag {{"key", keyText.toStdString()},
                {"description", body.contains("description") ? body.at("description") : ""},
                {"owner", body.contains("owner") ? body.at("owner") : ""},
                {"default_enabled",
                    body.contains("default_enabled") && body.at("default_enabled") == true},
                {"status", "active"}, {"target_retire_on", retireOn ? *retireOn : nullptr},
                {"created_at", now}, {"updated_at", now}, {"retired_at", nullptr},
                {"usages", boost::json::array {}}};
            // The list takes a copy, and the answer is built from the local flag. Appending may
            // move the stored flags, so no pointer from findFlag may be used after this.
            state->flags.push_back(flag);
            state->record(administrator, "client_flag.create", "client_flag", keyText);
            return HttpResponse::json(boost::json::object {{"flag", listed(*state, flag)}}, 201);
        });
    adminRoute(backend, state, Method::Patch, QStringLiteral("client-flags/{key}"),
        liveFlag(state,
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &flag) {
                const boost::json::object body = bodyObject(request);
                // Checked before anything is written, so a refused request leaves the flag as it
                // was. "retired" is refused here because retiring also has to clear the overrides
                // and stamp the time.
                if (const auto *status = body.if_contains("status");
                    status && *status != "active" && *status != "deprecated")
                    return invalid(
                        QStringLiteral("A flag is active or deprecated; retire it to end it."));
                // Only these fields can be changed; others in the body, such as "key" or "usages",
                // are ignored. An absent field keeps its value, while a field sent as null is
                // stored as null.
                for (const char *key :
                    {"description", "owner", "default_enabled", "status", "target_retire_on"}) {
                    if (const auto *value = body.if_contains(key))
                        flag[key] = *value;
                }
                // The usages are rebuilt on every update from the resulting status. Changing just
                // the owner of the deprecated "legacy_charts" therefore replaces its three seeded
                // paths with app/core/legacy_charts.cpp.
                flag["usages"] = flag.at("status") == "deprecated"
                    ? boost::json::array {(
                        "app/core/" + std::string(flag.at("key").as_string()) + ".cpp")
                                              .c_str()}
                    : boost::json::array {};
                flag["updated_at"] = utc(QDateTime::currentDateTimeUtc());
                const QString key = request.params.value(QStringLiteral("key"));
                // The default may have changed, so each signing account is written again, after
                // all the edits above. Accounts with an override keep the override's value.
                for (const QString &userId : AdminState::userIds())
                    publish(*state, flag, userId);
                state->record(administrator, "client_flag.update", "client_flag", key, body);
                return HttpResponse::json(boost::json::object {{"flag", listed(*state, flag)}});
            }));
    adminRoute(backend, state, Method::Post, QStringLiteral("client-flags/{key}/retire"),
        liveFlag(state,
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &flag) {
                const QString key = request.params.value(QStringLiteral("key"));
                flag["status"] = "retired";
                flag["retired_at"] = utc(QDateTime::currentDateTimeUtc());
                flag["default_enabled"] = false;
                // The overrides must go before publishing. With no override left and the default
                // off, each account then reads false; published earlier, an account with an
                // override of true would stay on.
                state->overrides.erase(key);
                for (const QString &userId : AdminState::userIds())
                    publish(*state, flag, userId);
                state->record(administrator, "client_flag.retire", "client_flag", key);
                return HttpResponse::json(boost::json::object {{"flag", listed(*state, flag)}});
            }));
    adminRoute(backend, state, Method::Get, QStringLiteral("client-flags/{key}/users"),
        liveFlag(
            state, [state](const HttpRequest &request, const QString &, boost::json::object &) {
                const QString key = request.params.value(QStringLiteral("key"));
                boost::json::array overrides;
                // A flag without overrides gives an empty list and not an error.
                for (const auto &[userId, entry] : state->overrides[key])
                    overrides.push_back(entry);
                return HttpResponse::json(boost::json::object {
                    {"key", key.toStdString()}, {"overrides", std::move(overrides)}});
            }));
    adminRoute(backend, state, Method::Put, QStringLiteral("client-flags/{key}/users/{user_id}"),
        liveFlag(state,
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &flag) {
                const QString key = request.params.value(QStringLiteral("key"));
                const QString userId = request.params.value(QStringLiteral("user_id"));
                // Directory users are accepted here too, although publishing has no account to
                // write to for them.
                const std::optional<boost::json::object> row = state->userRow(userId);
                if (!row)
                    return flagError(404, "user_not_found");
                const boost::json::object body = bodyObject(request);
                const boost::json::value *enabled = body.if_contains("enabled");
                // Only a real boolean is taken, because publish copies this value unchanged into
                // the account's flags.
                if (!enabled || !enabled->is_bool())
                    return invalid(
                        QStringLiteral("Say whether the flag is on or off for this user."));
                // Email and name are copied as they are now, so the entry does not follow later
                // changes to the user.
                boost::json::object entry {{"user_id", userId.toStdString()},
                    {"email", row->at("email")}, {"name", row->at("display_name")},
                    {"enabled", *enabled}, {"set_by", administrator.toStdString()},
                    {"updated_at", utc(QDateTime::currentDateTimeUtc())}};
                // A second request for the same user replaces the entry, so the override count
                // stays the same. It has to be stored before publishing, which reads it from this
                // map.
                state->overrides[key][userId] = entry;
                publish(*state, flag, userId);
                state->record(administrator, "client_flag.override", "user", userId,
                    {{"key", key.toStdString()}, {"enabled", *enabled}});
                return HttpResponse::json(boost::json::object {{"override", entry}});
            }));
    adminRoute(backend, state, Method::Delete, QStringLiteral("client-flags/{key}/users/{user_id}"),
        liveFlag(state,
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &flag) {
                const QString key = request.params.value(QStringLiteral("key"));
                const QString userId = request.params.value(QStringLiteral("user_id"));
                if (!state->userRow(userId))
                    return flagError(404, "user_not_found");
                // The erase returns 0 or 1. Clearing an override that does not exist still
                // succeeds, with "cleared" false and no entry in the audit log.
                const bool cleared = state->overrides[key].erase(userId) > 0;
                // With the override gone, this writes the flag's default back to the account.
                publish(*state, flag, userId);
                if (cleared)
                    state->record(administrator, "client_flag.clear_override", "user", userId,
                        {{"key", key.toStdString()}});
                return HttpResponse::json(boost::json::object {{"cleared", cleared}});
            }));
}

} // namespace orvex::sample
