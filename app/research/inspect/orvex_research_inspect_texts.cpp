/*
 * Puts the parts of a run's diagnostics into words: titles, label and value facts, notes and the
 * tones they carry. The functions work on their arguments alone and keep nothing between calls, so
 * they can be called in any order. Durations pass through orvexResearchElapsedMsText, which limits
 * them to a range that can be formatted, and amounts go through the shared micro-USD formatter.
 * States and verdicts are matched as exact strings, so an unlisted one falls back to plain wording
 * instead of failing.
 */
#include "app/research/inspect/orvex_research_inspect_texts.h"

#include "app/research/builder/orvex_research_costs.h"
#include "app/research/report/orvex_research_node_labels.h"
#include "app/research/report/orvex_research_report_format.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace orvex {

const QString kOrvexResearchUnexplainedCode = QStringLiteral(
    "This version of the app does not recognise this code. No further detail is stored for it, "
    "so it is shown exactly as it was recorded.");

namespace {

// Shown as a value and also compared with the formatter's result in orvexResearchSpendFacts. A
// fact that is exactly this text is shown muted, so its spelling has to stay the same in all these
// places.
const QString kUnknown = QStringLiteral("Unknown");

QString money(std::optional<qint64> microUsd)
{
    return formatOrvexResearchMicroUsd(microUsd);
}

QString count(qint64 value)
{
    return QString::number(value);
}

} // namespace

QString orvexResearchActivityTitle(const QString &state)
{
    if (state == u"finished")
        return QStringLiteral("Run has ended");
    if (state == u"active")
        return QStringLiteral("Making progress");
    if (state == u"waiting")
        return QStringLiteral("Waiting to start a stage");
    if (state == u"stalled")
        return QStringLiteral("Waiting longer than expected");
    if (state == u"lease_expired")
        return QStringLiteral("A stage claim expired");
    return QStringLiteral("Activity unavailable");
}

bool isOrvexResearchActivityAlarming(const QString &state)
{
    return state == u"stalled" || state == u"lease_expired";
}

QString orvexResearchWorkerHealthText(const QString &note)
{
    return QStringLiteral("Worker health: unknown. ")
        + (note.isEmpty() ? QStringLiteral("It cannot be determined from your run's own data.")
                          : note);
}

QString orvexResearchElapsedMsText(qint64 elapsedMs)
{
    // Leaves room for a factor of 1000: the limit is 9223372036854775, and a value within it can
    // still be turned into a unit a thousand times finer without overflow. The lower limit mirrors
    // it, so negating a clamped value is also safe from overflow.
    constexpr qint64 largest = std::numeric_limits<qint64>::max() / 1000;
    return formatOrvexResearchElapsed(
        std::chrono::milliseconds(std::clamp(elapsedMs, -largest, largest)));
}

QString orvexResearchWaitingText(qint64 waitingSeconds)
{
    // 185 seconds become 185000 ms. When the product does not fit, the built-in leaves a wrapped
    // number behind, so it is replaced by the end of the range that matches the sign; the elapsed
    // text then clamps that further.
    qint64 elapsedMs = 0;
    if (__builtin_mul_overflow(waitingSeconds, 1000, &elapsedMs))
        elapsedMs = waitingSeconds < 0 ? std::numeric_limits<qint64>::min()
                                       : std::numeric_limits<qint64>::max();
    return QStringLiteral("Waiting for ") + orvexResearchElapsedMsText(elapsedMs);
}

QString orvexResearchFailureTitle(const OrvexResearchDiagnosticsFailure &failure)
{
    // Tested before the category, so an unrecognised failure gets the general title even if it
    // carries a category.
    if (!failure.known)
        return QStringLiteral("Unrecognised problem");
    if (failure.category.isEmpty())
        return QStringLiteral("Problem");
    // "provider_timeout" becomes "Provider timeout": only the first letter is raised. Indexing it
    // relies on the check for an empty category above.
    QString title = failure.category;
    title.replace(u'_', u' ');
    title[0] = title[0].toUpper();
    return title;
}

QStringList orvexResearchStageRowParts(const OrvexResearchDiagnosticsStage &stage)
{
    // An empty name and a lone dash both count as having no model.
    const bool noModel = stage.model.isEmpty() || stage.model == u"-";
    // An elapsed time of zero or less gives "Elapsed Not started". Only a count of exactly 1 takes
    // the singular, so 0 reads "0 calls".
    return {orvexResearchStageStatusLabel(stage.status, stage.statusText),
        noModel ? QStringLiteral("No model") : stage.model,
        QStringLiteral("Attempts %1 of %2").arg(stage.attempts).arg(stage.maxAttempts),
        QStringLiteral("Elapsed ")
            + (stage.elapsedMs <= 0 ? QStringLiteral("Not started")
                                    : orvexResearchElapsedMsText(stage.elapsedMs)),
        count(stage.calls)
            + (stage.calls == 1 ? QStringLiteral(" call") : QStringLiteral(" calls"))};
}

