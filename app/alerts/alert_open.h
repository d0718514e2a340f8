#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// Follows an alert's in-app link, with its web address as the outside fallback.
using AlertOpen = std::function<QCoro::Task<bool>(QString link, std::optional<QString> webUrl)>;

} // namespace orvex
