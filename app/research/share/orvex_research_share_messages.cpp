/*
 * Sorts the exceptions of share operations into outcomes, picks the sentence for each, and builds
 * the address of a link. The exceptions arrive as exception pointers and are rethrown locally to
 * learn their type; refusalOf reduces backend failures to a status and a code that the other
 * functions test. A caller can classify a failed publish or revoke first and then ask for the
 * matching text. The pointers must not be null, since rethrowing a null one is undefined.
 */
#include "app/research/share/orvex_research_share_messages.h"

#include "app/core/api_failure.h"
#include "app/research/orvex_research_errors.h"

#include <QUrl>

namespace orvex {

namespace {

using Code = OrvexResearchErrorCode;

const QString kShareSignInAgain = QStringLiteral("Sign in again to manage share links.");

std::optional<QString> codeText(Code code)
{
    switch (code) {
    case Code::shareNotFound:
        return QStringLiteral("That link no longer exists.");
    case Code::shareDenied:
        return QStringLiteral("This research cannot be shared: it contains private context or is "
                              "not in a shareable state.");
    case Code::shareProjectionChanged:
        return QStringLiteral(
            "The research changed since you previewed it. Preview again before publishing.");
    case Code::shareAlreadyActive:
        return QStringLiteral("An active link already exists for this exact view. Revoke it "
                              "first to create a new one.");
    case Code::shareLimitReached:
        return QStringLiteral("You have reached the share-link limit. Revoke an old link first.");
    case Code::invalidShareRequest:
        return QStringLiteral("The share request was not accepted. Preview again.");
    case Code::shareUnavailable:
        return QStringLiteral("Sharing is not available right now.");
    // Codes without a sentence give nothing, so each caller can choose its own fallback.
    default:
        return std::nullopt;
    }
}

// The failure's status and research code, when it is a failure of the backend.
struct Refusal {
    // Empty when the failure carries no HTTP status.
    std::optional<int> status;
    Code code = Code::unknown;
};

std::optional<Refusal> refusalOf(std::exception_ptr failure)
{
    // Only the research exception carries a code; the other two backend failures keep unknown.
    // Anything else, an argument error included, is no refusal and gives nothing.
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchApiException &error) {
        return Refusal {error.statusCode(), error.errorCode()};
    } catch (const SessionExpired &) {
        // The backend client turns a 401 into this before the research client sees it.
        return Refusal {401, Code::unknown};
    } catch (const ApiFailure &error) {
        return Refusal {error.status(), Code::unknown};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

OrvexResearchShareFailureKind classifyOrvexResearchShareFailure(std::exception_ptr failure)
{
    // Argument errors must be picked out first, because refusalOf gives nothing for them and they
    // would end up as unclear.
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchArgumentError &) {
        return OrvexResearchShareFailureKind::notSent;
    } catch (...) {
    }
    const std::optional<Refusal> refusal = refusalOf(failure);
    // A 409 is refused. A 503, a failure without a status or an unrelated exception is unclear,
    // because the server may have acted on the request before the answer was lost.
    return refusal && refusal->status && *refusal->status < 500
        ? OrvexResearchShareFailureKind::refused
        : OrvexResearchShareFailureKind::unclear;
}

bool orvexResearchShareProjectionChanged(std::exception_ptr failure)
{
    const std::optional<Refusal> refusal = refusalOf(failure);
    return refusal && refusal->code == Code::shareProjectionChanged;
}

QString orvexResearchShareReadFailureText(std::exception_ptr failure, const QString &fallback)
{
    const std::optional<Refusal> refusal = refusalOf(failure);
    if (!refusal)
        return fallback;
    if (refusal->status == 401)
        return kShareSignInAgain;
    // codeText has a sentence for both codes, so the dereference finds a value. Keep them in step
    // when a code is added here.
    if (refusal->code == Code::shareDenied || refusal->code == Code::shareUnavailable)
        return *codeText(refusal->code);
    return fallback;
}

QString orvexResearchShareRefusalText(std::exception_ptr failure)
{
    const std::optional<Refusal> refusal = refusalOf(failure);
    // The sentence for a code goes before the 401 check, as it is more specific than asking for a
    // new sign-in.
    if (const auto text = refusal ? codeText(refusal->code) : std::nullopt)
        return *text;
    if (refusal && refusal->status == 401)
        return kShareSignInAgain;
    return QStringLiteral("The request was not completed.");
}

QString orvexResearchShareNotSentText(std::exception_ptr failure)
{
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const OrvexResearchArgumentError &error) {
        // The message of the check is appended after a space; for another type of exception the
        // general sentence stands alone.
        detail = error.message();
    } catch (...) {
    }
    const QString text
        = QStringLiteral("Nothing was sent: the request did not pass the app's checks.");
    return detail.isEmpty() ? text : text + u' ' + detail;
}

std::optional<QString> orvexResearchShareLinkAddress(const QString &origin, const QString &path)
{
    // A path starting with "//" would be read as naming a new host, and browsers treat a backslash
    // in such places like a slash.
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(u'\\'))
        return std::nullopt;
    // Dropping the slash keeps the join single: an origin ending in "/" and the path "/s/abc" meet
    // with one slash.
    const QString base = origin.endsWith(u'/') ? origin.chopped(1) : origin;
    const QString address = base + path;
    const QUrl from(origin, QUrl::StrictMode);
    const QUrl joined(address, QUrl::StrictMode);
    // The joined text is parsed again and compared with the origin, because an origin without a
    // final slash runs directly into the path. Ports left out on both sides compare equal as -1.
    // User info is refused even when it comes from the origin itself.
    if (!from.isValid() || !joined.isValid() || from.host().isEmpty()
        || joined.scheme() != from.scheme() || joined.host() != from.host()
        || joined.port() != from.port() || !joined.userInfo().isEmpty())
        return std::nullopt;
    return address;
}

} // namespace orvex
