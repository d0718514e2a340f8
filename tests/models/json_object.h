#pragma once

#include "app/core/json_read.h"

#include <QString>

namespace orvex::test {

// The JSON object written in `document`; tests only pass valid objects.
inline json::Object jsonObject(const QString &document)
{
    return json::parse(document.toStdString())->as_object();
}

} // namespace orvex::test
