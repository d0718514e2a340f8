#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/panels/panel_command_job.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_state.h"
#include "app/panels/panels_api.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

namespace orvex {

// What runOperations is told besides the operations.
struct PanelOperationsCall {
    // The active tab when none.
    std::optional<QString> tabId;
    std::optional<PanelWorkflow> workflow;
    std::optional<PanelOrigin> origin;
    PanelClientSource source = PanelClientSource::manual;
};

struct PanelPromptCall {
    // The active tab when none.
    std::optional<QString> tabId;
    std::optional<PanelCorrelation> correlation;
    PanelClientSource source = PanelClientSource::prompt;
};

// The one owner and writer of the client's copy of the signed-in account's panels: it reads the
// workspace (revision and entity tag), keeps the local tab selection and saves it, and sends
// every change as a queued command, one at a time, each answered by exactly one outcome.
// Reads and selection live in panels_workspace_controller.cpp and panels_workspace_selection.cpp,
// the command queue in panels_workspace_commands.cpp and panels_workspace_sending.cpp.
class ORVEX_APP_EXPORT PanelsWorkspaceController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSelectionDelay {250};
    static constexpr Millis kResendDelay {700};
    static constexpr int kTransmissions = 3;

    explicit PanelsWorkspaceController(OrvexApi &api, QObject *parent = nullptr);
    ~PanelsWorkspaceController() override;

