/*
 * Lists users, shows one in detail and changes their disabled state, administrator right and AI
 * features. Reads get their rows from AdminState::userRow. Writes go through userChange, which
 * finds the user, lets a small function edit a copy of the stored changes, then saves the copy,
 * logs it and answers the new row. Disabling and enabling also reach SampleAccounts when the user
 * has an account there; the other changes live only in AdminState.
 */
#include "sample_backend/admin_directory.h"
#include "sample_backend/admin_state.h"
#include "sample_backend/sample_accounts.h"

namespace orvex::sample {

namespace {

using Method = SampleBackend::Method;

HttpResponse unknownUser()
{
    return HttpResponse::error(
        404, QStringLiteral("user_not_found"), QStringLiteral("user_not_found"));
}

// An administrator may not change their own admin or disabled state.
HttpResponse selfChange()
{
    return HttpResponse::error(
        409, QStringLiteral("cannot_modify_self"), QStringLiteral("cannot_modify_self"));
}

// What the detail adds for the accounts that can sign in.
boost::json::object signInExtras()
{
    // These values are fixed and the same for each account that can sign in, apart from
    // "last_view", which is one hour before the request.
    return {{"preferences",
                {{"theme", "light"}, {"default_chart_range", "1Y"}, {"compact_tables", false}}},
        {"hidden_keys", boost::json::array {"broker_api_key"}},
        {"favorites", boost::json::array {{{"symbol", "ALPN"}, {"name", "Alpine Networks"}}}},
        {"recent_views",
            boost::json::array {{{"symbol", "ALPN"}, {"view_count", 12},
                {"last_view", utc(QDateTime::currentDateTimeUtc().addSecs(-3600))}}}}};
}

bool matches(const boost::json::object &row, const QString &search)
{
    for (const char *key : {"email", "display_name"}) {
        const boost::json::value &value = row.at(key);
        // A value that is not a string, such as null, counts as no match instead of failing.
        if (value.is_string()
            && QString::fromStdString(std::string(value.get_string()))
                   .contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A change of one user by another administrator; `change` answers the row's new fields.
AdminHandler userChange(const std::shared_ptr<AdminState> &state, const char *action,
    std::function<std::optional<HttpResponse>(
        const HttpRequest &request, const QString &administrator, boost::json::object &changes)>
        change)
{
    return [state, action, change](const HttpRequest &request, const QString &administrator) {
        const QString id = request.params.value(QStringLiteral("id"));
        // The user is looked up before `change` runs, so an unknown id gets 404 whatever the body
        // holds. The check also covers the dereference of userRow() in the answer below.
        if (!state->userRow(id))
            return unknownUser();
        // This is a copy of all changes made to the user so far, so earlier ones survive the new
        // one. If `change` refuses, the copy is dropped and nothing is saved or logged.
        boost::json::object changes = state->userChanges.value(id);
        if (auto refusal = change(request, administrator, changes))
            return *refusal;
        // Saving has to come before the answer, because userRow() reads the stored changes. The
        // log entry carries the whole accumulated set: toggling the administrator right after a
        // disable logs "disabled_at" as well as "is_admin".
        state->userChanges.insert(id, changes);
        state->record(administrator, action, "user", id, changes);
        return HttpResponse::json(boost::json::object {{"user", *state->userRow(id)}});
    };
}

} // namespace

void installAdminUserRoutes(SampleBackend &backend, const std::shared_ptr<AdminState> &state)
{
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/users"),
        [state](const HttpRequest &request, const QString &) {
            const QString search = queryText(request, "q").trimmed();
            const PageAsked asked = pageAsked(request, 25, 100);
            if (asked.refusal)
                return *asked.refusal;
            boost::json::array rows;
            for (const QString &id : AdminState::directoryIds()) {
                // The dereference relies on userRow() knowing every id that directoryIds() lists;
                // the two must stay in step.
                const boost::json::object row = *state->userRow(id);
                if (search.isEmpty() || matches(row, search))
                    rows.push_back(row);
            }
            // "total" counts the rows that match the search, before paging. With 30 matches, limit
            // 25 and offset 25, the page has 5 rows and the total is still 30.
            return HttpResponse::json(
                boost::json::object {{"users", page(rows, asked.limit, asked.offset)},
                    {"total", rows.size()}, {"limit", asked.limit}, {"offset", asked.offset}});
        });
    adminRoute(backend, state, Method::Get, QStringLiteral("dashboard/users/{id}"),
        [state](const HttpRequest &request, const QString &) {
            const QString id = request.params.value(QStringLiteral("id"));
            const std::optional<boost::json::object> row = state->userRow(id);
            if (!row)
                return unknownUser();
            boost::json::array overrides;
            // Overrides are stored by flag and then by user, so each flag is searched for this
            // user. The flag's name exists only as the map key and is added to a copy of the
            // entry.
            for (const auto &[key, users] : state->overrides) {
                if (const auto found = users.find(id); found != users.end()) {
                    boost::json::object entry = found->second;
                    entry["key"] = key.toStdString();
                    overrides.push_back(entry);
                }
            }
            boost::json::array activity;
            // These are the entries about this user, not those of actions the user took, in log
            // order with the oldest first.
            for (const boost::json::object &entry : state->audit) {
                if (isText(entry.at("target_id"), id))
                    activity.push_back(entry);
            }
            // The row exists at this point, so an id without a directory index belongs to an
            // account that can sign in.
            const std::optional<int> generated = AdminDirectory::indexOf(id);
            // The extras are the base of the answer; the assignments below replace a field of the
            // same name.
            boost::json::object answer
                = generated ? AdminDirectory::extras(*generated) : signInExtras();
            boost::json::object target = *row;
            target["google_id"] = "g-" + id.toStdString();
            // Generated users with index 1, 5, 9 and so on get "de-DE"; the others and the sign-in
            // accounts get "en-US".
            target["locale"] = generated && *generated % 4 == 1 ? "de-DE" : "en-US";
            answer["target_user"] = target;
            answer["user"] = *row;
            const std::optional<boost::json::object> account = state->accounts.user(id);
            answer["feature_flags"]
                = account ? account->at("feature_flags") : boost::json::object {};
            answer["flag_overrides"] = std::move(overrides);
            answer["recent_audit"] = std::move(activity);
            return HttpResponse::json(answer);
        });
    // Registers both routes from one body. The handler captures `disable` by value, so each keeps
    // its own setting after the loop ends.
    for (const bool disable : {true, false}) {
        adminRoute(backend, state, Method::Post,
            disable ? QStringLiteral("users/{id}/disable") : QStringLiteral("users/{id}/enable"),
            userChange(state, disable ? "user.disable" : "user.enable",
                [state, disable](const HttpRequest &request, const QString &administrator,
                    boost::json::object &changes) -> std::optional<HttpResponse> {
                    const QString id = request.params.value(QStringLiteral("id"));
                    if (id.compare(administrator, Qt::CaseInsensitive) == 0)
                        return selfChange();
                    // Enabling stores an explicit null instead of removing the key, so it also
                    // overrides a date in the base row. Both branches are wrapped in json::value
                    // because the conditional operator needs a common type.
                    changes["disabled_at"] = disable
                        ? boost::json::value(utc(QDateTime::currentDateTimeUtc()))
                        : boost::json::value(nullptr);
                    // Generated users have no account to disable; for them only the row changes.
                    if (state->accounts.user(id))
                        state->accounts.setDisabled(id, disable);
                    return std::nullopt;
                }));
    }
    adminRoute(backend, state, Method::Post, QStringLiteral("users/{id}/toggle-admin"),
        userChange(state, "user.toggle_admin",
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &changes) -> std::optional<HttpResponse> {
                const QString id = request.params.value(QStringLiteral("id"));
                if (id.compare(administrator, Qt::CaseInsensitive) == 0)
                    return selfChange();
                // isAdmin() includes earlier changes, so a second toggle undoes the first.
                // adminRoute asks the same function, so the new right decides that user's next
                // request.
                changes["is_admin"] = !state->isAdmin(id);
                return std::nullopt;
            }));
    adminRoute(backend, state, Method::Put, QStringLiteral("users/{id}/llm-enabled"),
        userChange(state, "user.llm_enabled",
            [](const HttpRequest &request, const QString &,
                boost::json::object &changes) -> std::optional<HttpResponse> {
                const boost::json::object body = bodyObject(request);
                // if_contains() points into `body`, which is why the object is kept in a named
                // variable.
                const boost::json::value *enabled = body.if_contains("enabled");
                // Only a JSON boolean is taken: the string "true" or the number 1 is refused, and
                // userChange then saves nothing.
                if (!enabled || !enabled->is_bool())
                    return invalid(QStringLiteral("Say whether the AI features are enabled."));
                changes["llm_features_enabled"] = enabled->get_bool();
                return std::nullopt;
            }));
}

} // namespace orvex::sample
