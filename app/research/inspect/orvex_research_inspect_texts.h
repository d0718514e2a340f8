#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_diagnostics.h"
#include "app/research/report/orvex_research_status_texts.h"

#include <QList>
#include <QString>

// What the Inspect layer says about a run's diagnostics, as texts and tones; the view only lays
// them out.
namespace orvex {

// One label–value row; a value of exactly "Unknown" shows muted.
struct OrvexResearchFact {
    QString label;
    QString value;
    OrvexResearchTone tone = OrvexResearchTone::neutral;

    bool operator==(const OrvexResearchFact &) const = default;
};

// A line under the facts, with the key it is found by.
struct OrvexResearchInspectNote {
    QString key;
    QString text;
    OrvexResearchTone tone = OrvexResearchTone::neutral;

    bool operator==(const OrvexResearchInspectNote &) const = default;
};

// Said of an explanation the server left empty.
ORVEX_APP_EXPORT extern const QString kOrvexResearchUnexplainedCode;

// "Run has ended", "Making progress"...; "Activity unavailable" for any other state.
ORVEX_APP_EXPORT QString orvexResearchActivityTitle(const QString &state);
// A stalled run or an expired stage claim.
ORVEX_APP_EXPORT bool isOrvexResearchActivityAlarming(const QString &state);
// "Worker health: unknown. " and the note, or why it cannot be told.
ORVEX_APP_EXPORT QString orvexResearchWorkerHealthText(const QString &note);
// "3m 05s" of a whole number of milliseconds; a count too large for the clock reads as the
// largest it can hold.
ORVEX_APP_EXPORT QString orvexResearchElapsedMsText(qint64 elapsedMs);

// "Waiting for 3m 05s".
ORVEX_APP_EXPORT QString orvexResearchWaitingText(qint64 waitingSeconds);

// "Provider timeout" for a known category, "Unrecognised problem" for an unknown one.
ORVEX_APP_EXPORT QString orvexResearchFailureTitle(const OrvexResearchDiagnosticsFailure &failure);

// The parts of a stage's row after its label: status, model, attempts, elapsed time, calls.
ORVEX_APP_EXPORT QStringList orvexResearchStageRowParts(const OrvexResearchDiagnosticsStage &stage);

ORVEX_APP_EXPORT QList<OrvexResearchFact> orvexResearchSpendFacts(
    const OrvexResearchDiagnosticsSpend &spend);
ORVEX_APP_EXPORT QList<OrvexResearchInspectNote> orvexResearchSpendNotes(
    const OrvexResearchDiagnosticsSpend &spend);

ORVEX_APP_EXPORT OrvexResearchFact orvexResearchRoleFitFact(
    const OrvexResearchDiagnosticsRoleFit &fit);
ORVEX_APP_EXPORT OrvexResearchFact orvexResearchAttemptFact(
    const OrvexResearchDiagnosticsAttempt &attempt);

} // namespace orvex
