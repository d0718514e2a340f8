#include "engine/entry_points.h"
#include "app/app_export.h"
#include "app/core/api_failure.h"
#include "app/core/file_response_store.h"
#include "app/core/image_disk_cache.h"
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/engine_services.h"
#include "app/shell/ui_preferences.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/system_appearance.h"
#include "engine/engine.h"

namespace orvex {

namespace {

// The main window's program: the picture cache, the session store, the response store and the
// engine's services with the one client of the backend (at the build-time origin), in that
// order, before anything else; then the desktop shell under the display-mode host.
void mainEntryPoint(engine::Engine &engine)
{
    ImageDiskCache::setInstance(ImageDiskCache::inApplicationSupport());
    ApiOptions options;
    options.sessionStore = createSessionStore(engine);
    options.responseStore = FileResponseStore::inApplicationSupport();
    EngineServices *services = nullptr;
    try {
        // Lives as long as the window's engine.
        services
            = new EngineServices(std::move(options), UiPreferences::defaultFilePath(), &engine);
    } catch (const ApiFailure &failure) {
        // A build with an unusable backend origin cannot run at all.
        qFatal("%s", failure.what());
    }

    auto *root = new DisplayModeHost(services->display(), new SystemAppearance(&engine));
    root->setObjectName(QStringLiteral("app-root"));
    root->setWindowTitle(QStringLiteral("OrvexTolvin"));
    root->setContent(new DesktopShell(services->api(), services->preferences()));
    engine.setRootWidget(root);
}

const engine::EntryPointEntry kEntries[] = {
    {"main", &mainEntryPoint},
};

const engine::EntryPointTable kTable {kEntries, std::size(kEntries)};

} // namespace

} // namespace orvex

extern "C" ORVEX_APP_EXPORT const orvex::engine::EntryPointTable *orvex_entry_points()
{
    return &orvex::kTable;
}
