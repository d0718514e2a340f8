/*
 * Holds the constant table of named actions and gives it out whole through namedActions() or row
 * by row through namedAction(). Each row sits at the index equal to its ActionId value, which
 * makes the lookup plain indexing, and a compile-time check keeps it that way.
 */
#include "base/named_actions.h"

#include <array>

namespace orvex {

namespace {

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// ⌃⌥⌘0 becomes Ctrl+Alt+Shift+0 because ⌃ and ⌘ are both Ctrl here.
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

using enum ActionId;
using G = ActionGate;

// A new action needs a row at the position of its enumerator and a larger array size. Fields must
// be written in the order NamedAction declares them, or the designated initialisers do not
// compile; those left out keep their defaults. The name does not always follow the id: newScreen
// is "screen" and newResearch is "orvexresearch-new". The two right rail actions share the 0 key
// and differ only by Shift.
constexpr std::array<NamedAction, 17> kActions {{
    {.id = checkForUpdates,
        .name = "checkForUpdates",
        .text = "Check for Updates…",
        .menu = "OrvexTolvin"},
    {.id = openSettings,
        .name = "openSettings",
        .text = "Settings…",
        .key = ActionKey {Qt::Key_Comma, ctrl},
        .menu = "OrvexTolvin",
        .separatorBefore = true},
    {.id = quit,
        .name = "quit",
        .text = "Quit OrvexTolvin",
        .key = ActionKey {Qt::Key_Q, ctrl},
        .menu = "OrvexTolvin",
        .separatorBefore = true},
    {.id = openMiniFavorites,
        .name = "openMiniFavorites",
        .text = "Mini Favorites",
        .key = ActionKey {Qt::Key_M, ctrlShift},
        .menu = "Window"},
    {.id = toggleInspector,
        .name = "toggleInspector",
        .text = "Show or Hide the Right Rail",
        .key = ActionKey {Qt::Key_0, ctrlAlt},
        .enabledWhen = G::rail,
        .shellKey = true},
    {.id = expandInspector,
        .name = "expandInspector",
        .text = "Expand the Right Rail",
        .key = ActionKey {Qt::Key_0, ctrlAlt | Qt::ShiftModifier},
        .enabledWhen = G::rail,
        .shellKey = true},
    {.id = stopAnswer,
        .name = "stopAnswer",
        .text = "Stop the Answer",
        .key = ActionKey {Qt::Key_Period, ctrl},
        .enabledWhen = G::signedIn,
        .shellKey = true},
    {.id = focusPrompt,
        .name = "focusPrompt",
        .text = "Go to the Prompt",
        .key = ActionKey {Qt::Key_L, ctrl},
        .enabledWhen = G::panelsOnScreen,
        .shellKey = true},
    {.id = closeStock,
        .name = "closeStock",
        .text = "Close the Stock",
        .key = ActionKey {Qt::Key_Escape, Qt::NoModifier},
        .enabledWhen = G::signedIn,
        .shellKey = true},
    {.id = back,
        .name = "back",
        .text = "Back",
        .key = ActionKey {Qt::Key_BracketLeft, ctrl},
        .enabledWhen = G::signedIn,
        .shellKey = true},
    {.id = forward,
        .name = "forward",
        .text = "Forward",
        .key = ActionKey {Qt::Key_BracketRight, ctrl},
        .enabledWhen = G::signedIn,
        .shellKey = true},
    {.id = newScreen,
        .name = "screen",
        .text = "New Screen",
        .enabledWhen = G::panels,
        .palette = true},
    {.id = newCompare,
        .name = "compare",
        .text = "New Compare",
        .enabledWhen = G::panels,
        .palette = true},
    {.id = newThesis,
        .name = "thesis",
        .text = "New Thesis",
        .enabledWhen = G::thesis,
        .palette = true},
    {.id = newResearch,
        .name = "orvexresearch-new",
        .text = "New research",
        .enabledWhen = G::research,
        .palette = true,
        .subtitle = "Open the guided research builder"},
    {.id = showAlerts, .name = "alerts", .text = "Show alerts", .palette = true},
    {.id = exportMemo,
        .name = "export",
        .text = "Export",
        .enabledWhen = G::panels,
        .palette = true,
        .subtitle = "Saved full-panel memo"},
}};

// Compares each id with its row index: quit, in the third row, must have the value 2. As every id
// equals its own index, this also rules out duplicates.
constexpr bool inIdOrder()
{
    for (size_t row = 0; row < kActions.size(); ++row) {
        if (size_t(kActions[row].id) != row)
            return false;
    }
    return true;
}
// Swapping two rows, say back and forward, stops the build here instead of making namedAction()
// return the wrong action.
static_assert(inIdOrder(), "namedAction() finds a row by its id");

} // namespace

std::span<const NamedAction> namedActions()
{
    // The span refers to the static table without copying it, so it stays valid after the call,
    // and the rows come in ActionId order.
    return kActions;
}

const NamedAction &namedAction(ActionId id)
{
    // The index is not checked at run time, so the id must be one that has a row, with a value
    // from 0 to 16. The reference points into the static table, so callers may keep it.
    return kActions[size_t(id)];
}

} // namespace orvex
