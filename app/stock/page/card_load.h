#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// Where a card that fetches one answer stands: loading until the first answer, and the text of
// the last failure.
struct CardLoad {
    bool loading = true;
    std::optional<QString> error;
};

// Awaits a card's answer (the request is already under way): loading without error and `changed`
// while it runs, then `apply` with the answer or the failure's text kept, loading over and
// `changed` again. Nothing is touched once `owner` is gone. True when the answer was applied (and
// so `owner` still exists).
ORVEX_APP_EXPORT QCoro::Task<bool> loadCardAnswer(QObject *owner, CardLoad &load,
    QCoro::Task<boost::json::object> request,
    std::function<void(const boost::json::object &)> apply, std::function<void()> changed);

} // namespace orvex
