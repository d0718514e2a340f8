#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The market wall and its extra days of earnings; both are background requests.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> orvexWall(OrvexApi &api);
// `date` is the day's text as the wall gave it.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> orvexWallEarningsDay(
    OrvexApi &api, QString date, qint64 offset);

} // namespace orvex::endpoints
