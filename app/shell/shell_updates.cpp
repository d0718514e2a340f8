/*
 * Connects the update controller with the shell, the host's menu and the stored preferences.
 * Construction reads the saved place and queues startUpdates for the event loop; from then on the
 * controller's changes run updatesChanged. A restart stores the current page and stock as a
 * record, and the next start hands that record to reopenResumeScreen, which uses it at most once.
 * The shell and the host calls are held by guarded pointers, as either may be gone when a queued
 * call arrives.
 */
#include "app/shell/shell_updates.h"

#include "app/core/orvex_api.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/shell_host_calls.h"
#include "app/shell/sign_in_session.h"
#include "app/shell/update_records.h"
#include "app/ui/snack_bar.h"
#include "app/update/update_controller.h"
#include "app/update/update_dialogs.h"
#include "base/task_runner.h"

#include <QTimer>

namespace orvex {

ShellUpdates::ShellUpdates(DesktopShell &shell, UpdateController &controller,
    UiPreferences &preferences, ShellHostCalls *hostCalls, QObject *parent)
    : QObject(parent),
      _shell(&shell),
      _controller(controller),
      _preferences(preferences),
      _hostCalls(hostCalls),
      _resume(preferences.takeUpdateResume())
{
    connect(&controller, &UpdateController::changed, this, &ShellUpdates::updatesChanged);
    connect(&shell, &DesktopShell::settled, this, &ShellUpdates::reopenResumeScreen);
    // A restore that ended before this was made: the place is reopened after the first frame.
    if (!shell.signIn().restoring())
        QTimer::singleShot(0, this, &ShellUpdates::reopenResumeScreen);
    // The menu's "Check for Updates…" opens Settings and then checks.
    connect(&shell.commands(), &ShellCommands::settingsUpdatesFocusChanged, this,
        [this] { spawn(this, _controller.checkNow(), {}); });
    shell.attachUpdates(*this);
    // After the shell's first frame.
    QTimer::singleShot(0, this, &ShellUpdates::startUpdates);
}

void ShellUpdates::updatesChanged()
{
    // Comes before the test for host calls, so the notes are kept even when there is no host menu.
    rememberStagedNotes(_controller, _preferences);
    if (!_hostCalls)
        return;
    // The menu item needs both an enabled controller and a build ready to install; in other states
    // it is hidden and its version cleared.
    const auto *ready = std::get_if<UpdateReadyToInstall>(&_controller.state());
    if (_controller.enabled() && ready)
        _hostCalls->setUpdateMenu(true, ready->candidate.version);
    else
        _hostCalls->setUpdateMenu(false, std::nullopt);
}

void ShellUpdates::startUpdates()
{
    if (!_shell)
        return;
    spawn(this, _controller.start(), {});
    // Called directly so that the menu gets a first value even if starting the controller signals
    // no change.
    updatesChanged();
    const std::optional<QString> version = takeUpdatedVersion(_controller, _preferences);
    if (!version || !_shell)
        return;
    // The toast is shown on the shell and its button may be pressed after this object is gone, so
    // the handler holds a guarded pointer and not a plain this.
    QPointer<ShellUpdates> self(this);
    SnackBar::showWithAction(_shell, QStringLiteral("Updated to ") + *version,
        QStringLiteral("What's new"),
        [self] {
            if (self)
                self->showWhatsNew();
        })
        ->setObjectName(QStringLiteral("update-updated-toast"));
}

void ShellUpdates::showWhatsNew()
{
    if (!_shell)
        return;
    const std::optional<QString> notes = stagedNotesFor(_controller, _preferences);
    if (!notes) {
        _shell->navigate(AppPage::settings);
        return;
    }
    showReleaseNotesDialog(_shell, _controller.build().version, *notes, _shell->api().clock());
}

// The caller must have checked _shell. The record takes page(), the page under an open stock, and
// not shownPage(), which would give detail. A stock opened over the dashboard is saved as the
// dashboard plus its symbol and name.
boost::json::object ShellUpdates::resumeRecord() const
{
    const ShellNavigation &navigation = _shell->navigation();
    UpdateResume resume {.page = navigation.page(), .favorite = navigation.stockFromFavorites()};
    if (const auto &stock = navigation.stock())
        resume.stock = {stock->symbol(), stock->name()};
    return resume.toJson();
}

void ShellUpdates::restartForUpdate()
{
    if (_shell)
        spawn(this, runRestart(), {});
}

QCoro::Task<> ShellUpdates::runRestart()
{
    // The save callback may run after a wait, by which time this object or the shell may no longer
    // exist; it then saves nothing.
    QPointer<ShellUpdates> self(this);
    const auto saveResume = [self] {
        if (self && self->_shell)
            self->_preferences.setUpdateResume(self->resumeRecord());
    };
    QCoro::Task<bool> restarting
        = restartToUpdate(_shell, _controller, saveResume, _shell->inFlightWork());
    co_await std::move(restarting);
}

void ShellUpdates::reopenResumeScreen()
{
    // Emptying _resume first makes a second call harmless, as both the settled signal and the
    // constructor's timer can lead here. It also means that a call while signed out uses the
    // record up.
    const std::optional<boost::json::object> record = std::exchange(_resume, std::nullopt);
    if (!record || !_shell || !_shell->signedIn())
        return;
    const UpdateResume::Reopen reopen = UpdateResume::read(*record);
    // The detail page is not selected by itself; it shows when a stock is opened. The page comes
    // first because navigate closes an open stock.
    if (reopen.page && *reopen.page != AppPage::detail)
        _shell->navigate(*reopen.page);
    if (reopen.stock)
        _shell->openStock(
            Stock(Stock::Fields {.symbol = reopen.stock->first, .name = reopen.stock->second}),
            reopen.favorite);
}

} // namespace orvex

#include "moc_shell_updates.cpp"
