#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The Ask thread of a panel widget. These go to the request core directly, outside the panels
// account guard.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> getPanelAsk(
    OrvexApi &api, QString tabId, QString widgetId);
// Succeeds only when the server confirms the turn as "cancelled".
ORVEX_APP_EXPORT QCoro::Task<> cancelPanelAsk(
    OrvexApi &api, QString tabId, QString widgetId, QString turnId);

} // namespace orvex::endpoints
