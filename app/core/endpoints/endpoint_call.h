#pragma once

#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The request and fallback steps that the stock and market page wrappers share.
namespace orvex::endpoints::page_requests {

inline QCoro::Task<boost::json::object> call(OrvexApi &api, const QString &method, QString path,
    QueryItems query = {}, bool background = false)
{
    RequestOptions options;
    options.query = std::move(query);
    options.background = background;
    return api.request(method, std::move(path), std::move(options));
}

inline QCoro::Task<boost::json::object> get(
    OrvexApi &api, QString path, QueryItems query = {}, bool background = false)
{
    return call(api, QStringLiteral("GET"), std::move(path), std::move(query), background);
}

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

} // namespace orvex::endpoints::page_requests
