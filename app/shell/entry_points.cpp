#include "engine/entry_points.h"
#include "app/app_export.h"
#include "app/core/api_failure.h"
#include "app/core/file_response_store.h"
#include "app/core/host_values.h"
#include "app/core/image_disk_cache.h"
#include "app/core/orvex_api.h"
#include "app/core/session_store.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/app_root.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/engine_services.h"
#include "app/shell/preferences_update_settings.h"
#include "app/shell/shell_host_calls.h"
#include "app/shell/shell_updates.h"
#include "app/shell/splash_screen.h"
#include "app/shell/system_activity.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_style.h"
#include "app/ui/material_icons.h"
#include "app/ui/selection_copy.h"
#include "app/ui/system_appearance.h"
#include "app/update/update_controller.h"
#include "app/windows/detail_window_app.h"
#include "app/windows/mini_favorites_app.h"
#include "engine/engine.h"

namespace orvex {

namespace {

// The main window's program: the picture cache, the session store, the response store and the
// engine's services with the one client of the backend (at the build-time origin), in that
// order, before anything else; then, under the display-mode host, the launch splash over the
// desktop shell (or the update-required screen), which answers the host's calls.
void mainEntryPoint(engine::Engine &engine)
{
    // Before any text is laid out: adding it later would drop every font the window has loaded.
    registerMaterialIconFont();
    installKitStyle();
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

    // The stored session is read while the window paints its first frame and builds the shell.
    services->api().readStoredSessionAhead();
    SystemActivity::attach(engine.messenger());

    auto *root = new DisplayModeHost(services->display(), new SystemAppearance(&engine));
    root->setObjectName(QStringLiteral("app-root"));
    root->setWindowTitle(QStringLiteral("OrvexTolvin"));
    engine::BinaryMessenger &messenger = engine.messenger();
    // The one update state machine of the process, over the host's update channels.
    auto *updateSettings = new PreferencesUpdateSettings(services->preferences());
    auto *updates = new UpdateController(*new MacUpdateEngine(messenger, &engine), *updateSettings,
        BuildInfo::current(), Clock::system(), {}, &engine);
    QObject::connect(updates, &QObject::destroyed, [updateSettings] { delete updateSettings; });
    const auto makeShell = [services, &messenger, updates](QWidget *parent) {
        auto *shell = new DesktopShell(services->api(), services->preferences(), parent);
        shell->showDisplayRow(services->display());
        auto *hostCalls = new ShellHostCalls(*shell, messenger, services->display(), shell);
        shell->attachDetailWindows(messenger);
        shell->attachHostWindow(messenger);
        shell->attachNotifications(messenger);
        new ShellUpdates(*shell, *updates, services->preferences(), hostCalls, shell);
        return shell;
    };
    root->setContent(new SplashGate(
        Clock::system(), [services, makeShell](QWidget *parent, std::function<void()> onSettled) {
            return new AppRoot(services->api(), makeShell, std::move(onSettled), parent);
        }));
    engine.setRootWidget(root);
}

// What every extra window's engine starts with: its own picture cache, the shared preferences
// and a display mode that follows them, under the display-mode root.
struct ExtraWindowRoot {
    DisplayModeHost *root;
    DisplayController &display;
    UiPreferences &preferences;
};

ExtraWindowRoot extraWindowRoot(engine::Engine &engine, const QString &name)
{
    installKitStyle();
    ImageDiskCache::setInstance(ImageDiskCache::inApplicationSupport());
    auto *preferences = new UiPreferences(UiPreferences::defaultFilePath(), &engine);
    auto *display = new DisplayController(*preferences, Brightness::light, &engine);
    auto *root = new DisplayModeHost(*display, new SystemAppearance(&engine));
    root->setObjectName(name);
    return {root, *display, *preferences};
}

// A detail window's program: the window's root, whose title follows the card it shows.
void detailWindowEntryPoint(engine::Engine &engine)
{
    const ExtraWindowRoot window = extraWindowRoot(engine, QStringLiteral("detail-window-root"));
    auto *app = new DetailWindowApp(
        engine.messenger(), window.display, window.preferences, Clock::system());
    window.root->setContent(app);
    window.root->setWindowTitle(app->title());
    QObject::connect(app, &DetailWindowApp::changed, window.root,
        [root = window.root, app] { root->setWindowTitle(app->title()); });
    engine.setRootWidget(window.root);
}

// The mini-favourites panel's program: the panel, which builds its client from the session the
// host hands over.
void miniFavoritesEntryPoint(engine::Engine &engine)
{
    const ExtraWindowRoot window = extraWindowRoot(engine, QStringLiteral("mini-favorites-app"));
    window.root->setWindowTitle(QStringLiteral("Mini Favorites"));
    UiPreferences *preferences = &window.preferences;
    auto *panel = new MiniFavoritesApp({
        .messenger = engine.messenger(),
        .display = window.display,
        .makeClient =
            [](const QVariant &session) {
                return OrvexApi::fromSession(jsonFromVariant(session).as_object());
            },
        .storedSortByChange = [preferences] { return preferences->getMiniFavoritesSortByChange(); },
        .storeSort
        = [preferences](bool byChange) { preferences->setMiniFavoritesSortByChange(byChange); },
    });
    window.root->setContent(new SelectionCopyScope(panel, Clock::system()));
    engine.setRootWidget(window.root);
}

const engine::EntryPointEntry kEntries[] = {
    {"main", &mainEntryPoint},
    {"detailWindowMain", &detailWindowEntryPoint},
    {"miniFavoritesMain", &miniFavoritesEntryPoint},
};

const engine::EntryPointTable kTable {kEntries, std::size(kEntries)};

} // namespace

} // namespace orvex

extern "C" ORVEX_APP_EXPORT const orvex::engine::EntryPointTable *orvex_entry_points()
{
    return &orvex::kTable;
}
