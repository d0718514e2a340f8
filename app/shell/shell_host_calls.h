#pragma once

#include "app/app_export.h"
#include "app/ui/display_mode.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class DesktopShell;
class DisplayController;

namespace engine {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
} // namespace engine

// The shell's side of the host: the menu's and the mini-favourites panel's calls on
// "orvextolvin/mini_favorites", the update menu mirror sent back on it, and the display mode
// passed on to the extra windows. Lives as long as the shell.
class ORVEX_APP_EXPORT ShellHostCalls : public QObject {
    Q_OBJECT
public:
    static const QString kChannel;
    static const QString kDetailWindowsChannel;
    static constexpr const char *kSignInFirst = "Sign in to open Mini Favorites.";

    ShellHostCalls(DesktopShell &shell, engine::BinaryMessenger &messenger,
        DisplayController &display, QObject *parent = nullptr);
    ~ShellHostCalls() override;

    // Opens the mini-favourites panel with this window's session; false while signed out.
    QCoro::Task<bool> openMiniFavorites();
    // A stock chosen in the panel, as the host passes it on; false unless it opens.
    bool openStockFromHost(const QVariant &arguments);
    // Marks the host's update menu; sends only when the state changed since the last call.
    void setUpdateMenu(bool ready, const std::optional<QString> &version);

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    void displayModeChanged();

    QPointer<DesktopShell> _shell;
    DisplayController &_display;
    DisplayMode _displayMode;
    std::optional<QString> _lastUpdateMenuKey;
    std::unique_ptr<engine::MethodChannel> _channel;
    std::unique_ptr<engine::MethodChannel> _detailWindows;
};

} // namespace orvex
