#pragma once

#include "app/app_export.h"
#include "app/research/history/orvex_research_generation_availability.h"
#include "app/research/history/orvex_research_history_row.h"
#include "app/ui/keyed_children.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class KitIconButton;
class OrvexResearchHistoryController;
class StyledText;

// "Your research": the saved runs of the account as selectable rows, with a ticker filter,
// paging to older runs, a pick of two runs to compare and the way to start new research. A
// view over the history controller; it keeps only the ticker field's text. Rows are kept by run
// id, so a refresh moves and updates them in place.
class ORVEX_APP_EXPORT OrvexResearchHistoryPane : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onNewResearch;
        std::function<void(const QString &first, const QString &second)> onCompare;
        // Given in the narrow layout only.
        std::function<void(const QString &runId)> onRunSelected;
    };

    OrvexResearchHistoryPane(OrvexResearchHistoryController &controller,
        OrvexResearchGenerationAvailability availability, Callbacks callbacks,
        QWidget *parent = nullptr);

    void setAvailability(OrvexResearchGenerationAvailability availability);
    // Brings every part in line with the controller.
    void refresh();

    OrvexResearchHistoryRow *row(const QString &runId) const;

private:
    QWidget *buildHeader();
    QWidget *buildFilterRow();
    QWidget *buildCompareBar();
    QWidget *buildList();
    void refreshRows();
    void refreshBody();
    void refreshTail();
    void showEmptyState();
    void submitFilters();
    void clearFilters();
    void controllerChanged();

    QPointer<OrvexResearchHistoryController> _controller;
    OrvexResearchGenerationAvailability _availability;
    Callbacks _callbacks;

    KitIconButton *_refresh;
    KitButton *_newResearch;
    OrvexResearchCautionBox *_banner;
    QLineEdit *_symbolField;
    KitButton *_clearFilters;
    QVBoxLayout *_noticeSlot;
    QPointer<QWidget> _notice;
    std::optional<QString> _noticeText;
    QWidget *_compareBar;
    StyledText *_compareText;
    KitButton *_compareLaunch;
    QVBoxLayout *_body;
    QWidget *_loading;
    QPointer<QWidget> _state; // the error or empty state shown in the body
    QString _stateShown;
    QScrollArea *_list;
    QVBoxLayout *_rows;
    KeyedChildren<OrvexResearchHistoryRow> _rowsById;
    QVBoxLayout *_tail;
    QPointer<QWidget> _loadMoreError;
    std::optional<QString> _loadMoreErrorShown;
    KitButton *_loadMore;
};

} // namespace orvex
