#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "base/clock.h"

#include <QSet>
#include <QString>

#include <optional>

// The transcript research run as the pane keeps it, and the rules that change it: lenient
// readers, the event envelope, task merging, messages and reconnection delays. No widgets.
namespace orvex::transcript_research {

// A value's text form: texts as they are, numbers through the shortest round-trip writer (2.0
// reads "2"), booleans as true or false; "" when absent or null. Never trimmed.
ORVEX_APP_EXPORT QString textOf(const json::Value *value);
ORVEX_APP_EXPORT QString text(const json::Object &object, std::string_view key);
// text(object, key) == expected, without making a copy of a text value.
ORVEX_APP_EXPORT bool textIs(
    const json::Object &object, std::string_view key, QAnyStringView expected);
// The integer part of a JSON number; 0 for anything else.
ORVEX_APP_EXPORT qint64 integer(const json::Object &object, std::string_view key);
// A copy of the object under `key`, an empty object otherwise.
ORVEX_APP_EXPORT json::Object object(const json::Object &object, std::string_view key);
// Copies of the object entries of the list under `key`, in order; empty when it is no list.
ORVEX_APP_EXPORT json::Array objects(const json::Object &object, std::string_view key);

ORVEX_APP_EXPORT bool isActive(const std::optional<json::Object> &run);
ORVEX_APP_EXPORT bool isCompleted(const std::optional<json::Object> &run);
// The last assistant message still queued or running.
ORVEX_APP_EXPORT std::optional<json::Object> replyInProgress(const json::Object &run);

// The working copy of a run handed over by the server: messages and tasks reduced to objects,
// a progress that is not an object made null.
ORVEX_APP_EXPORT json::Object workingCopy(const json::Object &given);
// The run with `fields` laid over it, as a working copy.
ORVEX_APP_EXPORT json::Object overlaid(const json::Object &run, const json::Object &fields);

struct TaskMerge {
    json::Object run;
    // Tasks that this update completed.
    QSet<QString> completedNow;
};
// A task update merged into the run: completed tasks never go back, tasks ordered by "ordinal"
// then id. Nothing when the update is for another run.
ORVEX_APP_EXPORT std::optional<TaskMerge> mergeTasks(
    const json::Object &run, const json::Object &payload);
// The message replaced by id, or appended.
ORVEX_APP_EXPORT json::Object withMessage(const json::Object &run, const json::Object &message);
// A reply's text grown by a delta; an unknown id starts a running assistant message.
ORVEX_APP_EXPORT json::Object withDelta(const json::Object &run, const json::Object &payload);

// What the pane does with one envelope, given the last applied sequence and the run shown.
enum class EnvelopeStep { ignore, snapshot, apply, resync };
ORVEX_APP_EXPORT EnvelopeStep stepFor(
    const json::Object &envelope, qint64 lastSequence, const std::optional<json::Object> &run);

// Wait before connecting again after `failures` failed connections: 1, 2, 4 ... 30 s.
ORVEX_APP_EXPORT Millis reconnectDelay(int failures);

} // namespace orvex::transcript_research
