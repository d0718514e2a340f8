#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// Opens an in-app deep link, with the web address as the outside fallback; answers whether
// anything opened.
using DashboardOpen = std::function<QCoro::Task<bool>(QString link, std::optional<QString> webUrl)>;
// Opens the in-app article reader on an address, with an optional title and source.
using DashboardOpenArticle = std::function<void(
    const QString &address, std::optional<QString> title, std::optional<QString> source)>;

// What the dashboard page hands every card builder.
struct DashboardCardScope {
    DashboardOpen open;
    DashboardOpenArticle openArticle;
};

} // namespace orvex
