#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QStringView>

namespace orvex {

enum class HttpMethod { Get, Post, Put, Patch, Delete };

// The verb as it goes on the wire: "GET", "POST", "PUT", "PATCH", "DELETE".
ORVEX_APP_EXPORT QByteArray verbOf(HttpMethod method);

// The method a verb in capitals names, for callers that hold it as text; any other text throws
// std::invalid_argument.
ORVEX_APP_EXPORT HttpMethod httpMethod(QStringView verb);

} // namespace orvex
