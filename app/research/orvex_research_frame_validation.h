#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_enums.h"
#include "app/research/orvex_research_stream_frame.h"

#include <QString>

#include <optional>

// Strict checks of the frames of a run's event stream: a frame becomes a reducer input only when
// every rule holds; otherwise the controller treats it as malformed.
namespace orvex {

struct ORVEX_APP_EXPORT OrvexResearchValidatedEventFrame {
    qint64 revision = 0; // the envelope's, equal to `sequence`
    QString runId;
    qint64 sequence = 0;
    qint64 generation = 0;
    QString type; // "run.completed" is taken as "run.finished"
    std::optional<OrvexResearchNodeKey> nodeKey; // nothing when the text is absent or empty
    std::optional<QString> nodeKeyText;
    std::optional<QString> artifactId;

    bool operator==(const OrvexResearchValidatedEventFrame &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchControlMessage {
    OrvexResearchEventControlKind kind = OrvexResearchEventControlKind::unknown;
    QString name; // as sent
    QString runId;
    std::optional<qint64> generation; // snapshot_required only
    std::optional<qint64> revision; // snapshot_required only
    std::optional<QString> reason;

    bool operator==(const OrvexResearchControlMessage &) const = default;
};
ORVEX_APP_EXPORT size_t qHash(const OrvexResearchControlMessage &message, size_t seed = 0);

// A persisted event of the followed run in the envelope {"version": 1, "revision", "event"},
// whose SSE id is its sequence written canonically ("07" is refused). Events that carry model
// reasoning or prompts ("thinking", "raw_thinking", "reasoning_trace", "chain_of_thought",
// "system_prompt" in the event or its payload) are refused.
ORVEX_APP_EXPORT std::optional<OrvexResearchValidatedEventFrame>
validateOrvexResearchStreamEventFrame(
    const QString &followedRunId, const OrvexResearchStreamFrame &frame);

// A control message of the followed run without an SSE id: snapshot_required (with generation
// and revision), auth_required or stream_unavailable, carrying no other keys.
ORVEX_APP_EXPORT std::optional<OrvexResearchControlMessage> validateOrvexResearchStreamControl(
    const QString &followedRunId, const OrvexResearchStreamFrame &frame);

} // namespace orvex
