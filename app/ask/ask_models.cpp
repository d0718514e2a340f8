/*
 * Maps Ask statuses to and from their protocol words, reads JSON members as text, freezes event
 * payloads and checks turn identifiers. The failure classes built here carry the text that had
 * arrived, so whoever catches one can still show the partial answer. The two status functions
 * mirror each other, so a new status has to be added to both.
 */
#include "app/ask/ask_models.h"

#include "app/core/random_uuid.h"

#include <QRegularExpression>

namespace orvex {

QString askStatusWord(AskStatus status)
{
    switch (status) {
    case AskStatus::completed:
        return QStringLiteral("completed");
    case AskStatus::failed:
        return QStringLiteral("failed");
    case AskStatus::interrupted:
        return QStringLiteral("interrupted");
    case AskStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

std::optional<AskStatus> askStatusFromWord(std::string_view word)
{
    if (word == "completed")
        return AskStatus::completed;
    if (word == "failed")
        return AskStatus::failed;
    if (word == "interrupted")
        return AskStatus::interrupted;
    if (word == "cancelled")
        return AskStatus::cancelled;
    // The match is exact and case-sensitive: "Failed" ends up here just like an unknown word, and
    // the caller decides what that means.
    return std::nullopt;
}

AskEngine askEngineOf(const AskRequest &request)
{
    // Panel and checklist requests share one engine. A further alternative in AskRequest would
    // also count as panels unless it is tested for here.
    return std::holds_alternative<CompassAskRequest>(request) ? AskEngine::compass
                                                              : AskEngine::panels;
}

QString askTextForm(const boost::json::object &object, std::string_view key)
{
    const boost::json::value *found = object.if_contains(key);
    if (!found || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromUtf8(found->get_string().data(), qsizetype(found->get_string().size()));
    // A number 3 becomes "3" and an array [1, 2] becomes "[1,2]". Callers can't tell a missing
    // member from an empty string, since both read as empty text.
    return QString::fromStdString(boost::json::serialize(*found));
}

AskPayload freezeAskPayload(const boost::json::object &object)
{
    // A deep copy behind a const handle: nested objects and arrays are reachable only as const.
    return std::make_shared<const boost::json::object>(object);
}

AskServerFailure::AskServerFailure(QString message, AskStatus status, QString partialText)
    : ApiFailure(std::move(message)), _status(status), _partialText(std::move(partialText))
{
}

AskTurnBusy::AskTurnBusy(QString turnId, QString partialText, qint64 attempt)
    : ApiFailure(
        QStringLiteral("This research answer is already running. Reload its conversation.")),
      _turnId(std::move(turnId)),
      _partialText(std::move(partialText)),
      _attempt(attempt)
{
}

AskStopped::AskStopped(QString partialText)
    : ApiFailure(QStringLiteral("The research answer was stopped.")),
      _partialText(std::move(partialText))
{
}

// Accepts either letter case and any UUID version, but no braces and no surrounding spaces.
bool isAskId(const QString &id)
{
    // Anchored to the very end: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return pattern.match(id).hasMatch();
}

void validateAskId(const QString &id)
{
    if (!isAskId(id))
        throw AskProtocolFailure(QStringLiteral("Invalid research identifier."));
}

QString newAskTurnId()
{
    return randomUuid();
}

} // namespace orvex
