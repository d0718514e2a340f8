#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QHash>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// List and object readers shared by the market and score records, beside the reading rules.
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

namespace orvex {

// A map from text keys that iterates in the order keys were first set; setting a key again
// replaces its value in place.
template<typename V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<QString, V>;

    void set(const QString &key, V value)
    {
        const auto known = _index.constFind(key);
        if (known != _index.cend()) {
            _entries[*known].second = std::move(value);
            return;
        }
        _index.insert(key, _entries.size());
        _entries.append({key, std::move(value)});
    }

    const V *find(const QString &key) const
    {
        const auto known = _index.constFind(key);
        return known == _index.cend() ? nullptr : &_entries[*known].second;
    }

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const QList<Entry> &entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

} // namespace orvex
