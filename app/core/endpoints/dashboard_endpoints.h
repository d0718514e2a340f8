#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The dashboard's card list and dismissals.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> dashboard(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> dismissDashboardCard(
    OrvexApi &api, QString cardId);

} // namespace orvex::endpoints
