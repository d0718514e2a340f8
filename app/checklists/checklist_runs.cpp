/*
 * Turns the server's checklist JSON into the value types that the controller and its research loop
 * work on. ChecklistRunView::fromJson is the root and reads the items, which read their cells and
 * those their citations, along with the counts and the earlier runs. Reading is lenient: many
 * missing fields get a default, and the element parsers return none for entries that lack what
 * identifies them. Cells that arrive during a stream pass a stricter test first, so that the loop
 * can show a placeholder instead. The types compare by value, which is how the controller tells
 * whether its state has changed.
 */
#include "app/checklists/checklist_runs.h"

#include "app/checklists/checklist_json.h"
#include "app/checklists/checklist_vocabulary.h"
#include "app/core/json_read.h"
#include "app/panels/panel_json.h"
#include "app/shared/safe_checklist_url.h"

#include <cmath>

namespace orvex {

using namespace checklist_json;

namespace {

// Keeps JSON that is passed along unread. The value is copied into shared constant storage, so it
// outlives the parsed answer and copies of a cell share it. Null, scalars and, unless listsToo is
// set, arrays give a null pointer.
ChecklistRawJson rawJson(const Value *value, bool listsToo)
{
    if (!value || !(value->is_object() || (listsToo && value->is_array())))
        return nullptr;
    return std::make_shared<const boost::json::value>(*value);
}

// The pointer test settles two nulls and shared copies without walking the JSON. A null on one
// side only is unequal.
bool sameRaw(const ChecklistRawJson &a, const ChecklistRawJson &b)
{
    if (a == b)
        return true;
    return a && b && panel_json::jsonEquals(*a, *b);
}

// An unknown or missing kind is read as "Fact", so a cell from fromJson has a kind from the
// vocabulary or that default.
QString cellKind(const Value *value)
{
    const QString kind = readText(value);
    return checklistCellKinds().contains(kind) ? kind : QStringLiteral("Fact");
}

// Starts with each known key at 0, in vocabulary order, then overwrites or appends. With the known
// keys a and b, the object {b: 2, c: 1, a: -1} keeps a at 0, fills b and adds c at the end.
ChecklistTally tally(const QStringList &known, const Object &object)
{
    ChecklistTally entries;
    for (const QString &key : known)
        entries.append({key, 0});
    for (const auto &member : object) {
        if (!member.value().is_number())
            continue;
        const double number = member.value().to_number<double>();
        // Negative and non-finite numbers are skipped before the conversion to a count, which
        // leaves a known key at 0 and adds no entry for an unknown one.
        if (!std::isfinite(number) || number < 0)
            continue;
        const QString key = toQString(member.key());
        const qint64 value = readCount(&member.value());
        auto found = std::find_if(entries.begin(), entries.end(),
            [&key](const auto &entry) { return entry.first == key; });
        if (found != entries.end())
            found->second = value;
        else
            entries.append({key, value});
    }
    return entries;
}

qint64 tallyOf(const ChecklistTally &entries, const QString &key)
{
    for (const auto &[name, value] : entries)
        if (name == key)
            return value;
    return 0;
}

// A missing status reads as "pending", the same value that makes the controller restart its loop
// after a retry.
QString statusOf(const Object &fields)
{
    return readOptionalText(field(fields, "status")).value_or(QStringLiteral("pending"));
}

} // namespace

ChecklistCitation ChecklistCitation::fromJson(const boost::json::object &object)
{
    return {readText(field(object, "url")), readOptionalText(field(object, "title")),
        readOptionalText(field(object, "domain")), readOptionalText(field(object, "quote"))};
}

// Mirrors fromJson: the url is always written, while absent optional fields are left out rather
// than written as null.
boost::json::object ChecklistCitation::toJson() const
{
    boost::json::object out {{"url", json::toStdString(url)}};
    if (title)
        out["title"] = json::toStdString(*title);
    if (domain)
        out["domain"] = json::toStdString(*domain);
    if (quote)
        out["quote"] = json::toStdString(*quote);
    return out;
}

// Filtered at each call and not while reading, so url keeps the server's text. Callers have to
// handle none.
std::optional<QString> ChecklistCitation::safeUrl() const
{
    return safeChecklistUrl(url);
}

// Rejects nothing itself; the callers decide beforehand whether an object is good enough to be a
// cell.
ChecklistCell ChecklistCell::fromJson(const boost::json::object &object)
{
    ChecklistCell cell;
    cell.kind = cellKind(field(object, "kind"));
    cell.title = readText(field(object, "title"));
    cell.summary = readText(field(object, "summary"));
    cell.state = readOptionalText(field(object, "state"));
    cell.source = readOptionalText(field(object, "source"));
    cell.tools = readStrings(field(object, "tools"));
    cell.address = readOptionalText(field(object, "address"));
    cell.asOf = readOptionalText(field(object, "as_of"));
    cell.widget = rawJson(field(object, "widget"), false);
    // Unlike the widget, a snapshot may be a list as well as an object.
    cell.snapshot = rawJson(field(object, "snapshot"), true);
    cell.citations = readRecords<ChecklistCitation>(
        field(object, "citations"), [](const Value &element) -> std::optional<ChecklistCitation> {
            // A citation without a url has nothing to point to and is left out, while its title,
            // domain and quote may be missing.
            if (!element.is_object() || !readOptionalText(field(element.get_object(), "url")))
                return std::nullopt;
            return ChecklistCitation::fromJson(element.get_object());
        });
    return cell;
}

// Stricter than the reading of saved cells: title and summary must both be strings and the kind
// must be a known one. On none, checklistLiveItemAfterToolUse builds a placeholder.
std::optional<ChecklistCell> ChecklistCell::tryParseStreamed(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Object &fields = value->get_object();
    const Value *title = field(fields, "title");
    const Value *summary = field(fields, "summary");
    // The kind is tested here because fromJson would quietly turn an unknown one into "Fact".
    if (!title || !title->is_string() || !summary || !summary->is_string()
        || !checklistCellKinds().contains(readText(field(fields, "kind"))))
        return std::nullopt;
    return fromJson(fields);
}

// Written out because a defaulted comparison would compare the widget and snapshot pointers. Two
// reads of the same run would then differ, and the controller would signal a change although
// nothing had changed.
bool ChecklistCell::operator==(const ChecklistCell &other) const
{
    return kind == other.kind && title == other.title && summary == other.summary
        && state == other.state && source == other.source && tools == other.tools
        && address == other.address && asOf == other.asOf && sameRaw(widget, other.widget)
        && sameRaw(snapshot, other.snapshot) && citations == other.citations;
}

// Both tallies list all their known keys, even those the server left out, so a reader can go
// through them without checking for gaps.
ChecklistCounts ChecklistCounts::fromJson(const boost::json::object &object)
{
    return {readCount(field(object, "answered")), readCount(field(object, "total")),
        tally(checklistGrades(), readObject(field(object, "grades"))),
        tally(checklistVerdicts(), readObject(field(object, "verdicts")))};
}

qint64 ChecklistCounts::grade(const QString &key) const
{
    return tallyOf(grades, key);
}

qint64 ChecklistCounts::verdict(const QString &key) const
{
    return tallyOf(verdicts, key);
}

// Only a missing or non-positive ordinal makes an object unusable as an item; the other fields
// have fallbacks.
std::optional<ChecklistItem> ChecklistItem::tryParse(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Object &fields = value->get_object();
    const std::optional<qint64> ordinal = readPositive(field(fields, "ordinal"));
    // The ordinal is the key by which ChecklistRunView::item finds an item and the loop counts its
    // answers, so an item without one is refused.
    if (!ordinal || *ordinal <= 0)
        return std::nullopt;
    ChecklistItem item;
    item.ordinal = *ordinal;
    const Value *question = field(fields, "question");
    // A question that is not an object is parsed as an empty one, and if that yields nothing an
    // empty question with this ordinal is used. The item itself is kept either way.
    item.question = ChecklistQuestion::tryParse(
        question && question->is_object() ? *question : boost::json::value(boost::json::object()),
        *ordinal)
                        .value_or(ChecklistQuestion::empty(*ordinal));
    item.resolvedText = readText(field(fields, "resolved_text"));
    // Falls back to the question's own text, so an item without a resolved text can still be
    // displayed.
    if (item.resolvedText.isEmpty())
        item.resolvedText = item.question.text;
    item.runId = readText(field(fields, "run_id"));
    item.status = statusOf(fields);
    item.turnId = readOptionalText(field(fields, "turn_id"));
    item.blurb = readText(field(fields, "blurb"));
    item.cells = readRecords<ChecklistCell>(
        field(fields, "cells"), [](const Value &element) -> std::optional<ChecklistCell> {
            if (!element.is_object())
                return std::nullopt;
            const Object &cell = element.get_object();
            const Value *title = field(cell, "title");
            const Value *summary = field(cell, "summary");
            // A saved cell needs only one of the two to be a string, whereas a streamed cell needs
            // both.
            if (!(title && title->is_string()) && !(summary && summary->is_string()))
                return std::nullopt;
            return ChecklistCell::fromJson(cell);
        });
    // A grade the server left out reads "no_evidence" and a verdict left out reads "unknown", for
    // the proposed and the final values alike. The optional fields further down stay empty
    // instead.
    item.proposedGrade
        = readOptionalText(field(fields, "proposed_grade")).value_or(QStringLiteral("no_evidence"));
    item.proposedVerdict
        = readOptionalText(field(fields, "proposed_verdict")).value_or(QStringLiteral("unknown"));
    item.grade = readOptionalText(field(fields, "grade")).value_or(QStringLiteral("no_evidence"));
    item.verdict = readOptionalText(field(fields, "verdict")).value_or(QStringLiteral("unknown"));
    item.gradeReason = readText(field(fields, "grade_reason"));
    item.verdictReason = readText(field(fields, "verdict_reason"));
    item.modelVerdict = readOptionalText(field(fields, "model_verdict"));
    item.verifiedBy = readOptionalText(field(fields, "verified_by"));
    item.verifiedAt = readTime(field(fields, "verified_at"));
    item.verdictOverriddenBy = readOptionalText(field(fields, "verdict_overridden_by"));
    item.verdictOverriddenAt = readTime(field(fields, "verdict_overridden_at"));
    item.error = readOptionalText(field(fields, "error"));
    return item;
}

ChecklistRunSummary ChecklistRunSummary::fromJson(const boost::json::object &object)
{
    ChecklistRunSummary summary;
    summary.id = readText(field(object, "id"));
    summary.listId = readText(field(object, "list_id"));
    summary.sourceTemplateId = readOptionalText(field(object, "source_template_id"));
    summary.title = readText(field(object, "title"));
    summary.symbol = readText(field(object, "symbol"));
    summary.status = statusOf(object);
    summary.startedAt = readTime(field(object, "started_at"));
    summary.completedAt = readTime(field(object, "completed_at"));
    summary.createdAt = readTime(field(object, "created_at"));
    summary.answered = readCount(field(object, "answered"));
    summary.total = readCount(field(object, "total"));
    summary.latest = readFlag(field(object, "latest"));
    return summary;
}

QList<ChecklistRunSummary> ChecklistRunSummary::listFrom(const boost::json::value *value)
{
    return readRecords<ChecklistRunSummary>(
        value, [](const Value &element) -> std::optional<ChecklistRunSummary> {
            if (!element.is_object())
                return std::nullopt;
            const Object &fields = element.get_object();
            // The id is needed to open an earlier run, so an entry without one could not be
            // selected; an entry without a symbol is left out too.
            if (!readOptionalText(field(fields, "id"))
                || !readOptionalText(field(fields, "symbol")))
                return std::nullopt;
            return ChecklistRunSummary::fromJson(fields);
        });
}

ChecklistRunView ChecklistRunView::fromJson(const boost::json::object &object)
{
    ChecklistRunView run;
    run.id = readText(field(object, "id"));
    run.listId = readText(field(object, "list_id"));
    run.title = readText(field(object, "title"));
    // The title in the list snapshot stands in when the run carries none of its own.
    if (run.title.isEmpty())
        run.title = readText(field(readObject(field(object, "list_snapshot_json")), "title"));
    run.symbol = readText(field(object, "symbol"));
    run.status = statusOf(object);
    run.startedAt = readTime(field(object, "started_at"));
    run.completedAt = readTime(field(object, "completed_at"));
    run.createdAt = readTime(field(object, "created_at"));
    // An element that ChecklistItem::tryParse refuses does not make the whole run unreadable.
    run.items = readRecords<ChecklistItem>(field(object, "items"),
        [](const Value &element) { return ChecklistItem::tryParse(&element); });
    run.counts = ChecklistCounts::fromJson(readObject(field(object, "counts")));
    run.priorRuns = ChecklistRunSummary::listFrom(field(object, "prior_runs"));
    run.editable = readFlag(field(object, "editable"));
    run.listAvailable = readFlag(field(object, "list_available"));
    return run;
}

// False for a cancelled run and for one without items; otherwise a single open item is enough. The
// research loop uses this as its condition to go on, so it has to be asked again after each
// re-read.
bool ChecklistRunView::canRun() const
{
    return status != u"cancelled"
        && std::any_of(items.begin(), items.end(), [](const auto &item) { return item.isOpen(); });
}

// The pointer leads into this view's own list, so it must not be used after the view is replaced
// or destroyed. If two items share an ordinal, the first is returned.
const ChecklistItem *ChecklistRunView::item(qint64 ordinal) const
{
    for (const ChecklistItem &entry : items)
        if (entry.ordinal == ordinal)
            return &entry;
    return nullptr;
}

// Each of the three parts may be missing on its own. The loop needs all of them and takes any gap
// to mean that there is nothing to research now.
ChecklistNext ChecklistNext::fromJson(const boost::json::object &object)
{
    return {ChecklistItem::tryParse(field(object, "item")),
        readOptionalText(field(object, "turn_id")), readOptionalText(field(object, "question"))};
}

} // namespace orvex
