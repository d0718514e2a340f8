/*
 * Turns the statuses, failure categories and validity states of runs and stages into fixed English
 * texts. Parsed enums come paired with the text as sent: statuses are chosen by the enum, failure
 * categories by the sent text first, and validity by either. The run and stage explanations both
 * hand failures to the category explanation, so a category reads the same in both places. The
 * functions keep no state and depend only on their arguments.
 */
#include "app/research/report/orvex_research_status_texts.h"

#include "app/research/orvex_research_wire_enum.h"

#include <algorithm>

namespace orvex {

namespace {

using Tone = OrvexResearchTone;

QString unknownStatusText(QStringView rawStatus)
{
    // The sent text is shown untrimmed and in its own case; the fixed word appears only when
    // nothing was sent.
    return rawStatus.isEmpty() ? QStringLiteral("Unknown") : rawStatus.toString();
}

QString lowerTrimmed(QStringView text)
{
    return text.trimmed().toString().toLower();
}

// The category as sent when it says something, else the parsed member's wire text.
QString failureKey(
    const std::optional<OrvexResearchErrorCategory> &category, QStringView rawCategory)
{
    // Sent text wins even over a parsed category, so a category this code cannot parse still
    // reaches the comparisons on the key. Text of blanks alone counts as sent here and trims to an
    // empty key, which ends in the general failure text. With neither text nor category the key is
    // empty too.
    if (!rawCategory.isEmpty() || !category)
        return lowerTrimmed(rawCategory);
    const auto wire = research::wireName(*category);
    // The size goes along with the pointer, so the conversion does not look for a terminating
    // null.
    return QString::fromLatin1(wire.data(), qsizetype(wire.size()));
}

bool hasCategory(const std::optional<OrvexResearchErrorCategory> &category,
    const std::optional<QString> &rawCategory)
{
    // An empty sent text counts as no category, which lets callers look elsewhere for a reason
    // before they settle for the general text.
    return category || (rawCategory && !rawCategory->isEmpty());
}

} // namespace

QString orvexResearchStageStatusLabel(OrvexResearchStageStatus status, QStringView rawStatus)
{
    using Status = OrvexResearchStageStatus;
    // Several statuses share one label, so the label cannot be mapped back to a status. There is
    // no default branch, which lets a compiler that checks enum switches point out a status added
    // later; only unknown leaves the switch.
    switch (status) {
    case Status::queued:
    case Status::pending:
    case Status::ready:
        return QStringLiteral("Queued");
    case Status::blocked:
        return QStringLiteral("Waiting for earlier layers");
    case Status::running:
    case Status::retrying:
        return QStringLiteral("Running");
    case Status::succeeded:
        return QStringLiteral("Completed");
    case Status::failed:
        return QStringLiteral("Failed");
    case Status::skipped:
        return QStringLiteral("Skipped");
    case Status::canceled:
        return QStringLiteral("Cancelled");
    case Status::unknown:
        break;
    }
    return unknownStatusText(rawStatus);
}

QString orvexResearchJobStatusText(OrvexResearchRunStatus status, QStringView rawStatus)
{
    using Status = OrvexResearchRunStatus;
    switch (status) {
    case Status::queued:
        return QStringLiteral("Queued");
    case Status::running:
        return QStringLiteral("Running");
    case Status::canceling:
        return QStringLiteral("Cancelling");
    case Status::canceled:
        return QStringLiteral("Cancelled");
    case Status::succeeded:
        return QStringLiteral("Succeeded");
    case Status::failed:
        return QStringLiteral("Failed");
    case Status::expired:
        return QStringLiteral("Expired");
    case Status::unknown:
        break;
    }
    return unknownStatusText(rawStatus);
}

OrvexResearchExplanation explainOrvexResearchFailureCategory(
    const std::optional<OrvexResearchErrorCategory> &category,
    const std::optional<QString> &rawCategory)
{
    // The key is compared exactly, which works because failureKey has trimmed and lowercased sent
    // text: " Rate_Limited " becomes "rate_limited" and takes the provider branch. A new category
    // needs its own branch here, or it ends in the general text at the bottom.
    const QString key = failureKey(category, rawCategory.value_or(QString()));
    // Starts with a space because it is appended straight after a full stop.
    const QString committedEarlier = QStringLiteral(" Layers committed earlier remain below.");
    // Limits, changed access and an interrupted worker get the warning tone; provider, source,
    // validation and configuration failures get the negative one.
    if (key == u"budget_exhausted") {
        return {Tone::warning, QStringLiteral("Spending limit reached"),
            QStringLiteral("Research stopped because the next model call would have gone past the "
                           "spending limit set for this run. Layers committed before that point "
                           "remain below. No recommendation was produced.")};
    }
    // An expired run is explained by this branch too, since explainOrvexResearchRun passes this
    // key for it.
    if (key == u"deadline_exceeded") {
        return {Tone::warning, QStringLiteral("Time limit reached"),
            QStringLiteral("Research stopped at its time limit before every layer finished. "
                           "Layers committed before then remain below. No recommendation was "
                           "produced.")};
    }
    if (key == u"provider_unavailable" || key == u"provider_error" || key == u"rate_limited"
        || key == u"timeout") {
        return {Tone::negative, QStringLiteral("Model provider unavailable"),
            QStringLiteral("A model provider could not answer after the allowed retries. This is "
                           "not a finding about the company.")
                + committedEarlier};
    }
    if (key == u"source_failure" || key == u"tool_error") {
        return {Tone::negative, QStringLiteral("Data source outage"),
            QStringLiteral("A required data source could not be read, so the evidence the "
                           "analysts needed was not available.")
                + committedEarlier};
    }
    if (key == u"invalid_artifact" || key == u"schema_violation" || key == u"citation_violation") {
        return {Tone::negative, QStringLiteral("Output did not pass validation"),
            QStringLiteral("A model's output could not be accepted after the allowed repair "
                           "attempts. The rejected output is not shown.")
                + committedEarlier};
    }
    if (key == u"permission_revoked") {
        return {Tone::warning, QStringLiteral("Access changed"),
            QStringLiteral("Research stopped because access to run it changed. Your saved layers "
                           "remain readable below.")};
    }
    if (key == u"lease_lost") {
        return {Tone::warning, QStringLiteral("Worker interrupted"),
            QStringLiteral("The worker handling this run was interrupted.") + committedEarlier};
    }
    if (key == u"invalid_config") {
        return {Tone::negative, QStringLiteral("Configuration rejected"),
            QStringLiteral("The saved configuration could not be run. Nothing beyond the layers "
                           "below was produced.")};
    }
    // Reached by an empty key and by categories without a branch above, so the caller gets a
    // usable title and body in either case.
    return {Tone::negative, QStringLiteral("Research failed"),
        QStringLiteral("Research stopped before finishing.") + committedEarlier
            + QStringLiteral(" No recommendation was produced.")};
}

QString explainOrvexResearchStage(const OrvexResearchStageView &stage)
{
    using Status = OrvexResearchStageStatus;
    // Counts that were not sent become 0, which the conditions below treat as no earlier attempt
    // and no known maximum.
    const qint64 attempts = stage.attempts.value.value_or(0);
    const qint64 maxAttempts = stage.maxAttempts.value.value_or(0);
    switch (stage.status) {
    case Status::blocked:
        return QStringLiteral("Waiting for earlier layers");
    case Status::queued:
    case Status::pending:
    case Status::ready:
        // A waiting stage with an attempt behind it has run before, so 0 attempts reads as queued
        // and 1 as waiting to retry.
        return attempts > 0 ? QStringLiteral("Waiting to retry after a temporary problem")
                            : QStringLiteral("Queued for a worker");
    case Status::running:
    case Status::retrying:
        // The count shows from the second attempt on and only with a known maximum: 2 of 3 gives
        // "Running, attempt 2 of 3", while 1 of 3, or 2 with no maximum, gives plain "Running".
        return attempts > 1 && maxAttempts > 0
            ? QStringLiteral("Running, attempt %1 of %2").arg(attempts).arg(maxAttempts)
            : QStringLiteral("Running");
    case Status::succeeded:
        return QStringLiteral("Completed");
    case Status::skipped:
        // Only an optional stage can be described as not selected; a mandatory one that was
        // skipped gets the neutral word.
        return stage.mandatory ? QStringLiteral("Skipped")
                               : QStringLiteral("Not selected for this run");
    case Status::canceled:
        return QStringLiteral("Cancelled before it finished");
    case Status::failed:
    case Status::unknown:
        break;
    }
    // Only the title is used, because the result must fit one line. A failed stage with category
    // "timeout" reads "Model provider unavailable"; without a category it reads "Failed".
    return hasCategory(stage.lastErrorCategory, stage.rawLastErrorCategory)
        ? explainOrvexResearchFailureCategory(stage.lastErrorCategory, stage.rawLastErrorCategory)
              .title
        : QStringLiteral("Failed");
}

OrvexResearchExplanation explainOrvexResearchRun(
    const OrvexResearchRunView &run, const QList<OrvexResearchStageView> &stages)
{
    using Status = OrvexResearchRunStatus;
    switch (run.status) {
    case Status::queued:
        return {Tone::neutral, QStringLiteral("Waiting to start"),
            QStringLiteral("This research is queued for a worker. Nothing has been committed yet; "
                           "layers appear here as soon as each one is saved.")};
    case Status::running: {
        // One stage is enough to change the text. A queued stage with 1 attempt counts, while a
        // queued stage with 0 attempts is waiting for its first turn and does not.
        const bool retryWaiting
            = std::any_of(stages.cbegin(), stages.cend(), [](const auto &stage) {
                  return (stage.status == OrvexResearchStageStatus::queued
                             || stage.status == OrvexResearchStageStatus::retrying)
                      && stage.attempts.value.value_or(0) > 0;
              });
        return {Tone::neutral, QStringLiteral("Research in progress"),
            retryWaiting ? QStringLiteral("A stage is waiting to retry after a temporary problem. "
                                          "Completed layers stay available while it waits.")
                         : QStringLiteral("Layers appear below as soon as each one is saved. No "
                                          "finish time is estimated.")};
    }
    case Status::canceling:
        return {Tone::warning, QStringLiteral("Cancellation requested"),
            QStringLiteral("Work already in flight may still finish. Layers committed so far stay "
                           "available.")};
    case Status::canceled:
        return {Tone::warning, QStringLiteral("Cancelled"),
            QStringLiteral("Research was cancelled. Layers committed before cancellation remain "
                           "below. No recommendation was produced.")};
    case Status::succeeded:
        // Asked before the success text, because a run can succeed technically and still have
        // abstained. Any other validity falls through to the success text, which therefore
        // mentions the report and not a recommendation.
        if (isOrvexResearchInsufficientEvidence(run.validity, run.rawValidity)) {
            return {Tone::warning, QStringLiteral("Finished without a recommendation"),
                QStringLiteral("The research completed, but the evidence did not support a Buy, "
                               "Hold or Sell view. Nothing is shown as a default Hold.")};
        }
        return {Tone::positive, QStringLiteral("Research complete"),
            QStringLiteral("Every layer finished and the final report was committed.")};
    case Status::failed: {
        // The reason recorded on the run comes first. Without one, the first failed stage in list
        // order that has a category supplies it, so the order of the list can decide the text.
        // Failed stages without a category are passed over, and if none has one the general text
        // is used.
        if (hasCategory(run.terminalCategory, run.rawTerminalCategory))
            return explainOrvexResearchFailureCategory(
                run.terminalCategory, run.rawTerminalCategory);
        for (const OrvexResearchStageView &stage : stages) {
            if (stage.status == OrvexResearchStageStatus::failed
                && hasCategory(stage.lastErrorCategory, stage.rawLastErrorCategory))
                return explainOrvexResearchFailureCategory(
                    stage.lastErrorCategory, stage.rawLastErrorCategory);
        }
        return explainOrvexResearchFailureCategory(std::nullopt, std::nullopt);
    }
    case Status::expired:
        // Passing the category as sent text reuses the time limit explanation without needing a
        // parsed category.
        return explainOrvexResearchFailureCategory(
            std::nullopt, QStringLiteral("deadline_exceeded"));
    case Status::unknown:
        break;
    }
    return {Tone::neutral, QStringLiteral("Status not recognised"),
        QStringLiteral("This client does not recognise the saved run status. Committed layers "
                       "remain below; refresh after updating the app.")};
}

bool isOrvexResearchActionableValidity(OrvexResearchValidityState validity, QStringView rawValidity)
{
    // Either form is enough, so a sent " Valid " counts even when the parsed state is something
    // else. Empty sent text matches neither word and leaves the decision to the parsed state.
    const QString raw = lowerTrimmed(rawValidity);
    return validity == OrvexResearchValidityState::actionable
        || validity == OrvexResearchValidityState::valid || raw == u"actionable" || raw == u"valid";
}

bool isOrvexResearchInsufficientEvidence(
    OrvexResearchValidityState validity, QStringView rawValidity)
{
    // The sent text has two accepted spellings while the parsed enum is tested for one state, so
    // "insufficient_evidence" is recognised whatever it was parsed to.
    const QString raw = lowerTrimmed(rawValidity);
    return validity == OrvexResearchValidityState::abstained || raw == u"insufficient_evidence"
        || raw == u"abstained";
}

} // namespace orvex
