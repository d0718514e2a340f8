/*
 * Turns the run's progress JSON into what the graph shows: labels, colours, source rows, counts,
 * clock texts and the list of joins. The functions hold no state between calls, so equal input
 * gives equal output, apart from the local time zone used for the eligible time. An unknown or
 * absent state or phase falls through to a default text, so a new value still shows something.
 * Joins are the one costly result: they are built in two passes over the tasks, and the caller can
 * hand back its previous list so that unchanged texts are shared.
 */
#include "app/stock/transcripts/research/research_graph_view.h"

#include "app/stock/transcripts/research/research_run.h"

#include <QHash>
#include <QPointF>

#include <algorithm>
#include <list>

namespace orvex::research_graph {

namespace tr = transcript_research;

bool isBusyState(const QString &state)
{
    return state == u"running" || state == u"correcting";
}

// The icon is a code point and the colour a getter, not a colour value. An unknown or empty state
// matches none of the tests and looks the same as a queued one.
StateLook stateLook(const QString &state)
{
    if (state == u"completed")
        return {QStringLiteral("Completed"), &positive, 0xE156};
    if (state == u"running")
        return {QStringLiteral("Reading"), &accent, 0xEEAF};
    if (state == u"correcting")
        return {QStringLiteral("Checking evidence"), &accent, 0xF045};
    if (state == u"waiting_for_quota")
        return {QStringLiteral("Waiting for quota"), &muted, 0xE47C};
    if (state == u"failed")
        return {QStringLiteral("Failed"), &negative, 0xE16A};
    if (state == u"canceled")
        return {QStringLiteral("Canceled"), &muted, 0xE0E1};
    return {QStringLiteral("Queued"), &muted, 0xE402};
}

QString taskLabel(const json::Object &task)
{
    const QString phase = tr::text(task, "phase");
    if (phase == u"synthesis")
        return QStringLiteral("Report");
    // The batch index counts from 0 and is shown from 1, while the round is shown as it comes:
    // round 2 with batch_index 0 reads "Round 2, batch 1".
    if (phase == u"compaction")
        return QStringLiteral("Round %1, batch %2")
            .arg(tr::integer(task, "round"))
            .arg(tr::integer(task, "batch_index") + 1);
    return QStringLiteral("Chunk %1").arg(tr::integer(task, "chunk_index") + 1);
}

QString reasonLabel(const QString &reason)
{
    if (reason == u"quota_cooldown")
        return QStringLiteral("Provider cooldown");
    if (reason == u"validation_repair")
        return QStringLiteral("Verifying quoted evidence");
    if (reason == u"context_budget")
        return QStringLiteral("Context limit reached");
    if (reason == u"generation_error")
        return QStringLiteral("Generation failed");
    return {};
}

QString phaseTitle(const QString &phase)
{
    if (phase == u"compaction")
        return QStringLiteral("Combining verified evidence");
    if (phase == u"synthesis")
        return QStringLiteral("Building the research report");
    if (phase == u"completed")
        return QStringLiteral("Evidence joined and report verified");
    if (phase == u"failed")
        return QStringLiteral("Research stopped");
    // Every phase not named above ends here, the empty one of a run without progress included.
    return QStringLiteral("Reading frozen sources");
}

QString reportStatus(const QString &state)
{
    if (state == u"completed")
        return QStringLiteral("Verified report");
    if (state == u"running")
        return QStringLiteral("Writing report");
    if (state == u"correcting")
        return QStringLiteral("Checking report");
    if (state == u"waiting_for_quota")
        return QStringLiteral("Waiting for quota");
    if (state == u"failed")
        return QStringLiteral("Failed");
    if (state == u"canceled")
        return QStringLiteral("Canceled");
    return QStringLiteral("Awaits evidence");
}

json::Object reportTask(const json::Array &tasks)
{
    for (const json::Value &task : tasks) {
        if (tr::text(task.as_object(), "phase") == u"synthesis")
            return task.as_object();
    }
    return json::Object {{"state", "queued"}, {"phase", "synthesis"}};
}

json::Array displaySources(const json::Array &sources, int year, int quarter)
{
    json::Array transcripts;
    json::Array others;
    for (const json::Value &source : sources) {
        if (!source.is_object())
            continue;
        (tr::text(source.as_object(), "kind") == u"transcript" ? transcripts : others)
            .push_back(source);
    }
    json::Array shown;
    QSet<QString> seen;
    // The quarter test sits in the loop condition, so a quarter outside 1-4 runs no slot at all
    // and the transcripts are all appended by the pass below.
    for (int slot = 0; quarter >= 1 && quarter <= 4 && slot < 8; ++slot) {
        // Quarters are counted as one running number so that stepping back crosses years. For Q2
        // 2024 slot 0 is 2024 * 4 + 1 = 8097, which splits into year 2024 and remainder 1, so Q2;
        // slot 2 is 8095, which gives year 2023 and remainder 3, so Q4.
        const int q = year * 4 + quarter - 1 - slot;
        const int slotYear = q / 4;
        const int slotQuarter = q % 4 + 1;
        bool found = false;
        // The scan does not stop at the first match: two transcripts of one quarter both get a
        // row, and a placeholder appears only when none matched.
        for (const json::Value &source : transcripts) {
            const json::Object &call = source.as_object();
            if (tr::integer(call, "year") != slotYear
                || tr::integer(call, "quarter") != slotQuarter)
                continue;
            json::Object copy = call;
            // Overwrites whatever the source said, so within the eight slots only the requested
            // quarter is selected. The change goes to a copy and the input stays as it was.
            copy["selected"] = slot == 0;
            shown.push_back(std::move(copy));
            seen.insert(tr::text(call, "id"));
            found = true;
        }
        if (!found) {
            shown.push_back(json::Object {
                {"id",
                    QStringLiteral("missing-%1-%2").arg(slotYear).arg(slotQuarter).toStdString()},
                {"title", QStringLiteral("Q%1 %2").arg(slotQuarter).arg(slotYear).toStdString()},
                {"missing", true}, {"kind", "transcript"}, {"selected", slot == 0}});
        }
    }
    // Transcripts outside the eight quarters follow in their input order, with their own
    // "selected" value untouched. One whose id already has a row is left out.
    for (const json::Value &source : transcripts) {
        if (!seen.contains(tr::text(source.as_object(), "id")))
            shown.push_back(source);
    }
    for (const json::Value &source : others)
        shown.push_back(source);
    return shown;
}

QString kindLabel(const json::Object &source)
{
    // Tested before the kind, so a placeholder for the requested quarter also reads "Selected
    // call".
    if (json::isTrue(source, "selected"))
        return QStringLiteral("Selected call");
    if (tr::text(source, "kind") == u"transcript")
        return QStringLiteral("Earlier call");
    return QStringLiteral("Financial record");
}

QStringList progressLabels(const json::Array &sources, const json::Array &tasks)
{
    struct Count {
        int chunks = 0;
        int done = 0;
    };
    // One pass over the tasks counts every source's chunks; a source's tasks mostly come
    // together, so the last one's count is tried first.
    QHash<QString, Count> counts;
    QString lastId;
    Count *last = nullptr;
    for (const json::Value &task : tasks) {
        const json::Object &t = task.as_object();
        if (!tr::textIs(t, "phase", u"extraction"))
            continue;
        // The hash is looked up only when the source changes: tasks of A, A, A, B need two
        // look-ups, and A, B, A needs three but counts the same.
        if (!last || !tr::textIs(t, "source_id", lastId)) {
            lastId = tr::text(t, "source_id");
            // Inserting can move the hash's values, so the pointer is taken anew from the very
            // call that may insert; nothing else inserts while it is in use.
            last = &counts[lastId];
        }
        ++last->chunks;
        last->done += tr::textIs(t, "state", u"completed") ? 1 : 0;
    }
    QStringList labels;
    labels.reserve(qsizetype(sources.size()));
    for (const json::Value &entry : sources) {
        const json::Object &source = entry.as_object();
        // A source without chunks gets a zero count here, and the missing test comes first so that
        // a placeholder does not read as awaiting a plan.
        const Count count = counts.value(tr::text(source, "id"));
        if (json::isTrue(source, "missing"))
            labels << QStringLiteral("Missing source");
        else if (count.chunks == 0)
            labels << QStringLiteral("Awaiting plan");
        else
            labels << QStringLiteral("%1 of %2 completed").arg(count.done).arg(count.chunks);
    }
    return labels;
}

QList<qint64> rounds(const json::Array &tasks)
{
    QList<qint64> found;
    for (const json::Value &task : tasks) {
        const json::Object &t = task.as_object();
        if (tr::textIs(t, "phase", u"compaction") && !found.contains(tr::integer(t, "round")))
            found.append(tr::integer(t, "round"));
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool isWide(int width, int roundCount)
{
    // Up to two rounds fit into 760 pixels, and each further one asks for another 76, the width of
    // a round's column: four rounds need 760 + 152 = 912.
    return width >= 760 + 76 * std::max(0, roundCount - 2);
}

QList<CountItem> countItems(const json::Object &counts)
{
    const auto count = [&counts](std::string_view key) { return tr::integer(counts, key); };
    QList<CountItem> items {
        {QStringLiteral("Completed %1 of %2").arg(count("completed")).arg(count("total")), 13, 600,
            &ink},
        {QStringLiteral("Reading %1").arg(count("running")), 12, 400, &accent},
        {QStringLiteral("Waiting %1").arg(count("waiting_for_quota")), 12, 400, &muted}};
    if (count("correcting") > 0)
        items.append({QStringLiteral("Checking %1").arg(count("correcting")), 12, 400, &accent});
    if (count("failed") > 0)
        items.append({QStringLiteral("Failed %1").arg(count("failed")), 12, 400, &negative});
    if (count("canceled") > 0)
        items.append({QStringLiteral("Canceled %1").arg(count("canceled")), 12, 400, &muted});
    return items;
}

namespace {

std::optional<QDateTime> isoTime(const QString &text)
{
    // Tries the format with milliseconds first, then the plain one. Text that neither reads, empty
    // text included, gives no value, and the callers treat that as no time known.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid())
        return time;
    const QDateTime plain = QDateTime::fromString(text, Qt::ISODate);
    return plain.isValid() ? std::optional(plain) : std::nullopt;
}

} // namespace

QString elapsedText(const json::Object &progress, const QDateTime &now)
{
    const std::optional<QDateTime> start = isoTime(tr::text(progress, "started_at"));
    if (!start)
        return QStringLiteral("Elapsed —");
    // A finished run stops at its finish time; until that reads, the caller's time is the end.
    const QDateTime end = isoTime(tr::text(progress, "finished_at")).value_or(now);
    // A start later than the end, as with clocks that disagree, shows 00:00 and not a negative
    // time. Minutes do not carry into hours: 3725 seconds read 62:05.
    const qint64 seconds = std::max<qint64>(0, start->secsTo(end));
    return QStringLiteral("Elapsed %1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString eligibleText(const json::Object &task)
{
    if (tr::text(task, "state") != u"waiting_for_quota")
        return {};
    const std::optional<QDateTime> at = isoTime(tr::text(task, "not_before"));
    return at
        ? QStringLiteral("Eligible after ") + at->toLocalTime().toString(QStringLiteral("HH:mm:ss"))
        : QString();
}

namespace {

// A field's text as UTF-8: a string's own bytes, any other value's text kept in `kept`.
QByteArrayView utf8Of(const json::Value *value, std::list<QByteArray> &kept)
{
    if (value && value->is_string())
        return {value->get_string().data(), qsizetype(value->get_string().size())};
    // A list keeps its elements in place as it grows, so views returned earlier stay valid; a
    // vector could move them.
    return kept.emplace_back(tr::textOf(value).toUtf8());
}

// The earlier join's text when it reads the same: it is shared instead of made again.
QString reuse(const QString &earlier, QByteArrayView utf8)
{
    // Compares across the two encodings without converting, so a match costs no allocation and the
    // returned string shares the earlier one's data.
    if (QAnyStringView::equal(QUtf8StringView(utf8), earlier))
        return earlier;
    return QString::fromUtf8(utf8);
}

} // namespace

QList<Join> joins(const json::Array &tasks, const QSet<QString> &completedNow, bool synthesisStart,
    const QList<Join> &earlier)
{
    // Read as the bytes they came in: an update of hundreds of tasks makes no text for a look-up.
    std::list<QByteArray> kept;
    // The keys are views into the tasks' own strings or into `kept`, so both must outlive this
    // hash.
    QHash<QByteArrayView, bool> completed;
    completed.reserve(qsizetype(tasks.size()));
    // A full pass of its own, because a dependency may name a task that comes later in the array.
    // If an id occurs twice, the later task's state counts.
    for (const json::Value &task : tasks) {
        const json::Object &t = task.as_object();
        completed.insert(utf8Of(t.if_contains("id"), kept), tr::textIs(t, "state", u"completed"));
    }
    QList<Join> all;
    all.reserve(earlier.size());
    for (const json::Value &task : tasks) {
        const json::Object &t = task.as_object();
        const QByteArrayView id = utf8Of(t.if_contains("id"), kept);
        // A task without an id has no mark to lead to, so it adds no joins.
        if (id.isEmpty())
            continue;
        if (tr::textIs(t, "phase", u"extraction")) {
            // Most updates change states only: a join takes the texts of the one before it.
            const Join was = earlier.value(all.size());
            const QString to = reuse(was.toTask, id);
            all.append({reuse(was.fromSource, utf8Of(t.if_contains("source_id"), kept)), {}, to,
                tr::textIs(t, "state", u"completed"), completedNow.contains(to)});
        }
        const bool intoReport = synthesisStart && tr::textIs(t, "phase", u"synthesis");
        // Extraction tasks reach this point too: dependencies they carry add joins beside the one
        // from their source.
        const json::Value *dependencies = t.if_contains("dependencies");
        if (!dependencies || !dependencies->is_array())
            continue;
        for (const json::Value &dependency : dependencies->as_array()) {
            const Join was = earlier.value(all.size());
            const QByteArrayView from = utf8Of(&dependency, kept);
            const QString fromTask = reuse(was.fromTask, from);
            // Completion here is that of the task the curve leaves, whereas a source's join above
            // takes the chunk's own state. A dependency naming no listed task counts as not
            // completed.
            all.append({{}, fromTask, reuse(was.toTask, id), completed.value(from),
                completedNow.contains(fromTask) || intoReport});
        }
    }
    return all;
}

bool joinDrawn(const std::optional<QPointF> &start, const std::optional<QPointF> &end)
{
    return start && end && end->x() > start->x();
}

} // namespace orvex::research_graph
