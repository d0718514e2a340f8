#pragma once

#include "base/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

namespace engine {
class BinaryMessenger;
}

class AlertsController;
class CompassSessions;
class InspectorController;
class DisplayController;
class FavoritesStore;
class MarketStatusSource;
class OrvexApi;
class PanelConversationController;
class PanelsWorkspaceController;
class PageNavigator;
class QuoteSource;
class ShellCommands;
class UiPreferences;
class UpdateController;

// What the shell hands a page, and the page its cards, when it makes them: the engine's client
// and clock, the local preferences, the navigation, the shell's command hub, the live sources
// and the controllers pages share. A page keeps its copy for its life and looks nothing up by
// walking widgets.
struct PageContext {
    OrvexApi &api;
    Clock &clock;
    UiPreferences &preferences;
    PageNavigator &navigator;
    ShellCommands &commands;
    QuoteSource &quotes;
    MarketStatusSource &marketStatus;
    // One inbox for the shell's life; it follows the account by itself.
    AlertsController &alerts;
    // The client's favourites: every view shows them from here and changes them through it.
    FavoritesStore &favorites;
    // The signed-in account's panels workspace, owned by the shell.
    PanelsWorkspaceController *panels = nullptr;
    // The conversations of that account's panels, owned by the shell beside the workspace.
    PanelConversationController *panelConversation = nullptr;
    // The shell's Compass conversations and right-rail state.
    CompassSessions *compass = nullptr;
    InspectorController *inspector = nullptr;
    // Records (a label) or clears (none) an editor's text not saved yet.
    std::function<void(const void *owner, std::optional<QString> label)> unsavedWork;
    // Absent until the engine attaches them.
    DisplayController *display = nullptr;
    UpdateController *updates = nullptr;
    std::function<void()> restartForUpdate;
    // Puts the main window into or out of full screen through the host; true when it did.
    // Absent without a host window.
    std::function<QCoro::Task<bool>(bool on)> setFullScreen;
    // The host's channels (article windows); absent without a host window.
    engine::BinaryMessenger *host = nullptr;
    // Holds the computer awake until the returned release runs (streaming answers).
    std::function<std::function<void()>()> keepAwake;
    // Raised at each sign-out; pages carry it in their object names.
    int generation = 0;
};

} // namespace orvex
