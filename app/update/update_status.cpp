/*
 * Puts the controller's state and the time of the last check into sentences for the user. The
 * status text first rules out the cases in which updates are off, then goes through the state
 * variant one alternative at a time, with the error state left for the end.
 */
#include "app/update/update_status.h"

#include "app/update/update_controller.h"

#include <cmath>

namespace orvex {

namespace {

QString errorText(UpdateErrorKind kind)
{
    switch (kind) {
    case UpdateErrorKind::network:
        return QStringLiteral(
            "Could not reach the update server. OrvexTolvin will try again later.");
    case UpdateErrorKind::verification:
        return QStringLiteral("The downloaded update failed verification and was deleted. That "
                              "build will not be offered again.");
    case UpdateErrorKind::installation:
        return QStringLiteral(
            "The update could not be installed. Try again, or quit and reopen OrvexTolvin.");
    // Leaves the switch for the general sentence below, which also serves any value outside the
    // enumeration.
    case UpdateErrorKind::unknown:
        break;
    }
    return QStringLiteral("Something went wrong while checking for updates. Try again later.");
}

} // namespace

QString updateStatusText(const UpdateController &controller)
{
    // Asked before enabled() so that a missing update source gets its own sentence and not the one
    // about development builds.
    if (controller.unconfigured())
        return QStringLiteral("Updates are off: this installation has no update source.");
    if (!controller.enabled())
        return QStringLiteral("Updates are off in development builds.");
    const UpdateState &state = controller.state();
    if (std::holds_alternative<UpdateIdle>(state))
        return QStringLiteral("Not checked yet this session.");
    if (std::holds_alternative<UpdateChecking>(state))
        return QStringLiteral("Checking for updates…");
    if (std::holds_alternative<UpdateUpToDate>(state))
        return QStringLiteral("OrvexTolvin is up to date.");
    if (const auto *available = std::get_if<UpdateAvailable>(&state)) {
        const UpdateCandidate &c = available->candidate;
        return c.required ? QStringLiteral("Required update %1 is available.").arg(c.version)
                          : QStringLiteral("Version %1 is available.").arg(c.version);
    }
    if (const auto *downloading = std::get_if<UpdateDownloading>(&state)) {
        const QString text
            = QStringLiteral("Downloading version %1…").arg(downloading->candidate.version);
        // With no known size the sentence ends without a percentage, so it does not claim 0%.
        if (!downloading->fraction)
            return text;
        // Rounded to the nearest whole number: a fraction of 0.256 gives " 26%". The percentage is
        // formatted apart from the version, so a "%1" within a version text could not be filled by
        // it.
        return text + QStringLiteral(" %1%").arg(std::lround(*downloading->fraction * 100));
    }
    if (const auto *ready = std::get_if<UpdateReadyToInstall>(&state))
        return QStringLiteral(
            "Version %1 is ready. Restart to update, or it installs when you quit.")
            .arg(ready->candidate.version);
    if (std::holds_alternative<UpdateInstalling>(state))
        return QStringLiteral("Installing the update…");
    // Every other alternative has returned by now. A new one added to UpdateState needs its own
    // branch above, or std::get throws here.
    return errorText(std::get<UpdateError>(state).kind);
}

QString formatLastChecked(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at)
        return QStringLiteral("Never");
    const QDateTime local = at->toLocalTime();
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    // Both dates are compared in local time, by calendar day and not by elapsed hours: a check at
    // 23:30 seen at 00:10 already shows its full date.
    if (local.date() == now.toLocalTime().date())
        return QStringLiteral("Today at ") + clock;
    const QDate day = local.date();
    // Month and day are padded to two digits, so March 5 appears as "03-05".
    return QStringLiteral("%1-%2-%3 %4")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(clock);
}

} // namespace orvex
