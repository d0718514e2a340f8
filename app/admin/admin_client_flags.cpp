/*
 * Turns decoded JSON rows into client flag records. Identifying text goes through json::textOr,
 * while stringOrNone covers the optional fields and yields nothing for a missing, empty or
 * non-string value.
 */
#include "app/admin/admin_client_flags.h"

#include "app/models/reading_rules.h"

namespace orvex {

using admin::stringOrNone;

AdminClientFlag AdminClientFlag::fromJson(const json::Object &object)
{
    AdminClientFlag flag;
    flag.key = json::textOr(object, "key");
    flag.description = json::textOr(object, "description");
    flag.owner = json::textOr(object, "owner");
    flag.defaultEnabled = json::isTrue(object, "default_enabled");
    // A missing, empty or non-string status reads as "active". Other text is kept as sent, and
    // live() holds for it unless it is "retired".
    flag.status = stringOrNone(json::find(object, "status")).value_or(QStringLiteral("active"));
    flag.targetRetireOn = stringOrNone(json::find(object, "target_retire_on"));
    flag.createdAt = stringOrNone(json::find(object, "created_at"));
    flag.updatedAt = stringOrNone(json::find(object, "updated_at"));
    flag.retiredAt = stringOrNone(json::find(object, "retired_at"));
    flag.overrideCount = admin::numberOrZero(json::find(object, "override_count"));
    // usages stays unset unless an array came, so "no list" and an empty list remain distinct.
    // Non-string elements are skipped: ["a", 3] gives one path.
    if (const json::Value *usages = json::find(object, "usages"); usages && usages->is_array()) {
        QStringList paths;
        for (const json::Value &path : usages->get_array()) {
            if (path.is_string())
                paths.append(json::toQString(path.get_string()));
        }
        flag.usages = paths;
    }
    return flag;
}

AdminClientFlagOverride AdminClientFlagOverride::fromJson(const json::Object &object)
{
    return {json::textOr(object, "user_id"), stringOrNone(json::find(object, "email")),
        stringOrNone(json::find(object, "name")), json::isTrue(object, "enabled"),
        stringOrNone(json::find(object, "set_by")), stringOrNone(json::find(object, "updated_at"))};
}

} // namespace orvex
