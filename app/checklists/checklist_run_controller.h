#pragma once

#include "app/app_export.h"
#include "app/ask/ask_call.h"
#include "app/checklists/checklist_runs.h"
#include "base/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class ChecklistAskTransport;
class OrvexApi;

// The item being researched right now: the answer streamed so far, up to five live cells and
// a line telling what the research is doing.
struct ORVEX_APP_EXPORT ChecklistLiveItem {
    qint64 ordinal = 0;
    QString text;
    QList<ChecklistCell> cells;
    QString activity;

    ChecklistLiveItem copyWith(QString newActivity,
        std::optional<QList<ChecklistCell>> newCells = {},
        std::optional<QString> newText = {}) const;
    bool operator==(const ChecklistLiveItem &) const = default;
};

// The live item after a tool use: a placeholder or streamed cell put in the place of the cell of
// the same address or tool, else added while there are fewer than five; none when the tool use
// changes nothing.
ORVEX_APP_EXPORT std::optional<ChecklistLiveItem> checklistLiveItemAfterToolUse(
    const ChecklistLiveItem &live, const AskToolUse &toolUse);

// Drives one checklist run: loads it, shows it or one of its earlier runs, researches its items
// one streamed turn at a time, and performs the user's changes to it.
class ORVEX_APP_EXPORT ChecklistRunController : public QObject {
    Q_OBJECT
public:
    static constexpr int kLiveCellLimit = 5;
    // Streamed answers one item may take in one loop, and the waits before each repeat.
    static constexpr int kMaxAnswersPerItem = 3;
    static constexpr Millis kPollWait {3000};

    ChecklistRunController(OrvexApi &api, Clock &clock, const QString &runId,
        std::optional<ChecklistRunView> initialRun, bool active, QObject *parent = nullptr);
    ~ChecklistRunController() override;

    OrvexApi &api() const { return _api; }
    const QString &runId() const { return _state.runId; }
    const std::optional<ChecklistRunView> &view() const { return _state.view; }
    const std::optional<ChecklistRunView> &currentRun() const { return _state.currentRun; }
    const QList<ChecklistRunSummary> &history() const { return _state.history; }
    const QString &historyRunId() const { return _state.historyRunId; }
    const QString &error() const { return _state.error; }
    bool unavailable() const { return _state.unavailable; }
    bool loading() const { return _state.loading; }
    bool busy() const { return _state.busy; }
    bool running() const { return _state.running; }
    bool hasStarted() const { return _state.hasStarted; }
    bool active() const { return _state.active; }
    bool deleted() const { return _state.deleted; }
    const std::optional<ChecklistLiveItem> &liveItem() const { return _state.liveItem; }
    bool isHistory() const { return !_state.historyRunId.isEmpty(); }
    bool canRun() const;
    // Earlier runs other than the current one, in order.
    QList<ChecklistRunSummary> selectableHistory() const;
    // Busy or running: the pane disables its actions.
    bool working() const { return _state.busy || _state.running; }
    // The loop is waiting on the clock (the server is finishing an item, or before a repeat).
    bool waiting() const { return _wait.has_value(); }

    // Loads the run (a non-blank id replaces the selected one); none when it could not.
    QCoro::Task<std::optional<ChecklistRunView>> load(QString runId = {});
    // Shows an earlier run; the empty id or the current run's id shows the current run.
    QCoro::Task<> selectRun(QString runId);
    // Runs the research loop; completes when it ends.
    QCoro::Task<> start();
    void pause();
    QCoro::Task<std::optional<ChecklistRunView>> retry(qint64 ordinal);
    QCoro::Task<std::optional<ChecklistRunView>> verify(qint64 ordinal);
    QCoro::Task<std::optional<ChecklistRunView>> overrideVerdict(qint64 ordinal, QString verdict);
    QCoro::Task<std::optional<ChecklistRunView>> rerun();
    QCoro::Task<bool> deleteRun();
    void setActive(bool active);
    void dispose();
    bool isDisposed() const { return _disposed; }

Q_SIGNALS:
    void changed();

private:
    struct State {
        QString runId;
        std::optional<ChecklistRunView> view;
        std::optional<ChecklistRunView> currentRun;
        QList<ChecklistRunSummary> history;
        QString historyRunId;
        QString error;
        bool unavailable = false;
        bool loading = false;
        bool busy = false;
        bool running = false;
        bool hasStarted = false;
        bool active = false;
        bool deleted = false;
        std::optional<ChecklistLiveItem> liveItem;
        bool operator==(const State &) const = default;
    };
    enum class Mutation { plain, retry, rerun };
    using Action = std::function<QCoro::Task<ChecklistRunView>(OrvexApi &, QString runId)>;

    void notifyIfChanged();
    void accept(const ChecklistRunView &run, bool asCurrent, bool notify = true);
    void markUnavailable();
    void takeFailure(std::exception_ptr failure, bool inLoop = false);
    void cancelActiveRun();
    bool isRunActive(int token) const;
    QCoro::Task<std::optional<ChecklistRunView>> mutate(Action action, Mutation kind);
    QCoro::Task<> runLoop(int token);
    QCoro::Task<ChecklistRunView> refreshRun(int token, QString runId);
    QCoro::Task<bool> waitFor(int token, Millis delay);
    QCoro::Task<> streamTurn(int token, QString runId, QString turnId, QString question);
    void handleEvent(const AskEvent &event, bool &terminalSeen, bool &serverErrorSeen);

    OrvexApi &_api;
    Clock &_clock;
    std::unique_ptr<ChecklistAskTransport> _transport;
    State _state;
    State _lastNotified;
    bool _disposed = false;
    int _loadGeneration = 0;
    int _selectionGeneration = 0;
    int _runGeneration = 0;
    std::optional<AskCall> _activeCall;
    // The end of the streaming turn, released by a cancel as well.
    std::optional<SharedResult<>> _turnEnded;
    std::unique_ptr<ClockTimer> _waitTimer;
    std::optional<SharedResult<bool>> _wait;
    int _waitSerial = 0;
};

} // namespace orvex
