/*
 * Holds the live audio and a voice controller built over the current panels workspace. The shell's
 * commands start the controller and release its push-to-talk. replaceController takes whatever
 * workspace the panels return at that moment, so the panels must be replaced before it is called.
 */
#include "app/shell/shell_voice.h"

#include "app/core/orvex_api.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/shared/panel_voice_actions.h"
#include "app/shared/shell_commands.h"
#include "app/shell/shell_panels.h"
#include "app/shell/system_activity.h"
#include "app/voice/vaun_audio.h"
#include "app/voice/vaun_controller.h"
#include "app/voice/vaun_usage_store.h"

namespace orvex {

ShellVoice::ShellVoice(OrvexApi &api, ShellPanels &panels, UiPreferences &preferences,
    ShellCommands &commands, Hooks hooks, QObject *parent)
    : QObject(parent),
      _api(api),
      _panels(panels),
      _preferences(preferences),
      _commands(commands),
      _hooks(std::move(hooks)),
      _audio(std::make_unique<PlatformLiveAudio>(nullptr))
{
    makeController();
    // The handlers read _controller when they run, so these connections keep working after it is
    // replaced.
    connect(&commands, &ShellCommands::startVoice, this, [this] { _controller->start(); });
    connect(&commands, &ShellCommands::appInactive, this, [this] {
        if (VaunSession *session = _controller->session())
            session->releaseAllPushToTalk();
    });
}

ShellVoice::~ShellVoice()
{
    // Deleted by hand because the controller was given a reference to _audio: members are
    // destroyed before QObject deletes its children, so the audio would go first.
    delete _controller;
}

void ShellVoice::attachHost(engine::BinaryMessenger &messenger)
{
    _audio->setMessenger(&messenger);
}

void ShellVoice::makeController()
{
    // The stored hooks are copied, not moved, since they are needed again for the next controller.
    VaunControllerHooks hooks;
    hooks.openPanels = _hooks.openPanels;
    hooks.panelsShowing = _hooks.panelsShowing;
    PanelVoiceActions *actions = &PanelVoiceActions::of(_commands);
    // Returns true once the signal is sent, whether or not a receiver showed the widget.
    hooks.showWidget = [actions](const QString &widgetId) {
        Q_EMIT actions->showWidget(widgetId);
        return true;
    };
    hooks.setSidebar = [actions](const QString &view) { Q_EMIT actions->setSidebar(view); };
    hooks.keepAwake = [] { return SystemActivity::acquire(); };
    _controller = new VaunController(_api, _panels.workspace(), _preferences, *_audio, _api.clock(),
        FileVaunUsageStore::inApplicationSupport(), std::move(hooks), this);
}

void ShellVoice::replaceController()
{
    if (_controller) {
        // Disposed before the new controller is made, as both use the same audio; deletion waits
        // for the event loop so that calls still running in the old one can return.
        _controller->dispose();
        _controller->deleteLater();
    }
    makeController();
    // Sent after _controller points to the new object, so receivers that ask for it get that one.
    Q_EMIT controllerReplaced();
}

} // namespace orvex

#include "moc_shell_voice.cpp"
