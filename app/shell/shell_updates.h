#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class DesktopShell;
class ShellHostCalls;
class UiPreferences;
class UpdateController;

// The shell's side of software updates: starts the controller after the first frame, mirrors
// its state into the host's menu, keeps the staged build's notes, announces an installed update
// once, restarts into a staged build (saving where the user was) and reopens that place at the
// next start.
class ORVEX_APP_EXPORT ShellUpdates : public QObject {
    Q_OBJECT
public:
    ShellUpdates(DesktopShell &shell, UpdateController &controller, UiPreferences &preferences,
        ShellHostCalls *hostCalls, QObject *parent = nullptr);

    UpdateController &controller() const { return _controller; }
    // The banner's and the Settings page's restart: asks about work in flight first.
    void restartForUpdate();
    // The notes of the running build, or the Settings page when there are none.
    void showWhatsNew();

private:
    void updatesChanged();
    void startUpdates();
    QCoro::Task<> runRestart();
    void reopenResumeScreen();
    boost::json::object resumeRecord() const;

    QPointer<DesktopShell> _shell;
    UpdateController &_controller;
    UiPreferences &_preferences;
    QPointer<ShellHostCalls> _hostCalls;
    std::optional<boost::json::object> _resume;
};

} // namespace orvex
