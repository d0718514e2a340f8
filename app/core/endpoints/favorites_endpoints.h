#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

// The signed-in user's favourites and their quotes.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> favorites(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> quotes(OrvexApi &api);
// Adds `symbol` to the favourites, or removes it when `favorite` is false.
ORVEX_APP_EXPORT QCoro::Task<> setFavorite(OrvexApi &api, QString symbol, bool favorite);

} // namespace orvex::endpoints
