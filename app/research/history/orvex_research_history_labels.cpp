/*
 * Turns a run's settings and times into the short texts of the history list. The row builder takes
 * its horizon and preset from the two label functions and uses both results twice, in the visible
 * configuration line and in the accessible name, so the two agree. Values the enums do not cover
 * fall back to the raw text, then to a "Standard" wording. Nothing here keeps state between calls.
 */
#include "app/research/history/orvex_research_history_labels.h"

#include "app/research/history/orvex_research_history_rules.h"

namespace orvex {

namespace {

using Unit = OrvexResearchHorizonUnit;

// Only a duration of exactly 1 gives the singular, so 0 reads "months". An unknown unit gives the
// raw text trimmed, which makes blank text count as no unit.
QString unitWord(const OrvexResearchHorizon &horizon)
{
    const bool one = horizon.duration == 1;
    switch (horizon.unit) {
    case Unit::sessions:
        return one ? QStringLiteral("session") : QStringLiteral("sessions");
    case Unit::days:
        return one ? QStringLiteral("day") : QStringLiteral("days");
    case Unit::weeks:
        return one ? QStringLiteral("week") : QStringLiteral("weeks");
    case Unit::months:
        return one ? QStringLiteral("month") : QStringLiteral("months");
    case Unit::quarters:
        return one ? QStringLiteral("quarter") : QStringLiteral("quarters");
    case Unit::years:
        return one ? QStringLiteral("year") : QStringLiteral("years");
    case Unit::unknown:
        break;
    }
    return horizon.rawUnit.trimmed();
}

QString styleWord(const OrvexResearchHorizon &horizon)
{
    switch (horizon.style) {
    case OrvexResearchHorizonStyle::trading:
        return QStringLiteral("Trading");
    case OrvexResearchHorizonStyle::investing:
        return QStringLiteral("Investing");
    case OrvexResearchHorizonStyle::unknown:
        break;
    }
    return horizon.rawStyle;
}

} // namespace

QString orvexResearchPresetLabel(OrvexResearchPresetId preset, const QString &rawPreset)
{
    switch (preset) {
    case OrvexResearchPresetId::economy:
        return QStringLiteral("Economy");
    case OrvexResearchPresetId::fast:
        return QStringLiteral("Fast");
    case OrvexResearchPresetId::balanced:
        return QStringLiteral("Balanced");
    case OrvexResearchPresetId::thorough:
        return QStringLiteral("Thorough");
    case OrvexResearchPresetId::deep:
        return QStringLiteral("Deep");
    case OrvexResearchPresetId::unknown:
        break;
    }
    return rawPreset.isEmpty() ? QStringLiteral("Standard") : rawPreset;
}

QString orvexResearchHorizonSummaryLabel(const OrvexResearchHorizon &horizon)
{
    const QString unit = unitWord(horizon);
    // A duration of 6 with months gives "6 months". At 0 or below the number is dropped and
    // "months" stays; without a unit the number goes too, as it would mean nothing alone.
    const QString length = horizon.duration > 0 && !unit.isEmpty()
        ? QStringLiteral("%1 %2").arg(horizon.duration).arg(unit)
        : unit;
    const QString style = styleWord(horizon);
    if (!length.isEmpty() && !style.isEmpty())
        return length + QStringLiteral(" · ") + style;
    // One part at most is filled here, so joining them gives that part without a separator.
    if (!length.isEmpty() || !style.isEmpty())
        return length + style;
    return QStringLiteral("Standard horizon");
}

OrvexResearchHistoryRowTexts orvexResearchHistoryRowTexts(
    const OrvexResearchRunSummary &summary, const QString &statusLabel)
{
    OrvexResearchHistoryRowTexts texts;
    texts.title = summary.symbol;
    texts.status = statusLabel;
    const QString horizon = orvexResearchHorizonSummaryLabel(summary.horizon);
    const QString preset = orvexResearchPresetLabel(summary.presetId, summary.rawPresetId);
    texts.configuration = horizon + QStringLiteral(" · ") + preset;
    texts.started = orvexResearchStartedLabel(summary.createdAt, summary.rawCreatedAt);
    // A run without a cutoff is described by its creation time. The parsed time and the raw text
    // each have their own fallback.
    texts.evidence = orvexResearchEvidenceBasisLabel(summary.inputMode,
        summary.evidenceCutoff.value_or(summary.createdAt),
        summary.rawEvidenceCutoff.isEmpty() ? summary.rawCreatedAt : summary.rawEvidenceCutoff);
    texts.savedEvidence = summary.inputMode == OrvexResearchInputMode::saved;
    // A single arg() call fills the six places in one pass, so a "%1" inside a raw preset or a
    // label stays plain text.
    texts.accessibleName
        = QStringLiteral("%1, Status: %2, %3, %4, %5, %6")
              .arg(summary.symbol, statusLabel, horizon, preset, texts.started, texts.evidence);
    return texts;
}

// A count of 0 also reads "1 of 2"; the pane hides the bar in that case.
QString orvexResearchCompareBarText(qsizetype picks)
{
    return picks >= 2 ? QStringLiteral("2 runs selected for comparison")
                      : QStringLiteral("1 of 2 runs selected for comparison");
}

} // namespace orvex
