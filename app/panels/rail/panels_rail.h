#pragma once

#include <QPointer>
#include <QWidget>

namespace orvex {

class InspectorController;
class InspectorHost;
class MonitorController;
class PanelConversationController;
class PanelPromptBar;

// What the Panels page hosts beside and below its canvas.
struct PanelsRail {
    QPointer<InspectorController> inspector;
    QPointer<InspectorHost> host;
    // The page's body and prompt bar, as wide as the rail leaves them.
    QPointer<QWidget> page;
    QPointer<PanelPromptBar> prompt;
    QPointer<PanelConversationController> conversation;
    QPointer<MonitorController> monitor;
};

} // namespace orvex
