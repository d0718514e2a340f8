/*
 * Reads the prompt-gaps report from JSON into plain records and tells whether a group counts as
 * done. The report reader passes each group and request object to that record's own reader, so an
 * exception from a single record ends the whole read.
 */
#include "app/admin/prompt_gaps.h"

#include "app/models/reading_rules.h"

namespace orvex {

using admin::numberOrZero;
using admin::stringOrNone;

PromptGapGroup PromptGapGroup::fromJson(const json::Object &object)
{
    // Filled by position, so the order has to follow the fields of the struct; swapping two
    // neighbours of one type would still compile.
    return {stringOrNone(json::find(object, "capability")),
        stringOrNone(json::find(object, "category")), numberOrZero(json::find(object, "requests")),
        numberOrZero(json::find(object, "users")), stringOrNone(json::find(object, "last_seen")),
        stringOrNone(json::find(object, "done_at"))};
}

bool PromptGapGroup::isDone() const
{
    const std::optional<QDateTime> seen = lastSeen ? parseDateTime(*lastSeen) : std::nullopt;
    const std::optional<QDateTime> checked = doneAt ? parseDateTime(*doneAt) : std::nullopt;
    // A missing or unreadable time on either side means not done. Equal times count as done:
    // checked at 10:00, a request at 10:00 keeps it done and one at 10:01 reopens it.
    return seen && checked && *checked >= *seen;
}

PromptGapRequest PromptGapRequest::fromJson(const json::Object &object)
{
    const auto optional
        = [&object](std::string_view key) { return stringOrNone(json::find(object, key)); };
    return {optional("id"), optional("created_at"), optional("user_id"), optional("tab_id"),
        json::textOr(object, "prompt"), optional("message"), optional("source"),
        optional("category"), optional("capability"), optional("detail"),
        json::isTrue(object, "done")};
}

PromptGapsReport PromptGapsReport::fromJson(const json::Object &answer)
{
    // Static, because `report` may refer to it when the answer has no "report" object.
    static const json::Object empty;
    const json::Object *found = json::objectAt(answer, "report");
    const json::Object &report = found ? *found : empty;
    PromptGapsReport result;
    result.total = numberOrZero(json::find(report, "total"));
    result.users = numberOrZero(json::find(report, "users"));
    for (const json::Object *group : json::objects(report, "groups"))
        result.groups.append(PromptGapGroup::fromJson(*group));
    for (const json::Object *request : json::objects(report, "requests"))
        result.requests.append(PromptGapRequest::fromJson(*request));
    // Optional: without this object the list of categories stays empty.
    if (const json::Object *categories = json::objectAt(report, "categories")) {
        for (const auto &[code, label] : *categories)
            result.categories.append({json::toQString(code), textForm(label)});
    }
    return result;
}

} // namespace orvex
