#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class DesktopShell;
class OrvexApi;

// The application under the launch splash: the desktop shell, replaced for the rest of the
// process by the update-required screen as soon as the server has refused this client version.
// `onSettled` runs once: when the shell's start-up restore has ended, or when the shell is
// replaced first.
class ORVEX_APP_EXPORT AppRoot : public QWidget {
    Q_OBJECT
public:
    using ShellFactory = std::function<DesktopShell *(QWidget *parent)>;

    AppRoot(OrvexApi &api, const ShellFactory &makeShell, std::function<void()> onSettled,
        QWidget *parent = nullptr);

    // The shell while it shows; null once the update-required screen has replaced it.
    DesktopShell *shell() const { return _shell; }

private:
    void apiChanged();
    void settle();

    OrvexApi &_api;
    QPointer<DesktopShell> _shell;
    QWidget *_updateRequired = nullptr;
    std::function<void()> _onSettled;
};

} // namespace orvex
