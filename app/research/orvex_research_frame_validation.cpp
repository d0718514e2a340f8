/*
 * Turns parsed stream frames into the typed values the reducer works with, refusing the whole
 * frame at the first rule that fails. The event path checks the envelope, then the event's run,
 * numbers, type and time, and last its node key and artifact id; the control path checks kind,
 * version and run before the keys that kind may carry. A frame can pass at most one of the two,
 * since an event needs a non-empty SSE id and a control message needs it absent or empty. Known
 * texts are built once and shared between frames.
 */
#include "app/research/orvex_research_frame_validation.h"

#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_validation.h"

#include <QHashFunctions>

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace orvex {

namespace {

using research::at;

// Integers a JSON reader elsewhere can hold exactly: 2^53 - 1.
constexpr qint64 kLargestExactInteger = 9007199254740991;

// Keeps positions: entry i of the result is entry i of the input, which the lookups below rely on.
template<std::size_t N>
std::array<QString, N> qtTexts(const std::array<std::string_view, N> &texts)
{
    std::array<QString, N> built;
    for (std::size_t i = 0; i < N; ++i)
        built[i] = json::toQString(texts[i]);
    return built;
}

// "run.finished" must stay last, because knownEventType answers "run.completed" with the last
// entry.
constexpr std::array<std::string_view, 8> kEventTypes {"run.created", "stage.started",
    "artifact.committed", "stage.retry_scheduled", "budget.updated", "run.cancel_requested",
    "run.recovery_started", "run.finished"};

// The event type as the validated frame carries it, shared rather than built for every frame;
// empty for a type the reducer does not know. "run.completed" is "run.finished".
const QString &knownEventType(std::string_view type)
{
    // Both are static because the function returns references to them.
    static const auto texts = qtTexts(kEventTypes);
    static const QString none;
    if (type == "run.completed")
        return texts.back();
    const auto found = std::find(kEventTypes.cbegin(), kEventTypes.cend(), type);
    return found == kEventTypes.cend() ? none : texts[std::size_t(found - kEventTypes.cbegin())];
}

// The node key's wire text, shared rather than built for every frame.
const QString &nodeKeyText(OrvexResearchNodeKey key)
{
    // Indexed by the enumerator's value, so the wire names must stand in enumerator order.
    static const auto texts = qtTexts(OrvexResearchWireNames<OrvexResearchNodeKey>::names);
    return texts[std::size_t(key)];
}

bool sameText(const QString &text, std::string_view utf8)
{
    // Different lengths do not settle it: "é" is one UTF-16 unit but two UTF-8 bytes, so the
    // decoded text decides.
    if (text.size() != qsizetype(utf8.size()))
        return text == json::toQString(utf8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != static_cast<unsigned char>(utf8[std::size_t(i)]))
            return text == json::toQString(utf8);
    }
    return true;
}

// True for an empty object too; keys that must be present are checked separately by the callers.
bool onlyKeys(const json::Object &object, std::initializer_list<std::string_view> allowed)
{
    return std::all_of(object.begin(), object.end(), [&](const auto &entry) {
        return std::find(allowed.begin(), allowed.end(), entry.key()) != allowed.end();
    });
}

// Looks at the object's own keys, so the caller asks once for the event and once for its payload.
// The key alone counts, even with a null value.
bool holdsReasoning(const json::Object &object)
{
    for (std::string_view key :
        {"thinking", "raw_thinking", "reasoning_trace", "chain_of_thought", "system_prompt"}) {
        if (object.contains(key))
            return true;
    }
    return false;
}

// A JSON integer from `lowest` to 2^53 - 1.
std::optional<qint64> integerFrom(const json::Value *value, qint64 lowest)
{
    // Absent, non-integer and out-of-range values all end as nothing, so callers need a single
    // test.
    const std::optional<qint64> integer = research::asStrictInt(value);
    if (!integer || *integer < lowest || *integer > kLargestExactInteger)
        return std::nullopt;
    return integer;
}

bool isVersionOne(const json::Value *value)
{
    // Compared as a double, so 1 and 1.0 both pass, while the text "1" does not.
    return value && value->is_number() && value->to_number<double>() == 1.0;
}

// nullptr means the key is missing; a JSON null comes back as a value. The rules below that treat
// the two differently depend on this.
const json::Value *raw(const json::Object &object, std::string_view key)
{
    return object.if_contains(key);
}

// Needs a non-null pointer, so callers test for a missing key first.
bool isNullOrText(const json::Value *value)
{
    return value->is_null() || value->is_string();
}

// to_chars writes plain digits without sign or leading zeros for a positive sequence, and 24
// characters hold any 64-bit integer.
bool isSseIdOf(const QString &sseId, qint64 sequence)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), sequence);
    return ec == std::errc() && sameText(sseId, std::string_view(digits, end));
}

