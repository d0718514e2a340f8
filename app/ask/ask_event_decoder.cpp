/*
 * Turns one server-sent event into a typed AskEvent and checks it against the request it belongs
 * to. decodeAskEvent picks the branch by event name; the small readers above it take fields from
 * the JSON object and throw AskProtocolFailure when one is missing or malformed. The rules differ
 * by request: panel and checklist calls are tied to a turn, compass calls to a session. Several
 * fields are read only to be checked, and their values are dropped.
 */
#include "app/ask/ask_event_decoder.h"

#include "app/core/json_read.h"

#include <boost/json/monotonic_resource.hpp>

namespace orvex {

namespace {

using boost::json::object;
using boost::json::value;

const QString kUnreadable = QStringLiteral("The research stream could not be read.");
const QString kStoredUnreadable = QStringLiteral("The stored research answer could not be read.");

[[noreturn]] void refuse(const QString &message)
{
    throw AskProtocolFailure(message);
}

// Treats a JSON null like an absent key, which is what makes a field optional for the callers.
const value *member(const object &data, std::string_view key)
{
    const value *found = data.if_contains(key);
    return found && !found->is_null() ? found : nullptr;
}

// A missing key, a null or a non-string is refused in either mode; emptyAllowed only lets empty or
// blank text through.
QString askText(const object &data, std::string_view key, bool emptyAllowed = false)
{
    const value *found = data.if_contains(key);
    if (!found || !found->is_string())
        refuse(kUnreadable);
    const std::string_view text = found->get_string();
    if (!emptyAllowed && json::trimmedBlanks(text).empty())
        refuse(kUnreadable);
    return json::toQString(text);
}

// Absent or null gives nullopt, but a present value of another type is still refused.
std::optional<QString> optionalAskText(const object &data, std::string_view key)
{
    if (!member(data, key))
        return std::nullopt;
    return askText(data, key, true);
}

// Boost.JSON holds integers as signed or unsigned 64-bit values, so both are accepted as long as
// they fit a qint64. A floating-point 1.0 is refused, as is a number below the minimum.
qint64 askInteger(const object &data, std::string_view key, qint64 minimum)
{
    const value *found = data.if_contains(key);
    std::optional<qint64> number;
    if (found && found->is_int64())
        number = found->get_int64();
    else if (found && found->is_uint64() && found->get_uint64() <= quint64(INT64_MAX))
        number = qint64(found->get_uint64());
    if (!number || *number < minimum)
        refuse(kUnreadable);
    return *number;
}

AskStatus outcomeWord(const object &data, std::string_view key)
{
    const QString word = askText(data, key);
    const auto status = askStatusFromWord(word.toStdString());
    if (!status)
        refuse(QStringLiteral("The server returned an unknown research outcome."));
    return *status;
}

// The common token, {"text":"..."} of printable ASCII without escapes, read without a parser;
// any other form (escapes, other characters or members, other spacing) goes through it.
std::optional<QString> plainTokenText(const QByteArray &data)
{
    std::string_view bytes(data.constData(), std::size_t(data.size()));
    constexpr std::string_view head = R"({"text":)";
    constexpr std::string_view tail = R"("})";
    if (!bytes.starts_with(head) || !bytes.ends_with(tail))
        return std::nullopt;
    // The shortest text that passes both tests has 10 bytes, 8 of head and 2 of tail, so the two
    // cuts cannot overlap. From {"text": "Hi"} they leave a space, a quote and Hi; the steps below
    // remove the space and the quote.
    bytes.remove_prefix(head.size());
    bytes.remove_suffix(tail.size());
    while (bytes.starts_with(' '))
        bytes.remove_prefix(1);
    if (!bytes.starts_with('"'))
        return std::nullopt;
    bytes.remove_prefix(1);
    for (const char c : bytes)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return std::nullopt;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Not for compass requests, for which std::get would throw; both callers deal with those first.
const QString &requestTurn(const AskRequest &request)
{
    if (const auto *panel = std::get_if<PanelAskRequest>(&request))
        return panel->turnId;
    return std::get<ChecklistAskRequest>(request).turnId;
}

// Panel and checklist calls must get back their exact turn id and an attempt of at least 1. A
// compass call must match its session; its turn id is compared without regard to case, and only
// when both sides have one.
AskStarted decodeStart(const AskRequest &request, const object &data)
{
    const QString differentTurn = QStringLiteral("The server returned a different research turn.");
    const auto *compass = std::get_if<CompassAskRequest>(&request);
    if (!compass) {
        QString turnId = askText(data, "turn_id");
        if (turnId != requestTurn(request))
            refuse(differentTurn);
        return {std::move(turnId), askInteger(data, "attempt", 1)};
    }
    if (askText(data, "session_id") != compass->sessionId)
        refuse(QStringLiteral("The server returned a different research session."));
    AskStarted started {optionalAskText(data, "turn_id"), std::nullopt};
    if (started.turnId && compass->turnId
        && started.turnId->toLower() != compass->turnId->toLower())
        refuse(differentTurn);
    if (member(data, "attempt"))
        started.attempt = askInteger(data, "attempt", 1);
    return started;
}

AskEvent decodeReplay(const AskRequest &request, const object &data)
{
    if (std::holds_alternative<CompassAskRequest>(request))
        refuse(kStoredUnreadable);
    const value *replay = data.if_contains("replay");
    const value *turnValue = data.if_contains("turn");
    if (!replay || !replay->is_bool() || !replay->get_bool() || !turnValue
        || !turnValue->is_object())
        refuse(kStoredUnreadable);
    const object &turn = turnValue->get_object();
    QString turnId = askText(turn, "id");
    if (turnId != requestTurn(request))
        refuse(QStringLiteral("The stored answer belongs to a different turn."));
    QString partial = askText(turn, "partial_text", true);
    const value *rawStatus = turn.if_contains("status");
    // A turn still running has no outcome to replay, so it leaves as an AskTurnBusy exception with
    // the text so far. This comes before outcomeWord, which reads final outcomes.
    if (rawStatus && rawStatus->is_string() && rawStatus->get_string() == "running")
        throw AskTurnBusy(std::move(turnId), std::move(partial), askInteger(turn, "attempt", 1));
    const AskStatus status = outcomeWord(turn, "status");
    // Attempt 0 is accepted just for a cancelled turn without text. Such a turn ends up as
    // notSaved below, while a cancelled turn with some text needs attempt 1 or more and counts as
    // checkpointed.
    askInteger(turn, "attempt", status == AskStatus::cancelled && partial.isEmpty() ? 0 : 1);
    optionalAskText(turn, "error");
    const AskPersistence persistence = status == AskStatus::completed ? AskPersistence::saved
        : !partial.isEmpty()                                          ? AskPersistence::checkpointed
                                                                      : AskPersistence::notSaved;
    return AskReplay {{status, std::move(partial), persistence}};
}

} // namespace

