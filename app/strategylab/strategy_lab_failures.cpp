/*
 * Unpacks a stored exception and chooses the sentence a user sees for it. Every function here goes
 * through strategyLabApiFailure, which separates backend failures from local ones.
 * strategyLabFailureMessage then ranks the wordings: security check, local failure, the caller's
 * sentence for the status, server error, and last the server's message.
 * strategyLabRunActionFailureMessage supplies that ranking with the sentences for confirm and
 * cancel.
 */
#include "app/strategylab/strategy_lab_failures.h"

#include "app/core/api_failure.h"
#include "base/task_runner.h"

namespace orvex {

std::optional<ApiFailure> strategyLabApiFailure(std::exception_ptr error)
{
    // An exception_ptr reveals its type only by being rethrown. A null pointer must not be
    // rethrown, so it is skipped and gives none, as does any exception of another type.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

bool isStrategyLabCsrfFailure(std::exception_ptr error)
{
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    return failure && failure->code() == QStringLiteral("csrf");
}

bool isStrategyLabActiveRunConflict(std::exception_ptr error)
{
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    // Both parts must match, since a 409 with another message only means that this run has moved
    // on.
    return failure && failure->status() == 409 && failure->message() == u"active_run_conflict";
}

QString strategyLabFailureMessage(std::exception_ptr error, const QString &csrfSentence,
    const QString &action, const StrategyLabStatusSentence &byStatus)
{
    // Has to come before byStatus, or a caller's sentence for the same status would hide the
    // advice to try again.
    if (isStrategyLabCsrfFailure(error))
        return csrfSentence;
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    if (!failure)
        return QStringLiteral("Strategy Lab could not %1. %2").arg(action, failureText(error));
    if (const std::optional<int> status = failure->status()) {
        // Calling an empty std::function throws, and callers may leave this argument out.
        if (byStatus) {
            if (std::optional<QString> sentence = byStatus(*status))
                return *sentence;
        }
        // Server errors name the action and status, for example "Strategy Lab could not confirm
        // this run (503)."; lower statuses show the server's message alone.
        if (*status >= 500)
            return QStringLiteral("Strategy Lab could not %1 (%2). %3")
                .arg(action)
                .arg(*status)
                .arg(failure->message());
    }
    return failure->message();
}

QString strategyLabRunActionFailureMessage(
    std::exception_ptr error, const QString &action, const std::optional<QString> &buttonText)
{
    // Lower case for use within a sentence; the security sentence below keeps the button's own
    // spelling.
    const QString verb = action.toLower();
    const std::optional<ApiFailure> failure = strategyLabApiFailure(error);
    const QString message = failure ? failure->message() : QString();
    const bool conflict = isStrategyLabActiveRunConflict(error);
    // Captures by reference, which holds because it is used only during the call below. The
    // conflict is tested before the switch, as it is a 409 too and would otherwise get the general
    // 409 sentence.
    const auto byStatus = [&](int status) -> std::optional<QString> {
        if (conflict)
            return QStringLiteral("Another Strategy Lab run is active. Wait for it to finish or "
                                  "cancel it, then select Confirm again.");
        switch (status) {
        case 404:
            return QStringLiteral(
                "This run no longer exists, so it cannot be confirmed or cancelled.");
        case 409:
            return QStringLiteral("This run is no longer available to %1. %2").arg(verb, message);
        case 422:
            return QStringLiteral("Strategy Lab cannot %1 this run. %2").arg(verb, message);
        default:
            return std::nullopt;
        }
    };
    return strategyLabFailureMessage(error,
        QStringLiteral("The session security check expired, so nothing changed. Select %1 to try "
                       "again.")
            .arg(buttonText.value_or(action)),
        QStringLiteral("%1 this run").arg(verb), byStatus);
}

} // namespace orvex
