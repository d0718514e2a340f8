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

bool matches(const boost::json::object &row, const QString &search)
{
    for (const char *key : {"email", "display_name"}) {
        const boost::json::value &value = row.at(key);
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
        if (!state->userRow(id))
            return unknownUser();
        boost::json::object changes = state->userChanges.value(id);
        if (auto refusal = change(request, administrator, changes))
            return *refusal;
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
            for (const QString &id : AdminState::userIds()) {
                const boost::json::object row = *state->userRow(id);
                if (search.isEmpty() || matches(row, search))
                    rows.push_back(row);
            }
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
            for (const auto &[key, users] : state->overrides) {
                if (const auto found = users.find(id); found != users.end()) {
                    boost::json::object entry = found->second;
                    entry["key"] = key.toStdString();
                    overrides.push_back(entry);
                }
            }
            boost::json::array activity;
            for (const boost::json::object &entry : state->audit) {
                if (isText(entry.at("target_id"), id))
                    activity.push_back(entry);
            }
            return HttpResponse::json(boost::json::object {{"user", *row},
                {"feature_flags", state->accounts.user(id)->at("feature_flags")},
                {"flag_overrides", std::move(overrides)}, {"recent_audit", std::move(activity)}});
        });
    for (const bool disable : {true, false}) {
        adminRoute(backend, state, Method::Post,
            disable ? QStringLiteral("users/{id}/disable") : QStringLiteral("users/{id}/enable"),
            userChange(state, disable ? "user.disable" : "user.enable",
                [state, disable](const HttpRequest &request, const QString &administrator,
                    boost::json::object &changes) -> std::optional<HttpResponse> {
                    const QString id = request.params.value(QStringLiteral("id"));
                    if (disable && id == administrator)
                        return invalid(QStringLiteral("You cannot disable your own account."));
                    changes["disabled_at"] = disable
                        ? boost::json::value(utc(QDateTime::currentDateTimeUtc()))
                        : boost::json::value(nullptr);
                    state->accounts.setDisabled(id, disable);
                    return std::nullopt;
                }));
    }
    adminRoute(backend, state, Method::Post, QStringLiteral("users/{id}/toggle-admin"),
        userChange(state, "user.toggle_admin",
            [state](const HttpRequest &request, const QString &administrator,
                boost::json::object &changes) -> std::optional<HttpResponse> {
                const QString id = request.params.value(QStringLiteral("id"));
                if (id == administrator)
                    return invalid(
                        QStringLiteral("You cannot change your own administrator access."));
                changes["is_admin"] = !state->isAdmin(id);
                return std::nullopt;
            }));
    adminRoute(backend, state, Method::Put, QStringLiteral("users/{id}/llm-enabled"),
        userChange(state, "user.llm_enabled",
            [](const HttpRequest &request, const QString &,
                boost::json::object &changes) -> std::optional<HttpResponse> {
                const boost::json::object body = bodyObject(request);
                const boost::json::value *enabled = body.if_contains("enabled");
                if (!enabled || !enabled->is_bool())
                    return invalid(QStringLiteral("Say whether the AI features are enabled."));
                changes["llm_features_enabled"] = enabled->get_bool();
                return std::nullopt;
            }));
}

} // namespace orvex::sample
