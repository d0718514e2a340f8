#pragma once

#include "app/app_export.h"
#include "app/checklists/checklist_runs.h"
#include "app/checklists/page/checklist_run_pane.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace orvex {

class ChecklistsController;

// The checklists page: recent runs and the user's lists on the left, the selected run on the
// right. It tells its controller whether it is active (shown, with the application in front), so
// a run's research stops while the page is hidden.
class ORVEX_APP_EXPORT ChecklistsScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    explicit ChecklistsScreen(const PageContext &context, QWidget *parent = nullptr);
    ~ChecklistsScreen() override;

    ChecklistsController *controller() const { return _controller; }
    ChecklistRunPane *runPane() const { return _runPane; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;
    // The application came to the front or left it.
    void setAppResumed(bool resumed);
    // "Refresh checklists": a failure the user asked for shows as a short message.
    void refreshPressed();

private:
    struct Master {
        QList<ChecklistRunSummary> runs;
        QList<ChecklistList> lists;
        QString selectedRunId;
        bool loading = false;
        bool operator==(const Master &) const = default;
    };
    enum class Shown { none, unavailable, failure, loading, panes };

    void refresh();
    void pushActive();
    void showOnly(Shown shown);
    void rebuildMaster(const Master &master);
    void refreshDetail();
    QWidget *runTile(const ChecklistRunSummary &run, bool selected);
    QWidget *listTile(const ChecklistList &list);
    void openStock(const QString &symbol);
    void presentStartRequest();
    // A list already loaded or one to read by id; a new list without either.
    void openListEditor(const std::optional<ChecklistList> &list, const QString &listId = {});

    PageContext _context;
    ChecklistsController *_controller;
    bool _active = false;
    bool _appResumed = true;
    bool _refreshPressed = false;
    Shown _shown = Shown::none;
    std::optional<Master> _master;
    QVBoxLayout *_root;
    QPointer<QWidget> _state;
    QWidget *_panes;
    QVBoxLayout *_masterList;
    QWidget *_refreshButton;
    QVBoxLayout *_detail;
    QPointer<QWidget> _detailWidget;
    QPointer<ChecklistRunPane> _runPane;
    int _presentedStartSerial = 0;
};

ORVEX_APP_EXPORT PageHost *makeChecklistsPage(const PageContext &context);

} // namespace orvex
