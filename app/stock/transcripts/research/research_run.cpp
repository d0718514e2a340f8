/*
 * Pure functions that read a research run held as loosely typed JSON and return changed copies of
 * it; nothing here keeps state between calls. The readers at the top turn absent or wrongly typed
 * members into empty values, so the merging functions can work without checking types themselves.
 * stepFor judges an incoming envelope by its sequence, while mergeTasks, withMessage and withDelta
 * work a payload into a run. These three leave the run they are given untouched, so a change takes
 * hold only when the caller stores the result.
 */
#include "app/stock/transcripts/research/research_run.h"

#include "app/models/decimal_text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex::transcript_research {

QString textOf(const json::Value *value)
{
    if (!value)
        return {};
    switch (value->kind()) {
    case boost::json::kind::null:
        return {};
    case boost::json::kind::string:
        return json::toQString(value->get_string());
    case boost::json::kind::int64:
        return QString::number(value->get_int64());
    case boost::json::kind::uint64:
        return QString::number(value->get_uint64());
    case boost::json::kind::double_:
        return shortestNumber(value->get_double());
    case boost::json::kind::bool_:
        return value->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects end up here and come back as their JSON text.
    default:
        return json::toQString(boost::json::serialize(*value));
    }
}

QString text(const json::Object &object, std::string_view key)
{
    return textOf(object.if_contains(key));
}

// A text is compared in place as UTF-8. Other kinds go through textOf, so an absent or null member
// equals an empty `expected`.
bool textIs(const json::Object &object, std::string_view key, QAnyStringView expected)
{
    const json::Value *value = object.if_contains(key);
    if (value && value->is_string()) {
        const boost::json::string &given = value->get_string();
        return QAnyStringView::equal(QUtf8StringView(given.data(), given.size()), expected);
    }
    return QAnyStringView::equal(textOf(value), expected);
}

qint64 integer(const json::Object &object, std::string_view key)
{
    const json::Value *value = object.if_contains(key);
    if (!value)
        return 0;
    if (value->is_int64())
        return value->get_int64();
    // Values above the signed maximum saturate instead of wrapping round to negative numbers.
    if (value->is_uint64())
        return qint64(std::min<std::uint64_t>(
            value->get_uint64(), std::uint64_t(std::numeric_limits<qint64>::max())));
    if (value->is_double()) {
        const double whole = std::trunc(value->get_double());
        // NaN would fail both range checks below and reach the cast, so it is sorted out first.
        if (std::isnan(whole))
            return 0;
        // Casting a double outside the range of qint64 is undefined, so the cut is made at 9.2e18,
        // just under the real limit. -2.7 gives -2 and infinity gives the maximum.
        return whole >= 9.2e18 ? std::numeric_limits<qint64>::max()
            : whole <= -9.2e18 ? std::numeric_limits<qint64>::min()
                               : qint64(whole);
    }
    return 0;
}

json::Object object(const json::Object &object, std::string_view key)
{
    const json::Value *value = object.if_contains(key);
    return value && value->is_object() ? value->get_object() : json::Object {};
}

json::Array objects(const json::Object &object, std::string_view key)
{
    json::Array entries;
    const json::Value *value = object.if_contains(key);
    if (!value || !value->is_array())
        return entries;
    // Entries of other kinds are dropped, which is why callers can use get_object() on each entry
    // without a test.
    for (const json::Value &entry : value->get_array()) {
        if (entry.is_object())
            entries.push_back(entry);
    }
    return entries;
}

namespace {

QString status(const std::optional<json::Object> &run)
{
    return run ? text(*run, "status") : QString();
}

} // namespace

bool isActive(const std::optional<json::Object> &run)
{
    const QString state = status(run);
    return run && (state == u"queued" || state == u"running");
}

bool isCompleted(const std::optional<json::Object> &run)
{
    return run && status(run) == u"completed";
}

std::optional<json::Object> replyInProgress(const json::Object &run)
{
    const json::Array messages = objects(run, "messages");
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const json::Object &message = it->get_object();
        const QString state = text(message, "status");
        if (text(message, "role") == u"assistant" && (state == u"queued" || state == u"running"))
            return message;
    }
    return std::nullopt;
}

// Afterwards "messages" is always a list and "analysis_progress" is either an object with a
// "tasks" list or null, even when `given` has neither key.
json::Object workingCopy(const json::Object &given)
{
    json::Object run = given;
    run["messages"] = objects(given, "messages");
    const json::Value *progress = given.if_contains("analysis_progress");
    if (progress && progress->is_object()) {
        json::Object copy = progress->get_object();
        copy["tasks"] = objects(copy, "tasks");
        run["analysis_progress"] = std::move(copy);
    } else {
        run["analysis_progress"] = nullptr;
    }
    return run;
}

// The overlay is shallow: a field replaces the whole member of that name, so a new
// "analysis_progress" takes the old tasks with it.
json::Object overlaid(const json::Object &run, const json::Object &fields)
{
    json::Object merged = run;
    for (const auto &field : fields)
        merged[field.key()] = field.value();
    return workingCopy(merged);
}

