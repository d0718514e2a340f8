/*
 * Turns run, layer, stage and connection states into the colours and sentences the dossier shows.
 * The functions keep no state and touch no widget, so the same input gives the same answer. The
 * switches name their cases without a default, and a value outside them gets the neutral result
 * after the switch.
 */
#include "app/research/dossier/orvex_research_dossier_rules.h"

#include <QStringList>

namespace orvex {

// The limit itself is wide: 759 gives true, 760 gives false, and no width at all gives false.
bool isOrvexResearchDossierNarrow(std::optional<int> availableWidth)
{
    return availableWidth && *availableWidth < kOrvexResearchDossierNarrowBelow;
}

bool orvexResearchRunEndedWithoutSuccess(OrvexResearchRunStatus status)
{
    return status == OrvexResearchRunStatus::failed || status == OrvexResearchRunStatus::canceled
        || status == OrvexResearchRunStatus::expired;
}

// Hands back the getter rather than a colour, so the colour is read when the getter is called.
ColorGetter orvexResearchLayerStateColor(OrvexResearchLayerState state)
{
    switch (state) {
    case OrvexResearchLayerState::completed:
        return &positive;
    case OrvexResearchLayerState::running:
        return &accent;
    case OrvexResearchLayerState::failed:
        return &negative;
    case OrvexResearchLayerState::cancelled:
        return &warningAmber;
    case OrvexResearchLayerState::queued:
    case OrvexResearchLayerState::waiting:
    case OrvexResearchLayerState::skipped:
    case OrvexResearchLayerState::unknown:
        break;
    }
    return &muted;
}

// A retry looks like a running stage, and stages that have not started take the line colour
// instead of the muted one used for layers.
ColorGetter orvexResearchStageCellColor(OrvexResearchStageStatus status)
{
    switch (status) {
    case OrvexResearchStageStatus::running:
    case OrvexResearchStageStatus::retrying:
        return &accent;
    case OrvexResearchStageStatus::succeeded:
        return &positive;
    case OrvexResearchStageStatus::failed:
        return &negative;
    case OrvexResearchStageStatus::skipped:
        return &neutralGrey;
    case OrvexResearchStageStatus::canceled:
        return &warningAmber;
    case OrvexResearchStageStatus::queued:
    case OrvexResearchStageStatus::pending:
    case OrvexResearchStageStatus::blocked:
    case OrvexResearchStageStatus::ready:
    case OrvexResearchStageStatus::unknown:
        break;
    }
    return &line;
}

QString orvexResearchConnectionText(OrvexResearchConnectionMode mode)
{
    switch (mode) {
    case OrvexResearchConnectionMode::idle:
        return {};
    case OrvexResearchConnectionMode::connecting:
        return QStringLiteral("Connecting to live updates");
    case OrvexResearchConnectionMode::live:
        return QStringLiteral("Live updates on");
    case OrvexResearchConnectionMode::reconnecting:
        return QStringLiteral("Live updates interrupted, reconnecting");
    case OrvexResearchConnectionMode::polling:
        return QStringLiteral("Live updates unavailable; checking for new layers periodically");
    case OrvexResearchConnectionMode::signedOut:
        return QStringLiteral("Signed out; sign in again to see new layers");
    }
    return {};
}

// With 8 stages, 3 succeeded, 1 active, 2 queued and 1 blocked this reads "3 of 8 stages completed
// · 1 running · 2 queued · 1 waiting". For a run that ended without success the last two merge
// into "3 did not run".
QString orvexResearchProgressCountsText(
    const OrvexResearchStageTotals &totals, bool runEndedWithoutSuccess)
{
    QStringList parts {
        QStringLiteral("%1 of %2 stages completed").arg(totals.succeeded).arg(totals.total)};
    // Zero counts are left out; only the completed part above appears even at zero.
    const auto add = [&parts](int count, const char *what) {
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what)));
    };
    add(totals.active, "running");
    if (runEndedWithoutSuccess) {
        add(totals.queued + totals.blocked, "did not run");
    } else {
        add(totals.queued, "queued");
        add(totals.blocked, "waiting");
    }
    add(totals.skipped, "skipped");
    add(totals.failed, "failed");
    add(totals.canceled, "cancelled");
    return parts.join(QStringLiteral(" · "));
}

QString orvexResearchProgressStatusLine(
    OrvexResearchConnectionMode mode, const std::optional<QString> &notice)
{
    QStringList parts;
    if (const QString connection = orvexResearchConnectionText(mode); !connection.isEmpty())
        parts.append(connection);
    // The notice only decides whether the fixed sentence appears; its own words are not shown
    // here.
    if (notice && !notice->isEmpty())
        parts.append(QStringLiteral("The latest refresh failed; showing what was last saved."));
    return parts.join(QStringLiteral(" · "));
}

} // namespace orvex
