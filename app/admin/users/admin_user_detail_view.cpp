/*
 * Turns one account's detail and the outcome of changing it into the wording an admin sees. The
 * action list is derived purely from the current admin and disabled state, so it has to be built
 * again once either changes. Failures are sorted by exception type and status, and whatever has no
 * wording of its own here falls back to the general admin message.
 */
#include "app/admin/users/admin_user_detail_view.h"

#include "app/admin/admin_reauth.h"
#include "app/admin/admin_operations.h"
#include "app/admin/admin_users.h"
#include "app/core/api_failure.h"

namespace orvex {

// The list has exactly two entries, the admin toggle first. An enabled admin gets "Remove admin"
// and "Disable user"; a disabled non-admin gets "Make admin" and "Enable user".
QList<AdminUserAction> adminUserActions(const AdminUserDetail &detail)
{
    const QString who = detail.who();
    QList<AdminUserAction> actions;
    if (detail.isAdmin)
        actions.append({AdminUserActionKind::toggleAdmin, QStringLiteral("admin-user-toggle-admin"),
            QStringLiteral("Remove admin"), QStringLiteral("Remove admin access"),
            QStringLiteral("Remove admin access from %1?").arg(who), QStringLiteral("Remove admin"),
            QStringLiteral("Removed admin access.")});
    else
        actions.append({AdminUserActionKind::toggleAdmin, QStringLiteral("admin-user-toggle-admin"),
            QStringLiteral("Make admin"), QStringLiteral("Make admin"),
            QStringLiteral("Give %1 admin access?").arg(who), QStringLiteral("Make admin"),
            QStringLiteral("Made %1 an admin.").arg(who)});
    if (detail.disabledAt)
        actions.append({AdminUserActionKind::enable, QStringLiteral("admin-user-enable"),
            QStringLiteral("Enable user"), QStringLiteral("Enable user"),
            QStringLiteral("Re-enable %1?").arg(who), QStringLiteral("Enable"),
            QStringLiteral("Enabled %1.").arg(who)});
    else
        actions.append({AdminUserActionKind::disable, QStringLiteral("admin-user-disable"),
            QStringLiteral("Disable user"), QStringLiteral("Disable user"),
            QStringLiteral("Disable %1? They will be blocked from signing in.").arg(who),
            QStringLiteral("Disable"), QStringLiteral("Disabled %1.").arg(who)});
    return actions;
}

QString adminUserActionMessage(std::exception_ptr failure)
{
    // Rethrowing is the way to inspect the type behind an exception_ptr, so the pointer must not
    // be null. The empty handlers let control drop to the general message below.
    try {
        std::rethrow_exception(failure);
    } catch (const AdminReauthRequired &) {
    } catch (const ApiFailure &apiFailure) {
        // The marker is accepted in either the message or the code. A 409 without it is some other
        // conflict and gets the general message.
        const bool self = apiFailure.message().contains(QLatin1String("cannot_modify_self"))
            || apiFailure.code() == QLatin1String("cannot_modify_self");
        if (apiFailure.status() == 409 && self)
            return QStringLiteral(
                "You cannot change your own admin or disabled state. Ask another admin to do it.");
        if (apiFailure.status() == 404)
            return QStringLiteral("This user no longer exists.");
    } catch (...) {
    }
    return adminFailureMessage(failure);
}

QString adminRecentViewText(const AdminRecentView &view)
{
    const QString time = view.lastView ? adminUtcMinute(view.lastView) : QStringLiteral("—");
    return QStringLiteral("%1 views, last %2 UTC").arg(adminCount(view.viewCount), time);
}

} // namespace orvex
