/*
 * Turns the server's user list into rows and pages, and formats optional timestamps as UTC text;
 * the two date functions share one helper and differ only in the pattern.
 */
#include "app/admin/admin_users.h"

#include "app/models/reading_rules.h"

namespace orvex {

namespace {

using admin::stringOrNone;

QString utcText(const std::optional<QString> &timestamp, const QString &format)
{
    // A missing timestamp and one that does not parse both become nullopt here, so both show the
    // same dash.
    const std::optional<QDateTime> time = timestamp ? parseDateTime(*timestamp) : std::nullopt;
    return time ? time->toUTC().toString(format) : QStringLiteral("—");
}

} // namespace

AdminUserRow AdminUserRow::fromJson(const json::Object &object)
{
    // The values are matched to fields by position, so they must follow the order declared in
    // AdminUserRow.
    return {stringOrNone(json::find(object, "id")).value_or(QString()),
        stringOrNone(json::find(object, "email")), stringOrNone(json::find(object, "display_name")),
        stringOrNone(json::find(object, "created_at")),
        stringOrNone(json::find(object, "last_login_at")), json::isTrue(object, "is_admin"),
        stringOrNone(json::find(object, "disabled_at"))};
}

AdminUsersPage AdminUsersPage::fromJson(const json::Object &object)
{
    AdminUsersPage page;
    for (const json::Object &row : admin::objectList(json::find(object, "users"))) {
        const json::Value *id = json::find(row, "id");
        if (id && id->is_string())
            page.rows.append(AdminUserRow::fromJson(row));
    }
    // The total is the server's own figure, so a row skipped above does not lower it.
    page.total = admin::numberOrZero(json::find(object, "total"));
    return page;
}

QString adminUtcDate(const std::optional<QString> &timestamp)
{
    return utcText(timestamp, QStringLiteral("yyyy-MM-dd"));
}

QString adminUtcMinute(const std::optional<QString> &timestamp)
{
    return utcText(timestamp, QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace orvex