// "schema_version": absent, null, a non-empty text or an integer of at least 1.
bool isSchemaVersion(const json::Value *value)
{
    if (!value || value->is_null())
        return true;
    if (value->is_string())
        return !value->get_string().empty();
    // A value that is not an integer becomes 0 here and so fails the lower bound.
    return research::asStrictInt(value).value_or(0) >= 1;
}

// The node-key text: "stage_key" when the event has the key (null included), else "node_key".
// False when it is neither null nor a text naming a known node key.
bool readNodeKey(const json::Object &event, OrvexResearchValidatedEventFrame &frame)
{
    // A null "stage_key" still wins: the event then has no node key, even if "node_key" names one.
    const json::Value *value = raw(event, "stage_key");
    if (!value)
        value = raw(event, "node_key");
    if (!value || value->is_null())
        return true;
    if (!value->is_string())
        return false;
    // An empty text is accepted but sets no key, so the reducer finds no stage to patch.
    if (value->get_string().empty()) {
        frame.nodeKeyText = QString();
        return true;
    }
    const OrvexResearchNodeKey key
        = research::fromWire<OrvexResearchNodeKey>(std::string_view(value->get_string()));
    // A key without a known name refuses the whole frame rather than passing on as unknown.
    if (key == OrvexResearchNodeKey::unknown)
        return false;
    frame.nodeKey = key;
    frame.nodeKeyText = nodeKeyText(key);
    return true;
}

// The artifact id: "artifact_id" of the event when it has the key, else of its payload. False
// when it is neither null nor a canonical UUID.
bool readArtifactId(const json::Object &event, OrvexResearchValidatedEventFrame &frame)
{
    const json::Value *value = raw(event, "artifact_id");
    if (!value) {
        const json::Value *payload = raw(event, "payload");
        if (payload && payload->is_object())
            value = raw(payload->get_object(), "artifact_id");
    }
    if (!value || value->is_null())
        return true;
    if (!value->is_string())
        return false;
    // Stored before it is checked; on false the caller drops the frame, so a bad id goes no
    // further.
    frame.artifactId = json::toQString(value->get_string());
    return isValidOrvexResearchUuid(*frame.artifactId);
}

