#pragma once

#include "app/app_export.h"
#include "app/core/api_path.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What every endpoint wrapper shares beyond the client's get/post/... and apiPath: query items
// and fallbacks.
namespace orvex::endpoints {

using orvex::segment;

// Appends `key` only when `value` is present and non-empty.
ORVEX_APP_EXPORT void addWhenNonEmpty(
    QueryItems &query, const QString &key, const std::optional<QString> &value);

// The task's value, or `fallback` when it fails in any way.
template<typename T>
QCoro::Task<T> orFallback(QCoro::Task<T> task, T fallback)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return fallback;
    }
}

} // namespace orvex::endpoints
