#pragma once

#include "app/core/json_read.h"
#include "app/models/insertion_ordered_map.h"
#include "app/models/reading_rules.h"

#include <QString>
#include <QStringList>

namespace orvex::test {

// The value a test document holds.
inline json::Value jsonValue(const QString &document)
{
    return *json::parse(document.toStdString());
}

// The object a test document holds.
inline json::Object jsonObject(const QString &document)
{
    return json::parse(document.toStdString())->as_object();
}

// "key=number" for each entry of an ordered number map, in its order.
inline QStringList entriesOf(const InsertionOrderedMap<double> &values)
{
    QStringList entries;
    for (const auto &[key, number] : values)
        entries.append(key + u'=' + QString::number(number));
    return entries;
}

} // namespace orvex::test