// Checks in stages, each relying on the one before, and builds the frame only once its required
// fields are known to be good.
std::optional<OrvexResearchValidatedEventFrame> validateEventObject(
    const QString &followedRunId, const QString &sseId, const json::Object &envelope)
{
    if (!onlyKeys(envelope, {"version", "revision", "event"})
        || !isVersionOne(at(envelope, "version")))
        return std::nullopt;
    // The envelope's revision and the event's sequence are read separately and must agree further
    // down.
    const std::optional<qint64> revision = integerFrom(at(envelope, "revision"), 1);
    const json::Value *eventValue = at(envelope, "event");
    if (!revision || !eventValue || !eventValue->is_object())
        return std::nullopt;
    const json::Object &event = eventValue->get_object();
    const json::Value *payload = raw(event, "payload");
    if (holdsReasoning(event)
        || (payload && payload->is_object() && holdsReasoning(payload->get_object())))
        return std::nullopt;
    const json::Value *runId = raw(event, "run_id");
    if (!runId || !runId->is_string() || !sameText(followedRunId, runId->get_string()))
        return std::nullopt;
    const std::optional<qint64> sequence = integerFrom(at(event, "sequence"), 1);
    // Read only when the sequence is good, so the test of the generation below covers both.
    const std::optional<qint64> generation
        = sequence ? integerFrom(at(event, "generation"), 1) : std::nullopt;
    const json::Value *type = raw(event, "type");
    const json::Value *createdAt = raw(event, "created_at");
    if (!generation || !type || !type->is_string() || type->get_string().empty() || !createdAt
        || !createdAt->is_string() || !research::isReadableTime(createdAt->get_string()))
        return std::nullopt;
    // Empty for an unknown type, which refuses the frame before the reducer could take it for one
    // of its own.
    const QString &knownType = knownEventType(type->get_string());
    if (knownType.isEmpty() || *revision != *sequence || !isSseIdOf(sseId, *sequence)
        || !isSchemaVersion(raw(event, "schema_version")))
        return std::nullopt;
    // The three empty fields are node key, node key text and artifact id, filled in by the readers
    // below.
    OrvexResearchValidatedEventFrame frame {
        *revision, followedRunId, *sequence, *generation, knownType, {}, {}, {}};
    // The stage id is checked for its form but not carried in the frame.
    const json::Value *stageId = raw(event, "stage_id");
    if (!readNodeKey(event, frame) || !readArtifactId(event, frame)
        || (stageId && !isNullOrText(stageId)))
        return std::nullopt;
    return frame;
}

} // namespace

// -1 stands for an absent number and cannot meet a validated one, as generations start at 1 and
// revisions at 0. An absent and an empty reason hash alike, which is allowed since equality still
// tells them apart.
size_t qHash(const OrvexResearchControlMessage &message, size_t seed)
{
    return qHashMulti(seed, int(message.kind), message.name, message.runId,
        message.generation.value_or(-1), message.revision.value_or(-1),
        message.reason.value_or(QString()));
}

std::optional<OrvexResearchValidatedEventFrame> validateOrvexResearchStreamEventFrame(
    const QString &followedRunId, const OrvexResearchStreamFrame &frame)
{
    if (frame.control() || !frame.id() || frame.id()->isEmpty())
        return std::nullopt;
    return validateEventObject(followedRunId, *frame.id(), frame.payload());
}

std::optional<OrvexResearchControlMessage> validateOrvexResearchStreamControl(
    const QString &followedRunId, const OrvexResearchStreamFrame &frame)
{
    if (frame.id() && !frame.id()->isEmpty())
        return std::nullopt;
    // Falls back to the SSE event name when the frame has no raw control text; the message keeps
    // whichever was used.
    const QString name = frame.rawControl().value_or(frame.eventName());
    const OrvexResearchEventControlKind kind
        = research::fromWire<OrvexResearchEventControlKind>(name);
    const json::Object &object = frame.payload();
    const json::Value *runId = raw(object, "run_id");
    if (kind == OrvexResearchEventControlKind::unknown || !isVersionOne(at(object, "version"))
        || !runId || !runId->is_string() || !sameText(followedRunId, runId->get_string()))
        return std::nullopt;
    OrvexResearchControlMessage message {kind, name, followedRunId, {}, {}, {}};
    // This kind must state its position, and both numbers are required. Revision may be 0,
    // generation may not.
    if (kind == OrvexResearchEventControlKind::snapshotRequired) {
        if (!onlyKeys(object, {"version", "run_id", "generation", "revision", "reason"}))
            return std::nullopt;
        message.generation = integerFrom(at(object, "generation"), 1);
        message.revision = integerFrom(at(object, "revision"), 0);
        if (!message.generation || !message.revision)
            return std::nullopt;
    } else if (!onlyKeys(object, {"version", "run_id", "reason"})) {
        return std::nullopt;
    }
    // A missing or null reason is fine; a number or object refuses the message.
    const json::Value *reason = raw(object, "reason");
    if (reason && !isNullOrText(reason))
        return std::nullopt;
    message.reason = research::textOrNone(reason);
    return message;
}

} // namespace orvex
