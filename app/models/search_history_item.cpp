/*
 * Converts a past search between its JSON object and the record. Reading cleans the values, and
 * writing uses the same keys, so what toJson produces can be fed back to fromJson. Blank optional
 * texts become none on reading and then stay out of the written object.
 */
#include "app/models/search_history_item.h"

#include "app/core/json_read.h"
#include "app/models/reading_rules.h"

namespace orvex {

namespace {

// Trimmed text, none when absent, not text or blank.
std::optional<QString> trimmedOrNone(const json::Object &object, std::string_view key)
{
    return nonEmptyString(json::find(object, key));
}

// Leaves the key out altogether for an absent value, rather than storing a null.
void putWhenPresent(
    boost::json::object &object, std::string_view key, const std::optional<QString> &value)
{
    if (value)
        object[key] = json::toStdString(*value);
}

} // namespace

SearchHistoryItem SearchHistoryItem::fromJson(const boost::json::object &object)
{
    const json::Value *id = json::find(object, "id");
    const std::optional<QString> symbol = trimmedOrNone(object, "result_symbol");
    return SearchHistoryItem {
        .id = id ? textForm(*id) : QString(),
        .query = trimmedOrNone(object, "query").value_or(QString()),
        .resultSymbol = symbol ? std::optional(symbol->toUpper()) : std::nullopt,
        .resultName = trimmedOrNone(object, "result_name"),
        .resultType = trimmedOrNone(object, "result_type"),
        .searchedAt = parseDateTime(json::find(object, "searched_at")),
    };
}

boost::json::object SearchHistoryItem::toJson() const
{
    // These two keys are written even when their texts are empty; the others depend on having a
    // value.
    boost::json::object object {{"id", json::toStdString(id)}, {"query", json::toStdString(query)}};
    putWhenPresent(object, "result_symbol", resultSymbol);
    putWhenPresent(object, "result_name", resultName);
    putWhenPresent(object, "result_type", resultType);
    // Converting to UTC puts a "Z" at the end, so parseDateTime recovers the same instant. Without
    // a zone it would take the text as local time.
    if (searchedAt)
        object["searched_at"] = json::toStdString(searchedAt->toUTC().toString(Qt::ISODateWithMs));
    return object;
}

} // namespace orvex
