#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One account in the administrators' user list.
struct ORVEX_APP_EXPORT AdminUserRow {
    QString id;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> createdAt;
    std::optional<QString> lastLoginAt;
    bool isAdmin = false;
    std::optional<QString> disabledAt; // set: the account is disabled

    static AdminUserRow fromJson(const json::Object &object);
};

// One page of the user list; rows without a text "id" are left out.
struct ORVEX_APP_EXPORT AdminUsersPage {
    QList<AdminUserRow> rows;
    qint64 total = 0;

    static AdminUsersPage fromJson(const json::Object &object);
};

// "2024-03-05" in UTC; "—" for nothing or a text that is not an ISO 8601 date-time. A time
// without an offset is local time.
ORVEX_APP_EXPORT QString adminUtcDate(const std::optional<QString> &timestamp);
// "2024-03-05 14:07" in UTC, by the same rules.
ORVEX_APP_EXPORT QString adminUtcMinute(const std::optional<QString> &timestamp);

} // namespace orvex
