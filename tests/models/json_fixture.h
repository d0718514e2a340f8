#pragma once

#include "app/core/json_read.h"

#include <QString>

namespace orvex::test {

// A JSON text of a test table as a value; the text must be valid JSON.
inline boost::json::value jsonValue(const QString &text)
{
    return json::parse(text.toStdString()).value();
}

inline boost::json::object jsonObject(const QString &text)
{
    return jsonValue(text).as_object();
}

} // namespace orvex::test
