#pragma once

#include <QPointer>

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
    QPointer<PanelPromptBar> prompt;
    QPointer<PanelConversationController> conversation;
    QPointer<MonitorController> monitor;
};

} // namespace orvex
