#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvex::engine {
class BinaryMessenger;
}

namespace orvex {

class OrvexApi;
class PlatformLiveAudio;
class ShellCommands;
class ShellPanels;
class UiPreferences;
class VaunController;

// The voice assistant of the signed-in account: one controller at a time, made again at every
// account change, over the host's live audio.
class ORVEX_APP_EXPORT ShellVoice : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> openPanels;
        std::function<bool()> panelsShowing;
    };

    ShellVoice(OrvexApi &api, ShellPanels &panels, UiPreferences &preferences,
        ShellCommands &commands, Hooks hooks, QObject *parent = nullptr);
    ~ShellVoice() override;

    VaunController &controller() const { return *_controller; }
    // The host's channels; the audio is unavailable until they come.
    void attachHost(engine::BinaryMessenger &messenger);
    // For the next account, with the workspace it gets.
    void replaceController();

Q_SIGNALS:
    void controllerReplaced();

private:
    void makeController();

    OrvexApi &_api;
    ShellPanels &_panels;
    UiPreferences &_preferences;
    ShellCommands &_commands;
    Hooks _hooks;
    std::unique_ptr<PlatformLiveAudio> _audio;
    QPointer<VaunController> _controller;
};

} // namespace orvex
