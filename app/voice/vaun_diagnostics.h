#pragma once

#include "app/app_export.h"

#include <QString>

#include <functional>

namespace orvex {

// The voice assistant's few console lines. Callers scrub credentials before they get here.
ORVEX_APP_EXPORT void vaunDiagnostic(const QString &line);
// Tests collect the lines instead; an empty sink restores the console.
ORVEX_APP_EXPORT void setVaunDiagnosticSink(std::function<void(const QString &)> sink);

} // namespace orvex
