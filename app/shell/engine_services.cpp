#include "app/shell/engine_services.h"

#include "app/core/external_opener.h"
#include "app/core/market_status_source.h"
#include "app/core/quote_source.h"
#include "app/shell/ui_preferences.h"
#include "app/ui/display_controller.h"

namespace orvex {

EngineServices::EngineServices(ApiOptions options, QString preferencesFile, QObject *parent)
    : QObject(parent),
      _api(new OrvexApi(std::move(options), this)),
      _preferences(new UiPreferences(std::move(preferencesFile), this)),
      // Light until the display-mode host reports the system's brightness.
      _display(new DisplayController(*_preferences, Brightness::light, this))
{
}

PageContext EngineServices::context() const
{
    return PageContext {*_api, _api->clock(), *_display, *_preferences, QuoteSource::of(*_api),
        MarketStatusSource::of(*_api), &ExternalOpener::open};
}

} // namespace orvex

#include "moc_engine_services.cpp"
