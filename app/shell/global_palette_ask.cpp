/*
 * Sends a palette question to Compass, either by starting the panel Ask selected at opening or by
 * sending through the session itself. The checks run from the opening to the scope, then to the
 * access and busy state of the chosen branch. The Inspector is shown once they have passed, just
 * before the question goes out.
 */
#include "app/core/orvex_api.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/inspector_controller.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/global_palette.h"
#include "app/shell/global_palette_messages.h"
#include "app/shell/shell_compass.h"

// The palette's question row: the question goes to the rail's Compass conversation.
namespace orvex {

QCoro::Task<std::optional<QString>> GlobalPalette::ask(QString text)
{
    if (!current())
        co_return palette_messages::kStale;
    OrvexApi &api = _shell->api();
    if (!api.canUseRightRail())
        co_return QStringLiteral("Ask is unavailable for this account.");
    ShellCompass &compass = _shell->compass();
    CompassSessions *sessions = &compass.sessions();
    // An equal key is not enough: the same key with a different change count is refused too.
    if (sessions != _compass || sessions->scope().key() != _compassScopeKey
        || sessions->scopeChanges() != _compassScopeChanges)
        co_return QStringLiteral("Ask scope changed. Open the palette again.");
    if (sessions->scope().isPanel()) {
        if (!api.canUsePanels())
            co_return QStringLiteral("Panels Ask is unavailable for this account.");
        // The guarded pointer is also null when the entry taken at opening has since been
        // destroyed.
        if (!_panelAskEntry)
            co_return QStringLiteral("Select an Ask on this panel first.");
        PanelAskCoordinator *coordinator = sessions->panelAsk();
        PanelAskEntry *entry = coordinator ? coordinator->selected() : nullptr;
        if (!coordinator || coordinator != _panelAsk || !entry || entry != _panelAskEntry
            || _shell->panelsWorkspace().activeTabId() != entry->tabId())
            co_return QStringLiteral("Selected Ask changed. Open the palette again.");
        if (entry->streaming() || entry->loading() || entry->starting())
            co_return QStringLiteral("Wait for the current Ask to finish.");
        compass.inspector().show(InspectorTab::ask);
        coordinator->start(entry, {.message = text});
        // The start is not awaited, so only an error already set on its return is reported. After
        // an account change neither object is read.
        if (accountCurrent() && (coordinator->error() || entry->error()))
            co_return QStringLiteral("Ask could not start. Check the Inspector.");
        co_return std::nullopt;
    }
    if (!api.canUseCompass())
        co_return QStringLiteral("Ask is unavailable for this account.");
    if (sessions->sending() || sessions->loading() || sessions->streaming())
        co_return QStringLiteral("Wait for the current Ask to finish.");
    compass.inspector().show(InspectorTab::ask);
    const std::weak_ptr<GlobalPalette> weak = weak_from_this();
    // The wait can outlast both the palette and the sessions object, so each is checked before
    // use; if either is gone, the command ends without a message.
    QPointer<CompassSessions> held(sessions);
    co_await sessions->send(std::move(text));
    const auto palette = weak.lock();
    if (palette && held && accountCurrent() && held->error())
        co_return QStringLiteral("Ask could not start. Check the Inspector.");
    co_return std::nullopt;
}

} // namespace orvex
