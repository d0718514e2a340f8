/*
 * Words the lab's failures and run states for its screens. The action failures go to
 * strategyLabFailureMessage with three things: a sentence for an expired security check, a phrase
 * that completes "could not ...", and, where a status needs its own wording, a lambda that
 * supplies it. The notices instead choose by the status string of the run or plan they are given.
 * No state is kept and nothing is sent, so the functions can be called in any order.
 */
#include "app/strategylab/page/strategy_lab_sentences.h"

#include "app/strategylab/strategy_lab_failures.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// Gives none both for a local failure and for a backend failure that carries no status, so a
// caller cannot tell the two apart.
std::optional<int> failureStatus(std::exception_ptr error)
{
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    return failure ? failure->status() : std::nullopt;
}

} // namespace

QString strategyLabCompileFailureMessage(std::exception_ptr error)
{
    // No status lambda is passed, so a 422 shows the server's own message, while a 503 reads
    // "Strategy Lab could not compile this prompt (503)." followed by that message.
    return strategyLabFailureMessage(error,
        QStringLiteral("The session security check expired, so the prompt was not compiled. "
                       "Select Compile to try again."),
        QStringLiteral("compile this prompt"));
}

QString strategyLabRunClosestFailureMessage(std::exception_ptr error)
{
    return strategyLabFailureMessage(error,
        QStringLiteral("The session security check expired, so nothing ran. Select Run this "
                       "instead to try again."),
        QStringLiteral("prepare the suggested strategy"), [](int status) -> std::optional<QString> {
            // These are the same three statuses that strategyLabRunClosestFinal reports as final.
            // Keep both lists in step, or a screen could offer a retry beside a sentence that
            // rules it out.
            switch (status) {
            case 404:
                return QStringLiteral("This refused run no longer exists, so its suggested "
                                      "strategy cannot be run. Compile the prompt again.");
            case 409:
                return QStringLiteral("This refusal has no suggested strategy to run. Edit the "
                                      "prompt and compile it again.");
            case 422:
                return QStringLiteral("The suggested strategy no longer passes today's checks. "
                                      "Edit the prompt and compile it again.");
            default:
                return std::nullopt;
            }
        });
}

bool strategyLabRunClosestFinal(std::exception_ptr error)
{
    const std::optional<int> status = failureStatus(error);
    // An empty optional equals none of these numbers, so a local failure or one without a status
    // is not final and may be tried again.
    return status == 404 || status == 409 || status == 422;
}

QString strategyLabPlanStartFailureMessage(std::exception_ptr error)
{
    return strategyLabFailureMessage(error,
        QStringLiteral("The session security check expired, so no trading plan was requested. "
                       "Select the button again to try."),
        QStringLiteral("start the trading plan"), [](int status) -> std::optional<QString> {
            // The security check is tested before this lambda runs, so a 403 with the code "csrf"
            // gets the retry sentence and only other 403 answers are told to sign in.
            switch (status) {
            case 404:
                return QStringLiteral("This run is no longer available.");
            case 403:
                return QStringLiteral("Your session changed. Sign in again to see this trading "
                                      "plan.");
            case 409:
                return QStringLiteral("A trading plan can be generated once the backtest has "
                                      "succeeded.");
            default:
                return std::nullopt;
            }
        });
}

QString strategyLabCancelNotice(const StrategyLabRun &run)
{
    // The last return takes every status not named above it, so a run still marked "queued" would
    // read as cancelled. Pass the run that the cancel request answered with, not an older copy.
    if (run.status == u"succeeded" || run.status == u"failed")
        return QStringLiteral("Run %1 already finished (%2), so it was not cancelled.")
            .arg(run.id, run.statusLabel());
    if (run.status == u"cancelling")
        return QStringLiteral("Run %1 is cancelling. Its backtest is stopping.").arg(run.id);
    return QStringLiteral("Run %1 was cancelled. No backtest will run.").arg(run.id);
}

QString strategyLabConfirmationSentence(const StrategyLabRun &run, bool gone)
{
    // Tested first, so whatever status the run last held is ignored once it has vanished.
    if (gone)
        return QStringLiteral("This run is no longer available.");
    // Comes before the status checks: a cancelled run for which confirmed() holds is described as
    // already confirmed.
    if (run.confirmed())
        return QStringLiteral("This run was already confirmed (%1).").arg(run.statusLabel());
    if (run.status == u"cancelled")
        return QStringLiteral("This run was cancelled. No backtest will run.");
    if (run.status == u"refused" || run.status == u"compile_failed")
        return QStringLiteral("This run cannot be confirmed (%1).").arg(run.statusLabel());
    // The label lands in mid-sentence, hence the lower case: "Queued" gives "This run is queued."
    return QStringLiteral("This run is %1.").arg(run.statusLabel().toLower());
}

QString strategyLabDownloadFailureMessage(std::exception_ptr error)
{
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    if (!failure)
        return QStringLiteral("The trades could not be saved. %1").arg(failureText(error));
    // A failure without a status becomes 0, matches no case and shows its own message. This path
    // bypasses strategyLabFailureMessage, so 5xx answers get no added wording here.
    switch (failure->status().value_or(0)) {
    case 404:
        return QStringLiteral("The trade ledger for this run is not available.");
    case 409:
        return QStringLiteral("The trades can be downloaded once the backtest has succeeded.");
    default:
        return failure->message();
    }
}

QString strategyLabRerunNotice(const QStringList &metrics)
{
    // Needs at least one metric for the sentence to read properly; two metrics "a" and "b" give
    // "it uses a, b, which ...".
    return QStringLiteral("This saved strategy needs a re-run: it uses %1, which the metric "
                          "registry now computes differently. Its results are out of date.")
        .arg(metrics.join(QStringLiteral(", ")));
}

QString strategyLabPlanShownStatus(const StrategyLabPlanState &state)
{
    // A state turned into "failed" here may hold no error message; strategyLabPlanFailureReason
    // then supplies its default sentence.
    if (state.status == u"succeeded" && !state.plan)
        return QStringLiteral("failed");
    return state.status;
}

QString strategyLabPlanFailureReason(const StrategyLabPlanState &state)
{
    const QString reason = state.errorMessage.value_or(QString());
    // Trimming serves the test only: a reason of spaces takes the default, while " no data " comes
    // back with its spaces.
    if (reason.trimmed().isEmpty())
        return QStringLiteral("The stored trading plan could not be displayed safely.");
    return reason;
}

} // namespace orvex