std::optional<TaskMerge> mergeTasks(const json::Object &run, const json::Object &payload)
{
    const json::Value *runId = payload.if_contains("run_id");
    const json::Value *shownId = run.if_contains("id");
    // Ids are compared as JSON values, so the number 7 does not match the text "7".
    if (!runId || !shownId || *runId != *shownId)
        return std::nullopt;
    const json::Object progress = object(run, "analysis_progress");
    // `order` lists each id once and byId holds its latest content, so a repeated id yields one
    // task and the later entry wins.
    QList<QString> order;
    QHash<QString, json::Object> byId;
    for (const json::Value &task : objects(progress, "tasks")) {
        const QString id = text(task.get_object(), "id");
        if (!byId.contains(id))
            order.append(id);
        byId.insert(id, task.get_object());
    }
    TaskMerge merge;
    for (const json::Value &task : objects(payload, "tasks")) {
        const json::Object &incoming = task.get_object();
        const QString id = text(incoming, "id");
        if (id.isEmpty())
            continue;
        const auto known = byId.constFind(id);
        // Skipping a completed task whole keeps a late "running" update from reopening it, and
        // keeps a repeated completion out of completedNow.
        if (known != byId.constEnd() && text(*known, "state") == u"completed")
            continue;
        if (text(incoming, "state") == u"completed")
            merge.completedNow.insert(id);
        if (known == byId.constEnd())
            order.append(id);
        byId.insert(id, incoming);
    }
    std::vector<json::Object> tasks;
    tasks.reserve(size_t(order.size()));
    for (const QString &id : order)
        tasks.push_back(byId.value(id));
    // A task without a numeric ordinal counts as 0. Equal ordinals fall back to comparing ids as
    // text, which puts "10" before "9".
    std::stable_sort(tasks.begin(), tasks.end(), [](const json::Object &a, const json::Object &b) {
        const qint64 left = integer(a, "ordinal");
        const qint64 right = integer(b, "ordinal");
        return left != right ? left < right : text(a, "id") < text(b, "id");
    });
    json::Object merged = progress;
    for (const auto &field : object(payload, "progress"))
        merged[field.key()] = field.value();
    // Set after the progress fields are laid over, so a "tasks" member among those cannot displace
    // the merged list.
    merged["tasks"] = json::Array(tasks.begin(), tasks.end());
    merge.run = run;
    merge.run["analysis_progress"] = std::move(merged);
    return merge;
}

json::Object withMessage(const json::Object &run, const json::Object &message)
{
    json::Array messages = objects(run, "messages");
    const QString id = text(message, "id");
    bool replaced = false;
    for (json::Value &entry : messages) {
        if (text(entry.get_object(), "id") == id) {
            // The stored message is replaced whole and keeps its place in the list; fields missing
            // from the new one are not carried over.
            entry = message;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        messages.push_back(message);
    json::Object updated = run;
    updated["messages"] = std::move(messages);
    return updated;
}

// Appends without looking for overlap: "Hel" and then "lo" give "Hello", but the same delta
// applied twice doubles its text. Callers depend on the sequence check in stepFor to prevent that.
json::Object withDelta(const json::Object &run, const json::Object &payload)
{
    json::Array messages = objects(run, "messages");
    const QString id = text(payload, "id");
    const QString piece = text(payload, "text");
    for (json::Value &entry : messages) {
        json::Object &message = entry.get_object();
        if (text(message, "id") == id) {
            message["content"] = json::toStdString(text(message, "content") + piece);
            json::Object updated = run;
            updated["messages"] = std::move(messages);
            return updated;
        }
    }
    messages.push_back(json::Object {{"id", json::toStdString(id)}, {"role", "assistant"},
        {"status", "running"}, {"content", json::toStdString(piece)}});
    json::Object updated = run;
    updated["messages"] = std::move(messages);
    return updated;
}

EnvelopeStep stepFor(
    const json::Object &envelope, qint64 lastSequence, const std::optional<json::Object> &run)
{
    const json::Value *version = envelope.if_contains("version");
    if (!version || !version->is_number() || version->to_number<double>() != 1.0)
        return EnvelopeStep::ignore;
    const QString type = text(envelope, "type");
    const qint64 sequence = integer(envelope, "sequence");
    // Pings leave before the sequence is looked at, so their numbering can never cause a resync.
    if (type == u"ping")
        return EnvelopeStep::ignore;
    if (type == u"snapshot") {
        // A snapshot with a sequence equal to the last one is still accepted, unlike other
        // envelopes, because it carries the full state.
        if (sequence < lastSequence)
            return EnvelopeStep::ignore;
        const json::Object payload = object(envelope, "payload");
        if (run && text(*run, "id") != text(payload, "id"))
            return EnvelopeStep::ignore;
        return EnvelopeStep::snapshot;
    }
    if (sequence <= lastSequence)
        return EnvelopeStep::ignore;
    // With 7 applied last, 7 is ignored as a repeat, 8 is applied, and 9 asks for a resync because
    // 8 was skipped.
    return sequence == lastSequence + 1 ? EnvelopeStep::apply : EnvelopeStep::resync;
}

Millis reconnectDelay(int failures)
{
    // The clamp bounds the shift for large or negative counts. 3 failures give 8 s; 5 or more give
    // 32, cut to 30 s.
    const int exponent = std::clamp(failures, 0, 5);
    return Millis(std::min(30, 1 << exponent) * 1000);
}

} // namespace orvex::transcript_research
