/*
 * Keeps the tabs' texts and the rail's state, which views read back after an argument-less signal.
 * Construction seeds the state from the preferences; opening and closing store the flag at once,
 * while a width is clamped, kept in memory and stored by a separate commit. Mutators finish their
 * assignments before they emit, so a listener sees the complete new state.
 */
#include "app/panels/rail/inspector_controller.h"

#include "app/shared/ui_preferences.h"

namespace orvex {

const InspectorTabInfo &inspectorTabInfo(InspectorTab tab)
{
    // Indexed by the enum's value, so the rows must keep the order of InspectorTab.
    static const InspectorTabInfo infos[] {
        {"ask", "Ask", 0xE8AF, "Ask about this panel",
            "Put a question to the companies in your panel and keep the answer with it. This tab "
            "arrives in a later update."},
        {"monitor", "Monitor", 0xE7F4, "Watch this panel",
            "Alerts and watches for the companies in your panel will gather here. This tab "
            "arrives in a later update."},
        {"log", "Log", 0xE889, "The panel conversation",
            "What you asked this panel to change, and what came of it."},
    };
    return infos[int(tab)];
}

InspectorController::InspectorController(UiPreferences &preferences, QObject *parent)
    : QObject(parent),
      _preferences(preferences),
      _open(preferences.getInspectorOpen()),
      _width(preferences.getInspectorWidth())
{
}

// Does not emit, so that callers can change further fields and notify once.
void InspectorController::opened()
{
    _open = true;
    _preferences.setInspectorOpen(true);
}

void InspectorController::show()
{
    if (_open)
        return;
    opened();
    Q_EMIT changed();
}

void InspectorController::show(InspectorTab tab)
{
    // A closed rail still opens when the tab is already the chosen one.
    if (_open && tab == _tab)
        return;
    _tab = tab;
    if (!_open)
        opened();
    Q_EMIT changed();
}

void InspectorController::select(InspectorTab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    Q_EMIT changed();
}

void InspectorController::toggle()
{
    if (_open)
        close();
    else
        show();
}

void InspectorController::toggleExpanded()
{
    // From closed, the rail opens straight into the expanded mode instead of flipping the flag.
    if (!_open) {
        opened();
        _expanded = true;
    } else
        _expanded = !_expanded;
    Q_EMIT changed();
}

void InspectorController::close()
{
    if (!_open)
        return;
    _open = false;
    _expanded = false;
    _preferences.setInspectorOpen(false);
    Q_EMIT changed();
}

void InspectorController::setWidth(double width)
{
    // Compared after clamping, so dragging on beyond a limit emits nothing.
    const double clamped = UiPreferences::clampInspectorWidth(width);
    if (clamped == _width)
        return;
    _width = clamped;
    Q_EMIT changed();
}

void InspectorController::commitWidth()
{
    _preferences.setInspectorWidth(_width);
}

void InspectorController::setMonitorUnreadCount(int count)
{
    if (count == _monitorUnreadCount)
        return;
    _monitorUnreadCount = count;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_inspector_controller.cpp"
