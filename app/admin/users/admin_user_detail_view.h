#pragma once

#include "app/admin/admin_user_detail.h"
#include "app/app_export.h"

#include <QList>
#include <QString>

#include <exception>

namespace orvex {

enum class AdminUserActionKind { toggleAdmin, enable, disable };

// One button of the actions card with its dialog and the notice shown once it worked.
struct AdminUserAction {
    AdminUserActionKind kind;
    QString key;
    QString label;
    QString title;
    QString message;
    QString confirmLabel;
    QString notice;
};

// The admin toggle, then enable or disable, as the account's state asks.
ORVEX_APP_EXPORT QList<AdminUserAction> adminUserActions(const AdminUserDetail &detail);

// The text for a failed change of a user.
ORVEX_APP_EXPORT QString adminUserActionMessage(std::exception_ptr failure);

// "12 views, last 2024-03-05 14:07 UTC".
ORVEX_APP_EXPORT QString adminRecentViewText(const AdminRecentView &view);

} // namespace orvex
