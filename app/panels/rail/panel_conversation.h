#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/panels_api.h"
#include "base/clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class PanelsWorkspaceController;

// How a turn of the conversation is drawn.
enum class PanelTurnTone { positive, accent, warning, muted, negative };

struct PanelTurnStyle {
    QString label;
    PanelTurnTone tone = PanelTurnTone::negative;
    char32_t icon = 0;
};

ORVEX_APP_EXPORT PanelTurnStyle panelTurnStyle(const QString &status);
ORVEX_APP_EXPORT QString panelTurnMessage(const PanelPromptTurn &turn);

// The conversation of every panel: what the backend holds, followed by the requests this client
// sent that the backend list does not hold yet (pending or failed ones). Requests go through the
// workspace and show at once as pending turns; each settles from its own command outcome.
class ORVEX_APP_EXPORT PanelConversationController : public QObject {
    Q_OBJECT
public:
    PanelConversationController(OrvexApi &api, PanelsWorkspaceController &workspace, Clock &clock,
        QObject *parent = nullptr);

    // Loads unless a load runs, the conversation is current, or the last load failed (the user
    // reloads then).
    void ensureLoaded(const QString &tabId);
    QCoro::Task<> load(QString tabId);
    // For the active panel when no tab is given.
    QCoro::Task<PanelCommandOutcome> submit(
        QString prompt, std::optional<QString> tabId = std::nullopt);
    QCoro::Task<PanelCommandOutcome> retry();
    QCoro::Task<PanelCommandOutcome> runAgain(PanelPromptTurn turn);

    // Oldest first: the loaded turns, then the local ones.
    QList<PanelPromptTurn> turnsOf(const std::optional<QString> &tabId) const;
    std::optional<PanelPromptTurn> latestOf(const std::optional<QString> &tabId) const;
    bool hasLoaded(const QString &tabId) const;
    bool isLoading(const QString &tabId) const;
    std::optional<QString> errorOf(const QString &tabId) const;
    // Submissions not answered yet.
    int inFlight() const { return _inFlight; }
    PanelsWorkspaceController *workspace() const;

    // Later completions change nothing visible.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct Thread {
        QList<PanelPromptTurn> loaded;
        QList<PanelPromptTurn> local;
        bool isLoaded = false;
        bool loading = false;
        bool stale = false;
        std::optional<QString> error;
        quint64 generation = 0;
    };

    void notify();
    // False only when this load was the newest and failed.
    QCoro::Task<bool> loadTab(QString tabId);
    QCoro::Task<PanelCommandOutcome> track(
        QString tabId, PanelPromptTurn local, QCoro::Task<PanelCommandOutcome> sending);
    QCoro::Task<> settle(QString tabId, PanelPromptTurn local, PanelCommandOutcome outcome);
    void onOutcome(const PanelCommandOutcome &outcome);
    const Thread *thread(const std::optional<QString> &tabId) const;

    PanelsApi _panelsApi;
    QPointer<PanelsWorkspaceController> _workspace;
    Clock &_clock;
    QHash<QString, Thread> _threads;
    // What "Run again" sends again, by local turn id.
    QHash<QString, PanelCommandOutcome> _failed;
    int _localCounter = 0;
    int _inFlight = 0;
    bool _disposed = false;
};

} // namespace orvex
