/*
 * Turns operations records, failures and typed input into the texts and numbers that the admin
 * pages show. Nothing here builds widgets or keeps state, and the staleness check takes the
 * current time from its caller. Absent measurements become a dash, while absent names fall back to
 * the next identifier.
 */
#include "app/admin/ops/admin_ops_view.h"

#include "app/admin/admin_reauth.h"
#include "app/core/api_failure.h"
#include "app/models/decimal_text.h"

#include "base/task_runner.h"

namespace orvex {

namespace {

const QString kDash = QStringLiteral("—");

} // namespace

QString adminPercent(std::optional<double> value)
{
    // The value is already in percent, not a fraction: 0.5 reads "0.5%".
    return value ? fixedDecimal(*value, 1) + u'%' : kDash;
}

QString adminUptime(std::optional<qint64> seconds)
{
    if (!seconds)
        return kDash;
    const qint64 days = *seconds / 86400;
    // Minutes are dropped, not rounded: 277199 s is one second short of 3d 5h and reads "3d 4h".
    const qint64 hours = (*seconds % 86400) / 3600;
    return QStringLiteral("%1d %2h").arg(days).arg(hours);
}

QList<QPair<QString, QString>> adminHostTileTexts(const AdminHostLatest &sample)
{
    return {
        {QStringLiteral("CPU"), adminPercent(sample.cpuPercent)},
        {QStringLiteral("Memory"), adminPercent(sample.memPercent)},
        {QStringLiteral("Disk /"), adminPercent(sample.diskRootPercent)},
        {QStringLiteral("Load (1m)"), sample.load1 ? fixedDecimal(*sample.load1, 2) : kDash},
        {QStringLiteral("Processes"),
            sample.processCount ? QString::number(*sample.processCount) : kDash},
        {QStringLiteral("Uptime"), adminUptime(sample.uptimeSeconds)},
    };
}

QString adminHostSubtitle(const AdminHostLatest &sample)
{
    return sample.hostname + QStringLiteral(" · sampled ") + adminTime(sample.sampledAt);
}

int adminCardTableHeight(int rows)
{
    // 44 is the row height that adminCardTable sets, and the two must agree. Three rows give 132 +
    // 38 + 2 = 172.
    return rows == 0 ? 230 : rows * 44 + 38 + 2;
}

QString adminActorName(const AdminAuditEntry &entry)
{
    // Only an absent value falls through; an e-mail that is present but empty is still chosen.
    return entry.actorEmail.value_or(entry.actorDisplayName.value_or(entry.actorUserId));
}

QString adminSpendUserName(const AdminTokenUser &user)
{
    return user.email.value_or(user.displayName.value_or(user.userId));
}

std::optional<QString> adminHostStaleLabel(
    const std::optional<AdminHostLatest> &latest, const QDateTime &now)
{
    if (!latest || !adminHostSampleIsStale(latest->sampledAt, now))
        return std::nullopt;
    // Dereferenced without a check of its own, so this relies on the stale test above to turn away
    // a time that does not parse.
    const QDateTime sampled = *parseAdminTime(latest->sampledAt);
    const std::chrono::seconds age(sampled.secsTo(now.toUTC()));
    return QStringLiteral("Stale: last sample ") + adminAgeText(age) + QStringLiteral(" ago");
}

QString adminHostWindowText(qint64 hours)
{
    // Whole days only, so 36 hours reads "1 d".
    return hours < 24 ? QStringLiteral("%1 h").arg(hours) : QStringLiteral("%1 d").arg(hours / 24);
}

QString adminSpendRangeText(qint64 page, int rows)
{
    if (rows == 0)
        return QStringLiteral("No rows");
    // Pages count from 1: page 3 has 100 users before it, so 17 rows read 101–117.
    const qint64 before = (page - 1) * 50;
    return QStringLiteral("Users %1–%2").arg(before + 1).arg(before + rows);
}

qint64 adminClampedInput(const QString &typed, qint64 upper, qint64 fallback)
{
    bool whole = false;
    const qint64 value = typed.trimmed().toLongLong(&whole);
    // The fallback is clamped too: 100 with an upper limit of 50 gives 50. A number too large for
    // qint64 fails to parse and yields the fallback, not `upper`. `upper` must be at least 1, as
    // std::clamp needs ordered bounds.
    return std::clamp<qint64>(whole ? value : fallback, 1, upper);
}

QString adminCacheFailureMessage(std::exception_ptr failure)
{
    QString said;
    try {
        // Rethrowing is how the type behind the pointer is found; `failure` must not be null.
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        said = apiFailure.message();
    } catch (...) {
        said = failureText(failure);
    }
    // The comparisons are exact, case included. Any other text goes on to the general message,
    // made from the original failure.
    if (said == u"missing_value")
        return QStringLiteral("Enter a value first.");
    if (said == u"missing_prefix")
        return QStringLiteral("Enter a prefix first.");
    if (said == u"invalid_mode")
        return QStringLiteral("The server did not recognise that cache action.");
    if (said == u"Not found")
        return QStringLiteral("This cache action is not available on this server.");
    return adminFailureMessage(failure);
}

QString adminMemClearNotice(const AdminMemClearResult &result)
{
    QString text
        = QStringLiteral("Cleared ") + adminCount(result.deleted) + QStringLiteral(" entries");
    // Without a process id the sentence simply ends earlier: "Cleared 12 entries."
    if (result.workerPid)
        text += QStringLiteral(" on process ") + QString::number(*result.workerPid);
    text += u'.';
    if (result.warning)
        text += u'\n' + *result.warning;
    return text;
}

} // namespace orvex
