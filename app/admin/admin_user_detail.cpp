/*
 * Builds one user's detail record from the administration answer and derives what the page needs
 * from it. The account fields come from the nested "target_user" object, while preferences, masked
 * keys, favorites and views sit beside it and are read independently, so one missing part leaves
 * the others intact.
 */
#include "app/admin/admin_user_detail.h"

#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

using admin::stringOrNone;

QString valueText(const json::Value &value)
{
    // Strings are shown without JSON quotes; other kinds become compact JSON, such as true or
    // [1,2].
    if (value.is_string())
        return json::toQString(value.get_string());
    return QString::fromStdString(boost::json::serialize(value));
}

} // namespace

AdminUserDetail AdminUserDetail::fromJson(const json::Object &object)
{
    AdminUserDetail detail;
    static const json::Object kNoUser;
    const json::Object *found = json::objectAt(object, "target_user");
    // An empty object stands in for a missing user, so the reads below need no null checks. It is
    // static because `user` is a reference into it.
    const json::Object &user = found ? *found : kNoUser;
    detail.id = stringOrNone(json::find(user, "id")).value_or(QString());
    detail.email = stringOrNone(json::find(user, "email"));
    detail.displayName = stringOrNone(json::find(user, "display_name"));
    detail.googleId = stringOrNone(json::find(user, "google_id"));
    detail.locale = stringOrNone(json::find(user, "locale"));
    detail.createdAt = stringOrNone(json::find(user, "created_at"));
    detail.lastLoginAt = stringOrNone(json::find(user, "last_login_at"));
    detail.isAdmin = json::isTrue(user, "is_admin");
    detail.disabledAt = stringOrNone(json::find(user, "disabled_at"));
    detail.llmFeaturesEnabled = json::isTrue(user, "llm_features_enabled");
    if (const json::Object *preferences = json::objectAt(object, "preferences")) {
        for (const auto &[key, value] : *preferences)
            detail.preferences.append({json::toQString(key), valueText(value)});
    }
    if (const json::Value *hidden = json::find(object, "hidden_keys");
        hidden && hidden->is_array()) {
        for (const json::Value &key : hidden->get_array()) {
            // Other kinds are skipped, so the count in maskedKeysLine() covers the names kept
            // here.
            if (key.is_string())
                detail.hiddenKeys.append(json::toQString(key.get_string()));
        }
    }
    // A row without a usable symbol is kept with an empty one, here and in the recent views.
    for (const json::Object &favorite : admin::objectList(json::find(object, "favorites")))
        detail.favorites.append({stringOrNone(json::find(favorite, "symbol")).value_or(QString()),
            stringOrNone(json::find(favorite, "name"))});
    for (const json::Object &view : admin::objectList(json::find(object, "recent_views")))
        detail.recentViews.append({stringOrNone(json::find(view, "symbol")).value_or(QString()),
            admin::numberOrZero(json::find(view, "view_count")),
            stringOrNone(json::find(view, "last_view"))});
    return detail;
}

AdminUserDetail AdminUserDetail::withLlm(bool enabled) const
{
    // The change is made on a copy, so the record it is called on keeps its old value.
    AdminUserDetail copy = *this;
    copy.llmFeaturesEnabled = enabled;
    return copy;
}

QString AdminUserDetail::maskedKeysLine() const
{
    if (hiddenKeys.isEmpty())
        return {};
    // The names go in last, so a key that itself contains "%1" is not replaced by the count.
    return QStringLiteral("%1 keys are masked (secrets or oversized values): %2")
        .arg(hiddenKeys.size())
        .arg(hiddenKeys.join(QStringLiteral(", ")));
}

bool isSelfAccount(const OrvexApi &api, const QString &userId)
{
    // Holding the shared pointer keeps the user object alive while its id is read.
    const std::shared_ptr<const boost::json::object> user = api.user();
    const std::optional<QString> own = user ? stringOrNone(json::find(*user, "id")) : std::nullopt;
    // With no user, no id or an empty `userId` the answer is false, so two unknown accounts never
    // count as the same. Letter case is ignored: "AB1" matches "ab1".
    return own && !userId.isEmpty() && own->compare(userId, Qt::CaseInsensitive) == 0;
}

} // namespace orvex
