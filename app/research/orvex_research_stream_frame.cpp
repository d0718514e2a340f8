/*
 * Builds a frame from the decoded data, type and id of one SSE event, and decides whether it may
 * move the resume cursor. `fromSse` settles the control text first, then the event record and the
 * control kind; `isPersisted` judges the results, and `cursorSequence` relies on that judgement.
 */
#include "app/research/orvex_research_stream_frame.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

OrvexResearchEventRecord OrvexResearchEventRecord::fromJson(const boost::json::object &object)
{
    return {research::asInt(research::at(object, "sequence"))};
}

OrvexResearchStreamFrame OrvexResearchStreamFrame::fromSse(
    const boost::json::object &object, const QString &eventName, const std::optional<QString> &id)
{
    using Kind = OrvexResearchEventControlKind;
    OrvexResearchStreamFrame frame;
    frame._id = id;
    frame._eventName = eventName;
    frame._revision = research::asNullableInt(research::at(object, "revision"));
    const boost::json::value *event = research::at(object, "event");
    // The "control" field wins over the event name, which counts by itself only when it is a
    // listed control.
    if (const auto control = research::textOrNone(research::at(object, "control")))
        frame._rawControl = control;
    else if (research::fromWire<Kind>(eventName) != Kind::unknown)
        frame._rawControl = eventName;
    // A typed event that is neither stored nor known is a control message of an unknown kind.
    else if (!id && !event && eventName != u"message")
        frame._rawControl = eventName;
    if (event && event->is_object())
        frame._event = OrvexResearchEventRecord::fromJson(event->get_object());
    // An unlisted control text still sets `_control`, to `unknown`, and so keeps the frame from
    // counting as persisted.
    if (frame._rawControl)
        frame._control = research::fromWire<Kind>(*frame._rawControl);
    // Copies of the frame share this one immutable object instead of copying the JSON.
    frame._payload = std::make_shared<const boost::json::object>(object);
    return frame;
}

bool OrvexResearchStreamFrame::isPersisted() const
{
    if (_control || !_id || !_event)
        return false;
    bool parsed = false;
    const qint64 sequence = _id->toLongLong(&parsed);
    // Id "7" with sequence 7 passes when the revision is absent or 7, and fails with revision 8.
    // Requiring more than 0 rules out the 0 of a record without a sequence.
    return parsed && sequence > 0 && sequence == _event->sequence
        && (!_revision || *_revision == sequence);
}

std::optional<qint64> OrvexResearchStreamFrame::cursorSequence() const
{
    return isPersisted() ? std::optional(_event->sequence) : std::nullopt;
}

} // namespace orvex
