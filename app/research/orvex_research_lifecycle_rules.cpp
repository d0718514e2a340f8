/*
 * Decides what a user may do with a run and supplies the sentence explaining each answer, along
 * with export file names and the draft for starting again. The functions work only from their
 * arguments, the current time included, so the same input gives the same answer. Each permission
 * and its text must agree, which is why recoverRule returns both together, while cancelling keeps
 * its test and its text in separate places.
 */
#include "app/research/orvex_research_lifecycle_rules.h"

#include <QRegularExpression>

namespace orvex {

QString orvexResearchActionStateName(OrvexResearchActionState state)
{
    switch (state) {
    case OrvexResearchActionState::idle:
        return QStringLiteral("idle");
    case OrvexResearchActionState::busy:
        return QStringLiteral("busy");
    case OrvexResearchActionState::succeeded:
        return QStringLiteral("succeeded");
    case OrvexResearchActionState::failed:
        return QStringLiteral("failed");
    case OrvexResearchActionState::ambiguous:
        return QStringLiteral("ambiguous");
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new state is not handled above.
    return {};
}

namespace {

// The queued and running cases must match the canCancel test in orvexResearchActionEligibility, or
// the button and its text would disagree.
QString cancelWhy(OrvexResearchRunStatus status)
{
    switch (status) {
    case OrvexResearchRunStatus::queued:
    case OrvexResearchRunStatus::running:
        return QStringLiteral("Stops work that has not started. Committed layers stay available.");
    case OrvexResearchRunStatus::canceling:
        return QStringLiteral("Cancellation was already requested.");
    default:
        return QStringLiteral("This research has already finished.");
    }
}

// The recover explanation and whether it allows recovering: the first rule that applies.
std::pair<bool, QString> recoverRule(const OrvexResearchRunView &run, bool canStartPaidResearch,
    const QString &blockedText, const QDateTime &now)
{
    // The order decides which reason is shown: a failed run with quarantined spending and a passed
    // deadline reports the spending records, because that test comes first.
    if (run.status != OrvexResearchRunStatus::failed)
        return {false, QStringLiteral("Only failed research can be recovered.")};
    if (!canStartPaidResearch)
        return {false, blockedText};
    if (run.accounting.budgetPolicyChanged)
        return {false,
            QStringLiteral("Monetary policy changed. Start a new run under current settings.")};
    if (run.accounting.quarantined)
        return {false, QStringLiteral("Spending records need review before recovery.")};
    // A deadline exactly equal to now already counts as passed.
    if (run.deadlineAt <= now)
        return {false, QStringLiteral("The original time limit has passed.")};
    // Both remaining results allow recovery; the budget only changes the wording.
    if (run.accounting.budgetUnlimited)
        return {true,
            QStringLiteral("Retries saved layers within the original time limit; the budget is "
                           "unlimited (server policy). This can make paid model calls.")};
    return {true,
        QStringLiteral("Retries from the saved layers within the original time and spending "
                       "limits. This can make paid model calls.")};
}

} // namespace

OrvexResearchActionEligibility orvexResearchActionEligibility(const OrvexResearchRunView &run,
    bool canStartPaidResearch, const QString &startBlockedReason, const QDateTime &now)
{
    // An empty reason is replaced here once, so recovering and starting again show the same text.
    const QString blockedText = startBlockedReason.isEmpty()
        ? QStringLiteral("Starting paid research is not available for this account right now.")
        : startBlockedReason;
    OrvexResearchActionEligibility eligibility;
    eligibility.canCancel = run.status == OrvexResearchRunStatus::queued
        || run.status == OrvexResearchRunStatus::running;
    eligibility.cancelWhy = cancelWhy(run.status);
    std::tie(eligibility.canRecover, eligibility.recoverWhy)
        = recoverRule(run, canStartPaidResearch, blockedText, now);
    const bool terminal = run.isTerminal();
    // Independent of canRecover: a failed run can offer both.
    eligibility.canStartAgain = terminal && canStartPaidResearch;
    if (!terminal)
        eligibility.startAgainWhy = QStringLiteral("Available once this research has finished.");
    else if (!canStartPaidResearch)
        eligibility.startAgainWhy = blockedText;
    else
        eligibility.startAgainWhy
            = QStringLiteral("Opens the builder with this configuration. Nothing starts until you "
                             "confirm there. This run is not changed.");
    return eligibility;
}

QString orvexResearchExportFilename(
    const OrvexResearchRunView &run, const std::optional<QString> &serverFileName)
{
    // The first character must be a letter or digit and no slash is allowed, so hidden files and
    // paths are refused. The name has at most 121 characters before a lower-case ".md". Dots are
    // allowed inside, hence the separate test for "..", which sends "a..b.md" to the built name.
    static const QRegularExpression safeName(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,120}\\.md$"));
    static const QRegularExpression unsafeSymbolCharacter(QStringLiteral("[^A-Za-z0-9-]"));
    // Trimming first also matters for the pattern, whose $ would accept a trailing line break.
    const QString trimmed = serverFileName.value_or(QString()).trimmed();
    if (safeName.match(trimmed).hasMatch() && !trimmed.contains(QStringLiteral("..")))
        return trimmed;
    QString symbol = run.symbol;
    symbol.remove(unsafeSymbolCharacter);
    if (symbol.isEmpty())
        symbol = QStringLiteral("run");
    // Symbol BTC/USD and id 1234567890 give orvexresearch-BTCUSD-12345678.md. The two-argument arg
    // fills both places in one pass, so a percent sign in the id is not taken for a placeholder.
    return QStringLiteral("orvexresearch-%1-%2.md").arg(symbol, run.id.left(8));
}

OrvexResearchCloneDraft orvexResearchCloneDraftFor(const OrvexResearchRunView &run)
{
    // The values are matched by position, so their order must follow OrvexResearchCloneDraft.
    return {run.id, run.config, OrvexResearchInputMode::refresh, run.evidenceCutoff,
        run.accounting.budgetPolicyChanged};
}

} // namespace orvex