QList<OrvexResearchFact> orvexResearchSpendFacts(const OrvexResearchDiagnosticsSpend &spend)
{
    // With 3 calls, 3 of unknown cost make this true and 2 do not. The test for more than zero
    // calls keeps a run without calls out, as 0 >= 0 would otherwise hold.
    const bool allUnknown
        = spend.costUnknown && spend.calls > 0 && spend.callsUnknownCost >= spend.calls;
    const QString actual = formatOrvexResearchMicroUsd(
        spend.actualMicroUsd, {allUnknown, spend.exactActualMicroUsd});
    // The lower-bound wording is added only when there is an amount for it to qualify; a plain
    // "Unknown" stays bare, which also keeps it muted.
    QList<OrvexResearchFact> facts {
        {spend.budgetUnlimited ? QStringLiteral("Budget") : QStringLiteral("Spending limit"),
            formatOrvexResearchBudgetPolicy(spend.budgetUnlimited, spend.capMicroUsd)},
        {QStringLiteral("Recorded actual spend"),
            spend.costUnknown && actual != kUnknown ? actual
                    + QStringLiteral(" so far (some call costs are unknown, so this is a "
                                     "lower bound)")
                                                    : actual},
        {QStringLiteral("Reserved, not spent"), money(spend.reservedMicroUsd)},
    };
    // Without a worst-case figure the row is left out, while the other rows are present for every
    // run.
    if (spend.worstCaseAllCallsMicroUsd) {
        facts.append({QStringLiteral("Worst case if every call is billed"),
            money(spend.worstCaseAllCallsMicroUsd)});
    }
    // Each arg() fills the lowest-numbered marker still left, so the values must follow the order
    // of the text.
    facts.append({QStringLiteral("Calls"),
        QStringLiteral("%1 total · %2 succeeded · %3 failed · %4 in flight · %5 with unknown cost")
            .arg(spend.calls)
            .arg(spend.callsSucceeded)
            .arg(spend.callsFailed)
            .arg(spend.callsInFlight)
            .arg(spend.callsUnknownCost)});
    return facts;
}

QList<OrvexResearchInspectNote> orvexResearchSpendNotes(const OrvexResearchDiagnosticsSpend &spend)
{
    // The three flags are tested separately, so the list may be empty or hold several notes, in
    // this order.
    QList<OrvexResearchInspectNote> notes;
    if (spend.noPaidCall) {
        notes.append({QStringLiteral("orvex-research-inspect-no-paid-call"),
            QStringLiteral("No paid model call was made for this run."),
            OrvexResearchTone::positive});
    }
    if (spend.budgetPolicyChanged) {
        notes.append({QStringLiteral("orvex-research-inspect-policy-changed"),
            QStringLiteral("Monetary policy changed after this run was created. Start a new run "
                           "under current settings rather than recovering this one."),
            OrvexResearchTone::warning});
    }
    if (spend.accountingQuarantined) {
        notes.append({QStringLiteral("orvex-research-inspect-quarantined"),
            QStringLiteral("Spending records need review. Values shown are only those "
                           "independently known."),
            OrvexResearchTone::warning});
    }
    return notes;
}

OrvexResearchFact orvexResearchRoleFitFact(const OrvexResearchDiagnosticsRoleFit &fit)
{
    // The verdict decides, not the numbers: a need of 1200 against a ceiling of 1000 reads "1200
    // of 1000 tokens", and gains "over the limit" and the negative tone only with this verdict.
    const bool over = fit.verdict == u"over_ceiling";
    QString value = (fit.needTokens ? count(*fit.needTokens) : kUnknown) + QStringLiteral(" of ")
        + count(fit.ceilingTokens) + QStringLiteral(" tokens");
    if (over)
        value += QStringLiteral(" · over the limit");
    if (fit.reason && !fit.reason->isEmpty())
        value += QStringLiteral(" · ") + *fit.reason;
    return {orvexResearchNodeLabel(fit.nodeText, fit.node), value,
        over ? OrvexResearchTone::negative : OrvexResearchTone::neutral};
}

OrvexResearchFact orvexResearchAttemptFact(const OrvexResearchDiagnosticsAttempt &attempt)
{
    // No recorded time stays "Unknown", while a recorded time of zero or less means the attempt
    // has not started.
    QString elapsed = kUnknown;
    if (attempt.elapsedMs) {
        elapsed = *attempt.elapsedMs <= 0 ? QStringLiteral("Not started")
                                          : orvexResearchElapsedMsText(*attempt.elapsedMs);
    }
    QString value = attempt.status + QStringLiteral(" · ") + elapsed;
    // The reason is copied first because replace() edits in place and the attempt is const.
    if (attempt.retryReason)
        value += QStringLiteral(" · retried: ") + QString(*attempt.retryReason).replace(u'_', u' ');
    return {orvexResearchNodeLabel(attempt.stageText, attempt.node) + QStringLiteral(" #")
            + count(attempt.number),
        value};
}

} // namespace orvex
