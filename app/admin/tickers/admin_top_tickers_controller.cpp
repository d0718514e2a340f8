/*
 * Loads the top tickers for a window of days and a row limit, and reloads them when new inputs are
 * applied.
 */
#include "app/admin/tickers/admin_top_tickers_controller.h"

#include "app/admin/ops/admin_ops_view.h"
#include "app/core/endpoints/admin_endpoints.h"

namespace orvex {

// The request lambda reads _limit and _windowDays at each call, so reload() picks up values that
// apply() has just stored.
AdminTopTickersController::AdminTopTickersController(OrvexApi &api, QObject *parent)
    : AdminOpsLoad<AdminTopTickers>(
        [this] { return endpoints::adminTopTickers(_api, _limit, _windowDays); }, {}, parent),
      _api(api)
{
}

void AdminTopTickersController::apply(const QString &windowText, const QString &limitText)
{
    _windowDays = adminClampedInput(windowText, kMaxWindowDays, _windowDays);
    _limit = adminClampedInput(limitText, kMaxRows, _limit);
    reload();
}

} // namespace orvex

#include "moc_admin_top_tickers_controller.cpp"
