/*
 * Runs the command palette from its opening to the message of the chosen command. One coroutine
 * holds the palette's snapshot, shows the dialog, runs the chosen action and shows its text,
 * checking after each wait that the shell still exists.
 */
#include "app/shell/desktop_shell.h"

#include "app/core/orvex_api.h"
#include "app/palette/command_palette_dialog.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/shared/shell_commands.h"
#include "app/shell/global_palette.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

void DesktopShell::openGlobalPalette()
{
    if (_commands->paletteOpen() || !signedIn())
        return;
    spawn(this, runGlobalPalette(), [](std::exception_ptr failure) {
        qWarning("Command palette: %s", qPrintable(failureText(failure)));
    });
}

QCoro::Task<> DesktopShell::runGlobalPalette()
{
    _commands->setPaletteOpen(true);
    const std::shared_ptr<GlobalPalette> palette = GlobalPalette::open(*this);
    // The panel rows need the panels; the palette lists them as they arrive.
    PanelsWorkspaceController &workspace = panelsWorkspace();
    if (!workspace.state() && !workspace.loading()) {
        // A QCoro task starts at once and goes on after its task object is dropped, so the load is
        // not awaited here.
        QCoro::Task<> loading = workspace.load();
        Q_UNUSED(loading);
    }
    // An account change is remembered even when it is undone before a command runs.
    const QMetaObject::Connection listening
        = connect(&_api, &OrvexApi::changed, this, [palette] { palette->accountCurrent(); });
    QPointer<DesktopShell> self(this);
    QCoro::Task<PaletteAction> showing = showCommandPalette(this, palette->options());
    const PaletteAction chosen = co_await std::move(showing);
    if (!self)
        co_return;
    // Cleared before the command runs, so a slow command does not block a new opening.
    _commands->setPaletteOpen(false);
    std::optional<QString> message;
    if (chosen) {
        try {
            // Bound actions hold the palette weakly; the pointer in this frame keeps it alive
            // until the command ends.
            QCoro::Task<std::optional<QString>> running = chosen();
            message = co_await std::move(running);
        } catch (...) {
            message = QStringLiteral("Command could not finish. Try again.");
        }
    }
    if (!self)
        co_return;
    disconnect(listening);
    if (message && palette->accountCurrent())
        showMessage(*message);
}

} // namespace orvex
