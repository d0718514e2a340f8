/*
 * Declares the state holder that a checklists page reads from and acts on. Readers use the const
 * getters and read them again on changed(), since that signal does not say what moved. Some
 * actions start coroutines that finish later and then signal again. It borrows the API and the
 * clock, which must outlive it, and owns the selected run's controller.
 */
#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_questions.h"
#include "app/checklists/checklist_runs.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class ChecklistRunController;
class OrvexApi;

// The checklists page's long-lived state: templates, the user's lists, recent runs, a pending
// request for the start sheet, and the selected run with its controller.
class ORVEX_APP_EXPORT ChecklistsController : public QObject {
    Q_OBJECT
public:
    ChecklistsController(OrvexApi &api, Clock &clock, QObject *parent = nullptr);
    ~ChecklistsController() override;

    OrvexApi &api() const { return _api; }
    const QList<ChecklistTemplate> &templates() const { return _templates; }
    const QList<ChecklistList> &lists() const { return _lists; }
    const QList<ChecklistRunSummary> &runs() const { return _runs; }
    bool loaded() const { return _loaded; }
    bool loading() const { return _loading; }
    bool unavailable() const { return _unavailable; }
    const QString &error() const { return _error; }
    bool active() const { return _active; }
    const QString &selectedRunId() const { return _selectedRunId; }
    // Null when no run is selected. A new selection deletes the old controller, so hold it in a
    // QPointer if it is kept beyond the call.
    ChecklistRunController *selectedRun() const { return _selectedRun; }
    bool startRequested() const { return _startRequested; }
    const std::optional<QString> &startSymbol() const { return _startSymbol; }
    int startRequestSerial() const { return _startRequestSerial; }

    // Loads templates, lists and runs together; a quiet load after a good one fails silently.
    void load(bool quiet = false);
    void refresh(std::optional<bool> quiet = std::nullopt);
    void setActive(bool active);
    void openStart(const std::optional<QString> &symbol = std::nullopt);
    void closeStart();
    void openRun(const QString &runId);
    // A blank id clears the selection and gives none; an initial run is returned as it is, without
    // a load.
    QCoro::Task<std::optional<ChecklistRunView>> selectRun(
        QString runId, std::optional<ChecklistRunView> initialRun = std::nullopt);
    void clearSelectedRun();
    QCoro::Task<std::optional<ChecklistRunView>> handleRunStarted(ChecklistRunView run);
    void handleRunDeleted(const QString &runId);
    void setLists(const QList<ChecklistList> &lists);
    void handleListSaved(const ChecklistList &list);
    void handleListDeleted(const QString &listId);
    void dispose();

Q_SIGNALS:
    void changed();
    // A load ended: the failure's text, or none after success or the unavailable answer.
    void loadFinished(const std::optional<QString> &failure);

private:
    QCoro::Task<> loadAll(int token, bool quiet);
    void notifySafely();
    void onSelectedRunChanged();
    void upsertRunSummary(const ChecklistRunView &run);
    void disposeSelectedRun(bool immediate = false);

    OrvexApi &_api;
    Clock &_clock;
    QList<ChecklistTemplate> _templates;
    QList<ChecklistList> _lists;
    QList<ChecklistRunSummary> _runs;
    // Set by a complete load or by an unavailable answer; a plain failure leaves it as it was.
    bool _loaded = false;
    bool _loading = false;
    bool _unavailable = false;
    QString _error;
    bool _active = false;
    QString _selectedRunId;
    // A child of this object, disconnected and disposed before it is deleted.
    QPointer<ChecklistRunController> _selectedRun;
    bool _startRequested = false;
    // Upper case and without the leading $; none while a start is requested means that no symbol
    // was given.
    std::optional<QString> _startSymbol;
    int _startRequestSerial = 0;
    // Goes from false to true once and is not reset.
    bool _disposed = false;
    // A load applies its answers only while its token still equals this number.
    int _loadGeneration = 0;
};

} // namespace orvex
