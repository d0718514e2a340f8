#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_wire.h"
#include "app/voice/live_events.h"
#include "app/voice/vaun_api.h"
#include "app/voice/vaun_measurement.h"
#include "base/clock.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class PanelsWorkspaceController;

// What the tools of one voice session reach, each handed in by the controller.
struct VaunToolHooks {
    // True while the start that made these tools is current and the session is live.
    std::function<bool()> valid;
    std::function<bool(const QString &widgetId)> showWidget;
    std::function<void(const QString &view)> setSidebar;
    std::function<void()> stopAfterPlayback;
    std::function<void(VaunGapKind, const QString &prompt, const QString &reason)> reportGap;
    std::function<std::optional<VaunTurnContext>()> turnContext;
    // Waits; tests pass one that moves a manual clock.
    std::function<QCoro::Task<>(Millis)> delay;
};

// The live model's tools acting on the Panels workspace. Every answer is a JSON object the
// model reads aloud from, so its messages are short spoken sentences.
class ORVEX_APP_EXPORT VaunTools {
public:
    static constexpr int kSummaryWidgets = 40;
    static constexpr qsizetype kMaxRequest = 4000;
    static constexpr Millis kConflictPoll {25};
    static constexpr Millis kConflictWait {1500};

    VaunTools(PanelsWorkspaceController &workspace, VaunToolHooks hooks);

    QCoro::Task<LiveToolResult> call(LiveFunctionCall call);
    // This tool waits for the workspace, or the workspace runs or queues a command.
    bool commandRunning() const;
    boost::json::object workspaceSummary() const;

    // Control characters, quotes, brackets and backslashes blanked, blanks collapsed, 60 long.
    static QString cleaned(const QString &text);
    static QString address(const QString &text);

private:
    QCoro::Task<boost::json::object> answer(LiveFunctionCall call);
    QCoro::Task<boost::json::object> switchPanel(QString name);
    boost::json::object showWidget(const QString &address);
    boost::json::object setSidebar(const QString &view);
    QCoro::Task<boost::json::object> runPanelCommand(QString request);
    QCoro::Task<boost::json::object> undoLastChange();
    std::optional<PanelCorrelation> correlation() const;

    PanelsWorkspaceController &_workspace;
    VaunToolHooks _hooks;
    bool _commandInProgress = false;
};

} // namespace orvex
