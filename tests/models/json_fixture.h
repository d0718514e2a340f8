#pragma once

#include "app/core/json_read.h"

#include <QString>

namespace orvex::test {

// The object a test document holds.
inline json::Object jsonObject(const QString &document)
{
    return json::parse(document.toStdString())->as_object();
}

} // namespace orvex::test
