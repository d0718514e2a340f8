#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QObject>

namespace orvex {

class DisplayController;
class UiPreferences;

// The services of one UI engine, made by its entry point before anything else: the one client
// of the backend, the local preferences file and the display controller over it.
class ORVEX_APP_EXPORT EngineServices : public QObject {
    Q_OBJECT
public:
    // Throws ApiFailure when the client's origin is unusable.
    EngineServices(ApiOptions options, QString preferencesFile, QObject *parent = nullptr);

    OrvexApi &api() const { return *_api; }
    UiPreferences &preferences() const { return *_preferences; }
    DisplayController &display() const { return *_display; }

private:
    OrvexApi *_api;
    UiPreferences *_preferences;
    DisplayController *_display;
};

} // namespace orvex
