#pragma once

#include "app/admin/admin_operations.h"
#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <optional>

// What the operations sections show, as pure functions of their records.
namespace orvex {

// "42.5%"; "—" for none.
ORVEX_APP_EXPORT QString adminPercent(std::optional<double> value);
// Whole days and hours: "3d 4h", "0d 5h"; "—" for none.
ORVEX_APP_EXPORT QString adminUptime(std::optional<qint64> seconds);
// The six host tiles of a sample, label and value, in order.
ORVEX_APP_EXPORT QList<QPair<QString, QString>> adminHostTileTexts(const AdminHostLatest &sample);
// "<host> · sampled <time>".
ORVEX_APP_EXPORT QString adminHostSubtitle(const AdminHostLatest &sample);
// The height of a card's table: 230 when empty, else the rows and the header.
ORVEX_APP_EXPORT int adminCardTableHeight(int rows);
// The first present of e-mail, display name and user id.
ORVEX_APP_EXPORT QString adminActorName(const AdminAuditEntry &entry);
ORVEX_APP_EXPORT QString adminSpendUserName(const AdminTokenUser &user);

// "Stale: last sample 16 min ago" when the sample is more than 15 minutes old at `now`.
ORVEX_APP_EXPORT std::optional<QString> adminHostStaleLabel(
    const std::optional<AdminHostLatest> &latest, const QDateTime &now);
// A window as the selector writes it: "6 h" below a day, else whole days "3 d".
ORVEX_APP_EXPORT QString adminHostWindowText(qint64 hours);

// "Users 101–117", "No rows" for an empty page (50 users a page).
ORVEX_APP_EXPORT QString adminSpendRangeText(qint64 page, int rows);

// A typed number clamped to 1..`upper`, `fallback` when it is not a whole number.
ORVEX_APP_EXPORT qint64 adminClampedInput(const QString &typed, qint64 upper, qint64 fallback);

// The user text of a failed cache action.
ORVEX_APP_EXPORT QString adminCacheFailureMessage(std::exception_ptr failure);
// "Cleared 12 entries on process 4242." and the server's warning on a second line.
ORVEX_APP_EXPORT QString adminMemClearNotice(const AdminMemClearResult &result);

} // namespace orvex
