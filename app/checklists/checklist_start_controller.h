/*
 * Declares the state holder behind the start sheet, which a view reads through plain accessors and
 * alters through a few slots-like methods. Those methods check the busy flags, update members and
 * emit changed(), after which the view reads the accessors again. Private coroutines do the
 * network work and report back through the same members and signals.
 */
#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_questions.h"
#include "app/checklists/checklist_runs.h"

#include <QObject>

#include <optional>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The start sheet's state: the ticker, the source picked from templates and lists, the runs
// that already exist for the ticker, and the start request.
class ORVEX_APP_EXPORT ChecklistStartController : public QObject {
    Q_OBJECT
public:
    // Without both initial templates and lists the catalogue is read (taking any given part).
    ChecklistStartController(OrvexApi &api, const QString &symbol,
        std::optional<QList<ChecklistTemplate>> initialTemplates,
        std::optional<QList<ChecklistList>> initialLists, QObject *parent = nullptr);

    OrvexApi &api() const { return _api; }
    const QString &ticker() const { return _ticker; }
    bool tickerLocked() const { return _tickerLocked; }
    const QList<ChecklistTemplate> &templates() const { return _templates; }
    const QList<ChecklistList> &lists() const { return _lists; }
    const QList<ChecklistRunSummary> &existingRuns() const { return _existingRuns; }
    // The symbol last looked up, set before its runs arrive and empty when the typed text is no
    // usable symbol.
    const QString &runsSymbol() const { return _runsSymbol; }
    // The raw stored value, "template:" or "list:" followed by an id; it may name an entry no
    // longer held.
    const QString &choice() const { return _choice; }
    // The choice when it names a template or list held, else empty.
    QString shownChoice() const;
    bool catalogLoading() const { return _catalogLoading; }
    bool runsLoading() const { return _runsLoading; }
    bool starting() const { return _starting; }
    const QString &catalogError() const { return _catalogError; }
    const QString &error() const { return _error; }
    bool editing() const { return _editing; }
    const std::optional<QString> &editingListId() const { return _editingListId; }

    // Ignored while the ticker is locked or a start is pending.
    void setTicker(const QString &text);
    void pick(const QString &value);
    void start();
    void openExistingRun(const QString &runId);
    void openEditor(const std::optional<QString> &listId);
    void listSaved(const ChecklistList &list);
    void listDeleted(const QString &listId);
    void editorClosed();

Q_SIGNALS:
    // Carries no detail, so a listener has to read again whatever it shows.
    void changed();
    // created is false when the answer looks like a run that was already there.
    void started(const ChecklistRunView &run, bool created);
    void openRunRequested(const QString &runId);
    void listsChanged(const QList<ChecklistList> &lists);

private:
    // The coroutines take their arguments by value, because a reference could dangle once they
    // suspend.
    QCoro::Task<> loadCatalog(std::optional<QList<ChecklistTemplate>> templates,
        std::optional<QList<ChecklistList>> lists);
    QCoro::Task<> fetchRuns(QString symbol, int generation);
    QCoro::Task<> createRun(QString symbol, QString choice, bool activeRunShown);
    void fetchRunsFor(const QString &symbol);
    void dropRuns();
    void ensureDefaultChoice();
    bool isValidChoice(const QString &choice) const;

    // Held by reference, so the API object must outlive the controller.
    OrvexApi &_api;
    QString _ticker;
    bool _tickerLocked = false;
    QList<ChecklistTemplate> _templates;
    QList<ChecklistList> _lists;
    QList<ChecklistRunSummary> _existingRuns;
    QString _runsSymbol;
    QString _choice;
    bool _catalogLoading = false;
    bool _runsLoading = false;
    bool _starting = false;
    QString _catalogError;
    QString _error;
    bool _editing = false;
    std::optional<QString> _editingListId;
    // Raised by each lookup and each drop; a reply counts only if its own number still matches.
    int _fetchGeneration = 0;
};

} // namespace orvex