    const PanelStateRef &state() const { return _state; }
    // The client it reads and writes through; none once that is gone.
    OrvexApi *api() const { return _api; }
    qint64 revision() const { return _revision; }
    const std::optional<QString> &etag() const { return _etag; }
    const std::optional<QString> &serverActiveTabId() const { return _serverActiveTabId; }
    bool loading() const { return _loading; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::optional<QString> &refreshError() const { return _refreshError; }
    // The last failure of a command or of a selection save.
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    quint64 selectionEpoch() const { return _selectionEpoch; }
    // Ask widgets that commands created and the Ask coordinator has not taken yet.
    const QStringList &pendingAskIds() const { return _pendingAskIds; }
    const std::optional<PanelCommandOutcome> &lastOutcome() const { return _lastOutcome; }
    bool disposed() const { return _disposed; }

    // The locally selected tab while the state has it, else the server's active tab or the
    // first one; none without a state.
    std::optional<QString> activeTabId() const;
    PanelTabRef activeTab() const;
    // A command that cannot merge with later edits runs or waits.
    bool busy() const;
    // Any command runs or waits.
    bool saving() const;
    bool canUndo() const;
    // A failed command is kept for retryFailed.
    bool holdsFailedCommand() const { return _failedCommand.has_value(); }
    std::optional<QString> undoCommandId() const;
    // The signed-in user's id, as outcomes carry it.
    std::optional<QString> accountId() const;

    // The first load, or a forced refresh once a state is held.
    QCoro::Task<> load();
    // Whether the adopted state changed. Callers share a read in flight unless they force one,
    // which then reads after it, without the entity tag.
    QCoro::Task<bool> refresh(bool force = false);
    // Shows the tab at once; the server learns of it 250 ms after the last selection.
    void selectTab(const QString &tabId);
    // Saves a waiting selection now; ends when every selection save has ended.
    QCoro::Task<> flushSelection();
    void acknowledgeAsk(const QString &id);
    // Ends the controller: waiting commands fail, the selection timer stops, nothing is notified.
    void dispose();

    // The changes; each ends with the call's outcome and never throws.
    QCoro::Task<PanelCommandOutcome> runOperations(
        boost::json::array operations, PanelOperationsCall call = {});
    QCoro::Task<PanelCommandOutcome> sendPrompt(QString prompt, PanelPromptCall call = {});
    QCoro::Task<PanelCommandOutcome> undo(
        std::optional<PanelCorrelation> correlation = std::nullopt);
    QCoro::Task<PanelCommandOutcome> retryFailed();
    QCoro::Task<PanelCommandOutcome> renameTab(QString tabId, QString title);
    QCoro::Task<PanelCommandOutcome> archiveTab(QString tabId);
    QCoro::Task<PanelCommandOutcome> restoreTab(QString tabId);
    QCoro::Task<PanelCommandOutcome> deleteTab(QString tabId);

Q_SIGNALS:
    void changed();
    // Every outcome of a queued command, until the controller is disposed.
    void outcomes(const orvex::PanelCommandOutcome &outcome);

private:
    struct Adoption {
        bool accepted = false;
        bool changed = false;
    };
    struct FailedCommand {
        std::shared_ptr<PanelCommandJob> job;
        PanelCommandAttempt attempt;
    };
    struct UndoTarget {
        QString commandId;
        qint64 revision = 0;
    };
    // How one attempt ended.
    struct Sent {
        std::shared_ptr<const PanelCommandResponse> answer;
        std::optional<QString> conflict;
        std::exception_ptr error;
        // The error came from the last of the transmissions, each a transport failure.
        bool exhausted = false;
    };
    using JobRef = std::shared_ptr<PanelCommandJob>;

    void notify();
    // Whether an answer read for `user` may still be used.
    bool sameAccount(const std::shared_ptr<const boost::json::object> &user) const;
    Adoption adopt(const PanelStateRef &next, bool fromCommand, quint64 epoch);
    bool pruneAskIds();
    QCoro::Task<> firstLoad();
    QCoro::Task<bool> read(std::optional<SharedResult<bool>> before, bool force, quint64 serial);
    void startForcedRefresh();

    void saveSelectionNow();
    QCoro::Task<> saveSelection(SharedResult<> before, QString tabId, quint64 epoch);

    QCoro::Task<PanelCommandOutcome> queue(JobRef job);
    QCoro::Task<PanelCommandOutcome> operationsJob(
        boost::json::array operations, std::optional<QString> tabId, PanelOperationsCall call);
    // A command refused before it was queued.
    static PanelCommandOutcome refused(QString message, const PanelCommandJob &job);
    JobRef newJob(PanelJobKind kind, std::optional<QString> tabId, PanelClientSource source) const;
    void startPump();
    QCoro::Task<> pump();
    QCoro::Task<PanelCommandOutcome> runJob(JobRef job, std::optional<FailedCommand> failed);
    QCoro::Task<Sent> send(JobRef job, PanelCommandAttempt attempt);
    QCoro::Task<PanelCommandResponse> transmit(
        const PanelCommandJob &job, PanelCommandAttempt attempt);
    PanelCommandAttempt newAttempt() const;
    PanelCommandOutcome land(const PanelCommandJob &job,
        std::shared_ptr<const PanelCommandResponse> answer, quint64 epoch);
    static PanelCommandOutcome outcomeOf(
        const PanelCommandJob &job, PanelOutcomeStatus status, QString message);
    void emitOutcome(const PanelCommandOutcome &outcome);

    QPointer<OrvexApi> _api;
    // Its calls outlive any one statement: the waits hold it.
    PanelsApi _panelsApi;
    PanelStateRef _state;
    qint64 _revision = 0;
    std::optional<QString> _etag;
    std::optional<QString> _serverActiveTabId;
    bool _loading = false;
    std::optional<QString> _loadError;
    std::optional<QString> _refreshError;
    std::optional<QString> _errorMessage;
    std::optional<QString> _selectedTabId;
    quint64 _selectionEpoch = 0;
    std::optional<QString> _pendingSelection;
    std::unique_ptr<ClockTimer> _selectionTimer;
    SharedResult<> _selectionSaves;
    std::optional<SharedResult<>> _firstLoad;
    std::optional<SharedResult<bool>> _readInFlight;
    quint64 _readSerial = 0;
    QStringList _pendingAskIds;
    std::optional<PanelCommandOutcome> _lastOutcome;
    bool _disposed = false;

    std::deque<JobRef> _waiting;
    JobRef _running;
    bool _pumping = false;
    std::optional<FailedCommand> _failedCommand;
    std::optional<UndoTarget> _undoTarget;
};

} // namespace orvex
