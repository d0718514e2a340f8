/*
 * Sorts the exceptions of failed reads into a notice for the reader and into yes-or-no answers
 * about the session and account, and builds the text that identifies the signed-in account. An
 * exception arrives as a std::exception_ptr, whose type can only be found by rethrowing it, so
 * each check throws and catches it locally. The notice and the yes-or-no checks are worked out
 * independently of each other.
 */
#include "app/research/orvex_research_read_problem.h"

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_json.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace orvex {

namespace {

// A missing status equals none of the numbers and gives nullopt, as does an unlisted one such as
// 500; the callers turn both into `unavailable`.
std::optional<OrvexResearchReadProblem> problemForStatus(std::optional<int> status)
{
    if (status == 429)
        return OrvexResearchReadProblem::rateLimited;
    if (status == 401 || status == 403)
        return OrvexResearchReadProblem::forbidden;
    if (status == 404)
        return OrvexResearchReadProblem::notFound;
    return std::nullopt;
}

// Whether `error` is a `Failure` that passes `check`.
template<typename Failure, typename Check>
bool failureMatches(std::exception_ptr error, Check check)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, hence the test; null gives
        // false, like an exception of another type.
        if (error)
            std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return check(failure);
    } catch (...) {
    }
    return false;
}

bool researchStatusIs(std::exception_ptr error, std::initializer_list<int> statuses)
{
    // The lambda copies the initializer_list but not the numbers behind it. That holds because the
    // check runs before this call returns, while the caller's list still exists.
    return failureMatches<OrvexResearchApiException>(
        error, [statuses](const OrvexResearchApiException &refusal) {
            // A refusal without a status is compared as 0, which must therefore not appear among
            // `statuses`.
            return std::find(statuses.begin(), statuses.end(), refusal.statusCode().value_or(0))
                != statuses.end();
        });
}

// Numbers are written as text, so an id sent as 42 and one sent as "42" read the same. Booleans,
// nulls, arrays and objects give an empty text.
QString jsonText(const json::Value *value)
{
    if (!value)
        return {};
    if (value->is_string())
        return json::toQString(value->get_string());
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    if (value->is_double())
        return QString::number(value->get_double());
    return {};
}

} // namespace

QString orvexResearchReadProblemText(OrvexResearchReadProblem problem)
{
    switch (problem) {
    case OrvexResearchReadProblem::unavailable:
        return QStringLiteral("The latest refresh failed; showing what was last saved.");
    case OrvexResearchReadProblem::notFound:
        return QStringLiteral(
            "This research run could not be loaded; showing what was last saved.");
    case OrvexResearchReadProblem::forbidden:
        return QStringLiteral("Access to this research run has changed. Saved layers on screen "
                              "remain readable.");
    case OrvexResearchReadProblem::rateLimited:
        return QStringLiteral("Live research updates are temporarily throttled due to capacity "
                              "limits. Retrying shortly.");
    case OrvexResearchReadProblem::malformedStream:
        return QStringLiteral(
            "Received an unreadable live update. Reconciling from the latest saved snapshot.");
    }
    // Reached only with a value outside the enum, since each enumerator returns above.
    return {};
}

QString orvexResearchSessionExpiredText()
{
    return QStringLiteral("Your session expired. Sign in again to refresh live research progress.");
}

OrvexResearchReadProblem classifyOrvexResearchReadError(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SessionExpired &) {
        return OrvexResearchReadProblem::forbidden;
    } catch (const OrvexResearchApiException &refusal) {
        // The quota test comes before the status: a refusal for an unavailable quota that carries
        // 403 is `rateLimited`, not `forbidden`.
        if (refusal.errorCode() == OrvexResearchErrorCode::quotaUnavailable
            || refusal.rawPreflightReason() == QStringLiteral("quota_unavailable"))
            return OrvexResearchReadProblem::rateLimited;
        return problemForStatus(refusal.statusCode())
            .value_or(OrvexResearchReadProblem::unavailable);
    } catch (const ApiFailure &failure) {
        return problemForStatus(failure.status()).value_or(OrvexResearchReadProblem::unavailable);
    } catch (...) {
    }
    // Null and exceptions of other types end here. `malformedStream` is never returned by this
    // function.
    return OrvexResearchReadProblem::unavailable;
}

bool isOrvexSessionExpired(std::exception_ptr error)
{
    return failureMatches<SessionExpired>(error, [](const SessionExpired &) { return true; });
}

bool isOrvexResearchAccountChanged(std::exception_ptr error)
{
    return failureMatches<OrvexResearchApiException>(
        error, [](const OrvexResearchApiException &refusal) { return refusal.isAccountChanged(); });
}

bool isOrvexResearchAuthorisationFailure(std::exception_ptr error)
{
    return isOrvexSessionExpired(error) || researchStatusIs(error, {401, 403});
}

bool isOrvexResearchSignedOutFailure(std::exception_ptr error)
{
    // 403 is left out, unlike in isOrvexResearchAuthorisationFailure, so each failure accepted
    // here is accepted there too, but not the reverse.
    return isOrvexSessionExpired(error) || researchStatusIs(error, {401});
}

QString orvexResearchAccountFingerprint(const OrvexApi &api)
{
    const auto user = api.user();
    if (!user)
        return {};
    const json::Value *name = research::firstNonNull(*user, {"email", "username"});
    // Only the name is trimmed and lower-cased, so its spelling does not make a different account:
    // origin "O", id 7 and user name "User7 " give "O|7|user7". A missing id leaves its place
    // empty, "O||user7", so the parts keep their positions.
    return QStringList {
        api.originText(), jsonText(research::at(*user, "id")), jsonText(name).trimmed().toLower()}
        .join(u'|');
}

} // namespace orvex
