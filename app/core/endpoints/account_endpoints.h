#pragma once

#include "app/alerts/alert_channels.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/models/chart_overlays.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// The signed-in user's profile names and the preferences the server keeps for them.
namespace orvex::endpoints {

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> profileNames(OrvexApi &api);
// Saves the names (none is sent as null) and puts the answer's names into the client's user
// map, which notifies the client's listeners.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> saveProfileNames(
    OrvexApi &api, std::optional<QString> givenName, std::optional<QString> familyName);

// The "preferences" object; empty when the answer has none.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> accountPreferences(OrvexApi &api);
// The text form of the preference's value; none when it is unset or the call fails.
ORVEX_APP_EXPORT QCoro::Task<std::optional<QString>> getPreference(OrvexApi &api, QString name);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> savePreference(
    OrvexApi &api, QString name, boost::json::value value);

ORVEX_APP_EXPORT QCoro::Task<AlertChannels> alertChannels(OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> saveAlertChannels(
    OrvexApi &api, AlertChannels channels);

ORVEX_APP_EXPORT QCoro::Task<boost::json::object> favoritesAlertPreferences(OrvexApi &api);
// `rule` is sent as it is.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> saveFavoritesAlertPreferences(
    OrvexApi &api, boost::json::object rule);

// The default preferences when the call fails.
ORVEX_APP_EXPORT QCoro::Task<ChartOverlayPrefs> chartOverlayPreferences(OrvexApi &api);

} // namespace orvex::endpoints
