#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

// The reading rules that records share, on top of the lenient readers of orvex::json. A rule
// that only one record follows keeps its own name next to that record.

// ---- Texts, dates, numbers and symbols ----
namespace orvex {

// A JSON string trimmed and non-empty, else nothing; never throws.
ORVEX_APP_EXPORT std::optional<QString> nonEmptyString(const json::Value *value);

// A date or date-time text: a year of 4 to 6 digits with an optional sign, month and day (dashes
// optional), then optionally T or one blank and hh[[:]mm[[:]ss[(.|,)fraction]]], then, only after a
// time, an optional zone ([blank]Z or [blank]±hh[[:]mm]). Without a zone the result is local time,
// with one it is UTC. Anything else, and any value that is not a string, is nothing.
ORVEX_APP_EXPORT std::optional<QDateTime> parseDateTime(const json::Value *value);
ORVEX_APP_EXPORT std::optional<QDateTime> parseDateTime(const QString &text);

// The first of `keys` whose value is present, as text; a present value that is not a string
// throws JsonTypeError and later keys are not consulted.
ORVEX_APP_EXPORT std::optional<QString> firstText(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// The first of `keys` whose value is present, read as a number; later keys are not consulted.
ORVEX_APP_EXPORT std::optional<double> firstNumber(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// A ticker symbol as the records keep it: trimmed and upper-cased.
ORVEX_APP_EXPORT QString tickerSymbol(const QString &text);

// The text of the first present of `keys` as a ticker symbol, "" when all are missing.
ORVEX_APP_EXPORT QString symbolAt(
    const json::Object &object, std::initializer_list<std::string_view> keys);

// The top-level "status" of an answer as a status word: lower-cased, "available" when missing.
ORVEX_APP_EXPORT QString statusWord(const json::Object &answer);

// The payload of a section answer: the object under "data" when it is one, else the answer.
ORVEX_APP_EXPORT const json::Object &payloadOf(const json::Object &answer);

// A present JSON value as text: strings as they are, numbers as written (2024 and 2024.0 stay
// apart), booleans as true or false, lists and objects as JSON.
ORVEX_APP_EXPORT QString textForm(const json::Value &value);

} // namespace orvex

// ---- Content records (transcripts, briefings, blog, gurus) ----
namespace orvex {

// An integer written in decimal digits with an optional sign, blanks around allowed; nothing
// when the text holds anything else or does not fit 64 bits.
ORVEX_APP_EXPORT std::optional<qint64> integerText(const QString &text);

// A JSON number truncated toward zero (clamped to 64 bits); any other value parsed from its
// text form as an integer. Nothing when missing or when the text is not an integer.
ORVEX_APP_EXPORT std::optional<qint64> wholeNumber(const json::Value *value);

// A value found under one of several keys, with the key it was found under.
struct FoundValue {
    const json::Value *value = nullptr;
    std::string_view key;
};

// A JSON number truncated toward zero (clamped to 64 bits), or nothing when missing; a value of
// any other type, numeric text included, throws JsonTypeError.
ORVEX_APP_EXPORT std::optional<qint64> strictWholeNumber(const FoundValue &found);
ORVEX_APP_EXPORT std::optional<qint64> strictWholeNumber(
    const json::Object &object, std::string_view key);

// The first present value of `keys`, tried in each of `objects` in turn (all keys of the first
// object before the second).
ORVEX_APP_EXPORT FoundValue firstPresentIn(std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys);

// The first present value of `keys` in `objects` as text, or nothing when none is present; a
// present value that is not a JSON string throws JsonTypeError and later keys are not read.
ORVEX_APP_EXPORT std::optional<QString> firstTextIn(
    std::initializer_list<const json::Object *> objects,
    std::initializer_list<std::string_view> keys);

// The text forms of the array's elements, trimmed, with null elements and empty results dropped;
// upper-cased when `upperCase` is set. Order and repeats stay.
ORVEX_APP_EXPORT QStringList cleanedTexts(const json::Array &array, bool upperCase);

} // namespace orvex

// ---- Lists and nested objects (market and score records) ----
namespace orvex::json {

// The object under `key`, or an empty object when it is missing or of another type.
ORVEX_APP_EXPORT const boost::json::object &objectOrEmpty(
    const boost::json::object &object, std::string_view key);

// The object elements of `value` when it is a list, in order; anything else gives none.
ORVEX_APP_EXPORT std::vector<const boost::json::object *> objectElements(
    const boost::json::value *value);

// The object elements of the list under `key`, each read by `Record::fromJson`, in order;
// a value that is not a list gives none.
template<typename Record>
QList<Record> recordsOf(const boost::json::object &object, std::string_view key)
{
    QList<Record> records;
    for (const boost::json::object *element : objectElements(find(object, key)))
        records.append(Record::fromJson(*element));
    return records;
}

// What a list key holding another JSON type means.
enum class NonList { ReadsEmpty, Fails };

// The elements of the list under `key`, which must all be objects (else JsonTypeError), each read
// by `Row::fromJson`; rows whose `symbol` is empty are dropped. Missing reads as empty.
template<typename Row>
QList<Row> symbolRows(const boost::json::object &object, std::string_view key, NonList nonList)
{
    QList<Row> rows;
    const boost::json::value *value = find(object, key);
    if (!value)
        return rows;
    if (!value->is_array()) {
        if (nonList == NonList::Fails)
            throw JsonTypeError(key, "a list");
        return rows;
    }
    for (const boost::json::value &element : value->get_array()) {
        if (!element.is_object())
            throw JsonTypeError(key, "a list of objects");
        Row row = Row::fromJson(element.get_object());
        if (!row.symbol.isEmpty())
            rows.append(std::move(row));
    }
    return rows;
}

// A number rounded to the nearest integer, halves away from zero, clamped to the 64-bit range.
ORVEX_APP_EXPORT std::optional<qint64> roundedInteger(std::optional<double> value);

} // namespace orvex::json

// ---- Counts and section envelopes of endpoint answers ----
namespace orvex::endpoints {

// A count or identifier: any JSON number truncated toward zero (clamped to 64 bits); nothing
// for a missing value or any other type, numeric text included.
ORVEX_APP_EXPORT std::optional<qint64> count(const boost::json::value *value);

// A copy of the answer's "data" object carrying each of `keys` that the envelope has and the
// copy lacks (null included); nothing when "data" is not an object.
ORVEX_APP_EXPORT std::optional<boost::json::object> liftSection(
    const boost::json::object &answer, std::initializer_list<std::string_view> keys);

} // namespace orvex::endpoints

// ---- Administration answers ----
// They never fail: a value of an unexpected kind reads as the field's default, unless a record
// says otherwise.
namespace orvex::admin {

// A number truncated toward zero; any other value parsed from its text form as a decimal
// integer. Nothing for a missing value, fractional text ("1.5") or other text.
ORVEX_APP_EXPORT std::optional<qint64> integerOrNone(const json::Value *value);
// As `integerOrNone`, 0 in place of nothing.
ORVEX_APP_EXPORT qint64 integerOrZero(const json::Value *value);
// A JSON number truncated toward zero; 0 for anything else, numeric text included.
ORVEX_APP_EXPORT qint64 numberOrZero(const json::Value *value);
// The value's text form (a number as written); nothing for a missing value or empty text.
ORVEX_APP_EXPORT std::optional<QString> textOrNone(const json::Value *value);
// A JSON string that is not empty, as sent; nothing for anything else.
ORVEX_APP_EXPORT std::optional<QString> stringOrNone(const json::Value *value);
// The object elements of a JSON array, copied, in order; empty for any other value.
ORVEX_APP_EXPORT QList<json::Object> objectList(const json::Value *value);

} // namespace orvex::admin

// ---- Stored JSON forms ----
namespace orvex {

// A time as the stored JSON forms write it: ISO 8601 with milliseconds ("Z" for UTC), or null.
ORVEX_APP_EXPORT json::Value timeToJson(const std::optional<QDateTime> &time);
ORVEX_APP_EXPORT json::Value textToJson(const std::optional<QString> &text);

} // namespace orvex
