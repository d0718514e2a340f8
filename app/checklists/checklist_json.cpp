/*
 * Reads single JSON values leniently: a missing, null or wrongly typed value becomes a default
 * instead of an error. Callers look a key up with field() and pass the pointer on, which is why
 * the readers accept null pointers.
 */
#include "app/checklists/checklist_json.h"

#include "app/panels/panel_json.h"

#include <cmath>

namespace orvex::checklist_json {

namespace {

std::optional<double> finiteNumber(const Value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->to_number<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

} // namespace

ChecklistFormatFailure::ChecklistFormatFailure()
    : ApiFailure(QStringLiteral("Checklists returned an answer this app cannot read."))
{
}

// Folds an explicit null into "absent", so callers need one test for both.
const Value *field(const Object &object, std::string_view key)
{
    const Value *value = object.if_contains(key);
    return value && !value->is_null() ? value : nullptr;
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString readText(const Value *value)
{
    return value && value->is_string() ? toQString(value->get_string()) : QString();
}

std::optional<QString> readOptionalText(const Value *value)
{
    const QString read = readText(value);
    if (read.trimmed().isEmpty())
        return std::nullopt;
    return read;
}

qint64 readCount(const Value *value)
{
    const std::optional<double> number = finiteNumber(value);
    // The cap keeps the cast within qint64, where a larger double would be undefined behaviour;
    // 3.9 gives 3.
    return number && *number >= 0 ? qint64(std::trunc(std::min(*number, 9.0e18))) : 0;
}

std::optional<qint64> readPositive(const Value *value)
{
    const std::optional<double> number = finiteNumber(value);
    if (!number || *number <= 0)
        return std::nullopt;
    // 0.5 passes the test above yet truncates to 0, so a caller that needs at least 1 must check
    // again.
    return qint64(std::trunc(std::min(*number, 9.0e18)));
}

bool readFlag(const Value *value)
{
    return value && value->is_bool() && value->get_bool();
}

const Object &readObject(const Value *value)
{
    // Static, so the returned reference stays valid after the call.
    static const Object empty;
    return value && value->is_object() ? value->get_object() : empty;
}

QStringList readStrings(const Value *value)
{
    QStringList items;
    if (!value || !value->is_array())
        return items;
    for (const Value &item : value->get_array())
        if (std::optional<QString> read = readOptionalText(&item))
            items.append(*read);
    return items;
}

std::optional<QDateTime> readTime(const Value *value)
{
    return panel_json::_time(value);
}

} // namespace orvex::checklist_json
