#include "app/shell/desktop_shell.h"

#include "app/shell/shell_voice.h"
#include "app/voice/vaun_controller.h"

#include "app/core/orvex_api.h"
#include "app/shared/shell_commands.h"
#include "app/ui/window_layer.h"

#include <QKeyEvent>
#include <QPointer>

namespace orvex {

void DesktopShell::run(ShortcutAction action)
{
    if (const auto *page = std::get_if<AppPage>(&action)) {
        navigate(*page);
        return;
    }
    const ActionId id = std::get<ActionId>(action);
    if (!enabled(namedAction(id).enabledWhen))
        return;
    switch (id) {
    case ActionId::closeStock:
        if (_navigation.closeStock())
            refresh();
        break;
    case ActionId::back:
        navBack();
        break;
    case ActionId::forward:
        navForward();
        break;
    case ActionId::toggleInspector:
        Q_EMIT _commands->toggleInspector();
        break;
    case ActionId::expandInspector:
        Q_EMIT _commands->toggleInspectorExpanded();
        break;
    case ActionId::stopAnswer:
        Q_EMIT _commands->stopAnswer();
        break;
    case ActionId::focusPrompt:
        // After the frame, once the rail has collapsed, if the page is still there.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<DesktopShell>(this)] {
                if (self && self->panelsOnScreen())
                    Q_EMIT self->_commands->focusPrompt();
            },
            Qt::QueuedConnection);
        break;
    default:
        // Menu and palette actions arrive through the host and the palette.
        break;
    }
}

bool DesktopShell::enabled(ActionGate gate) const
{
    switch (gate) {
    case ActionGate::always:
        return true;
    case ActionGate::signedIn:
        return signedIn();
    case ActionGate::rail:
        return inspectorAvailable();
    case ActionGate::panelsOnScreen:
        return panelsOnScreen();
    case ActionGate::panels:
        return signedIn() && _api.canUsePanels();
    case ActionGate::thesis:
    case ActionGate::research:
        // Only palette rows have these; the palette words why they are closed.
        return signedIn();
    }
    return false;
}

bool DesktopShell::handleGlobalKey(GlobalKey key, bool press, bool repeat)
{
    switch (key) {
    case GlobalKey::startVoice:
        // Without the voice permission the key is not the shell's.
        if (!_api.canUseVaun())
            return false;
        if (press && !repeat)
            Q_EMIT _commands->startVoice();
        return true;
    case GlobalKey::palette:
        if (_commands->paletteOpen())
            return false;
        if (press && !repeat && signedIn())
            Q_EMIT _commands->openPalette();
        return true;
    }
    return false;
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((!press && event->type() != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Keys of an open dialog or drop-down stay with it; they cover the whole window.
    if (target->window() != window() || WindowLayer::openOver(window()))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The talk key belongs to a live voice session first.
    if (_voice && _voice->controller().handleKey(*key))
        return true;
    if (const auto global = globalKey(key->key(), key->modifiers()))
        return handleGlobalKey(*global, press, key->isAutoRepeat());
    if (!press)
        return false;
    const auto action = routeShortcut(key->key(), key->modifiers());
    if (!action)
        return false;
    if (!_api.authenticated() && !std::holds_alternative<AppPage>(*action))
        return false;
    run(*action);
    return true;
}

} // namespace orvex
