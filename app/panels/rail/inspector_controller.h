#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QString>

namespace orvex {

class UiPreferences;

enum class InspectorTab { ask, monitor, log };

struct InspectorTabInfo {
    const char *name;
    const char *label;
    char32_t icon;
    const char *title;
    const char *description;
};

ORVEX_APP_EXPORT const InspectorTabInfo &inspectorTabInfo(InspectorTab tab);
inline constexpr InspectorTab kInspectorTabs[] {
    InspectorTab::ask, InspectorTab::monitor, InspectorTab::log};

// The right rail's state: open or closed and its width survive restarts; the tab and the
// fill-the-window mode start fresh. Every operation notifies only when it changed something.
class ORVEX_APP_EXPORT InspectorController : public QObject {
    Q_OBJECT
public:
    explicit InspectorController(UiPreferences &preferences, QObject *parent = nullptr);

    bool open() const { return _open; }
    double width() const { return _width; }
    bool expanded() const { return _expanded; }
    InspectorTab tab() const { return _tab; }
    int monitorUnreadCount() const { return _monitorUnreadCount; }

    void show();
    void show(InspectorTab tab);
    void select(InspectorTab tab);
    void toggle();
    void toggleExpanded();
    void close();
    // While dragging: stored only by commitWidth.
    void setWidth(double width);
    void commitWidth();
    void setMonitorUnreadCount(int count);

Q_SIGNALS:
    void changed();

private:
    void opened();

    UiPreferences &_preferences;
    bool _open;
    double _width;
    bool _expanded = false;
    InspectorTab _tab = InspectorTab::log;
    int _monitorUnreadCount = 0;
};

} // namespace orvex