std::optional<AskEvent> decodeAskEvent(const AskRequest &request, const SseEvent &event)
{
    const QString &name = event.event();
    static const QStringList known {QStringLiteral("start"), QStringLiteral("token"),
        QStringLiteral("thinking"), QStringLiteral("tool_use"), QStringLiteral("evidence"),
        QStringLiteral("heartbeat"), QStringLiteral("error"), QStringLiteral("done"),
        QStringLiteral("replay")};
    // Unknown names give nullopt, which the caller skips, so new kinds of event do not break a
    // running answer.
    if (!known.contains(name))
        return std::nullopt;
    // Answered before any parsing, so the data of a heartbeat is never looked at.
    if (name == u"heartbeat")
        return AskHeartbeat {};
    // Tokens and thinking notes come many a second and keep nothing of their data but its text:
    // they are read into a buffer on the stack instead of the heap.
    if (name == u"token" || name == u"thinking") {
        if (name == u"token")
            if (std::optional<QString> text = plainTokenText(event.utf8Data()))
                return AskToken {std::move(*text)};
        unsigned char buffer[2048];
        // Data that outgrows the 2048 bytes continues on the heap. The parsed object uses this
        // memory, so it is declared after the resource and destroyed before it; the texts returned
        // are QStrings of their own.
        boost::json::monotonic_resource scratch(buffer, sizeof buffer);
        const std::optional<object> parsed = event.jsonObject(&scratch);
        if (!parsed)
            refuse(kUnreadable);
        if (name == u"token")
            return AskToken {askText(*parsed, "text", true)};
        return AskThinking {optionalAskText(*parsed, "message")};
    }
    const std::optional<object> parsed = event.jsonObject();
    if (!parsed)
        refuse(kUnreadable);
    const object &data = *parsed;
    const bool compass = std::holds_alternative<CompassAskRequest>(request);
    if (name == u"evidence")
        return AskEvidence {freezeAskPayload(data)};
    if (name == u"tool_use") {
        AskToolUse tool;
        // Compass events name the tool under "tool" and need no status; the others use "name" and
        // must give one.
        if (compass) {
            tool.tool = askText(data, "tool");
        } else {
            tool.tool = askText(data, "name");
            tool.status = askText(data, "status");
        }
        optionalAskText(data, "summary");
        tool.payload = freezeAskPayload(data);
        return tool;
    }
    if (name == u"error") {
        AskServerError error {askText(data, "message"), std::nullopt, std::nullopt, nullptr};
        // The status may be absent, but a word that is not a known outcome is refused.
        if (member(data, "status"))
            error.status = outcomeWord(data, "status");
        error.finishReason = optionalAskText(data, "finish_reason");
        error.payload = freezeAskPayload(data);
        return error;
    }
    if (name == u"start")
        return decodeStart(request, data);
    if (name == u"done") {
        AskDone done {outcomeWord(data, "status"), optionalAskText(data, "message_id")};
        // A completed compass answer must name its saved message; a failed or cancelled one may
        // come without.
        if (compass && done.status == AskStatus::completed
            && (!done.messageId || done.messageId->trimmed().isEmpty()))
            refuse(QStringLiteral("The answer finished without a saved message identifier."));
        return done;
    }
    // Replay is the one known name left here. A name added to the list above without its own
    // branch would be decoded as a replay.
    return decodeReplay(request, data);
}

} // namespace orvex
