#include "app/shell/engine_services.h"

#include "app/shared/ui_preferences.h"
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

} // namespace orvex

#include "moc_engine_services.cpp"
