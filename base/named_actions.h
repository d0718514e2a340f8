#pragma once

#include "base/base_export.h"

#include <Qt>

#include <optional>
#include <span>

namespace orvex {

// Every command the application names: menu items of the host, keys of the shell and fixed
// rows of the command palette. Pages are reached through the page table, not from here.
enum class ActionId {
    checkForUpdates,
    openSettings,
    quit,
    openMiniFavorites,
    toggleInspector,
    expandInspector,
    stopAnswer,
    focusPrompt,
    closeStock,
    back,
    forward,
    newScreen,
    newCompare,
    newThesis,
    newResearch,
    showAlerts,
    exportMemo,
};

// When an action can run; whoever offers it reads the condition from its own state.
enum class ActionGate {
    always,
    signedIn,
    // The right rail can be used.
    rail,
    // The Panels workspace is on screen.
    panelsOnScreen,
    // The Panels, thesis or research features are open to the account.
    panels,
    thesis,
    research,
};

struct ActionKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

struct NamedAction {
    ActionId id;
    const char *name; // also the palette row's id
    const char *text;
    std::optional<ActionKey> key;
    ActionGate enabledWhen = ActionGate::always;
    // The host menu the action sits in, or none; a separator may come before it.
    const char *menu = nullptr;
    bool separatorBefore = false;
    // The shell's window binds the key.
    bool shellKey = false;
    // Offered among the command palette's fixed rows, with a subtitle when there is one.
    bool palette = false;
    const char *subtitle = nullptr;
};

// In menu-bar order for the menu items.
ORVEX_BASE_EXPORT std::span<const NamedAction> namedActions();
ORVEX_BASE_EXPORT const NamedAction &namedAction(ActionId id);

} // namespace orvex
