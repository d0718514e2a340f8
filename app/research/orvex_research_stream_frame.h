#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_wire_enum.h"

#include <QString>
#include <boost/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace orvex {

// The control messages of a run's event stream; an unlisted name is `unknown`.
enum class OrvexResearchEventControlKind {
    snapshotRequired,
    authRequired,
    streamUnavailable,
    unknown
};
template<>
struct OrvexResearchWireNames<OrvexResearchEventControlKind> {
    static constexpr std::array<std::string_view, 3> names {
        "snapshot_required", "auth_required", "stream_unavailable"};
};

// The persisted run event inside a frame. Only its place in the run's event log is kept: the
// reducer reads the other fields from the frame's payload when it validates the frame.
struct ORVEX_APP_EXPORT OrvexResearchEventRecord {
    // "sequence", 0 when absent or unreadable.
    qint64 sequence = 0;

    static OrvexResearchEventRecord fromJson(const boost::json::object &object);
};

// One event of a run's stream: a persisted run event, a control message, or neither (the
// controller's validation decides what to make of that).
class ORVEX_APP_EXPORT OrvexResearchStreamFrame {
public:
    // `object` is the event's data; `eventName` its SSE type ("message" when none).
    static OrvexResearchStreamFrame fromSse(const boost::json::object &object,
        const QString &eventName, const std::optional<QString> &id);

    // The SSE id (a persisted event's sequence as text).
    const std::optional<QString> &id() const { return _id; }
    const QString &eventName() const { return _eventName; }
    const std::optional<qint64> &revision() const { return _revision; }
    const std::optional<OrvexResearchEventRecord> &event() const { return _event; }
    const std::optional<OrvexResearchEventControlKind> &control() const { return _control; }
    const std::optional<QString> &rawControl() const { return _rawControl; }
    // The whole decoded object, for the controller's strict validation.
    const boost::json::object &payload() const { return *_payload; }

    // A run event the server has stored: no control, an id above 0 whose integer value is the
    // record's sequence, and a revision that is absent or the same sequence. Only such frames
    // move the resume cursor.
    bool isPersisted() const;
    // The record's sequence when persisted.
    std::optional<qint64> cursorSequence() const;

private:
    std::optional<QString> _id;
    QString _eventName;
    std::optional<qint64> _revision;
    std::optional<OrvexResearchEventRecord> _event;
    std::optional<OrvexResearchEventControlKind> _control;
    std::optional<QString> _rawControl;
    std::shared_ptr<const boost::json::object> _payload;
};

} // namespace orvex
