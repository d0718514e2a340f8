#pragma once

#include "app/app_export.h"
#include "app/markets/gurus/guru_cards.h"

#include <QWidget>

class QStackedWidget;
class QLineEdit;

namespace orvex {

class GuruCardGrid;
class GurusController;
class OrvexApi;
class PageHost;
class StyledText;
struct PageContext;

// The page of the curated managers: header with refresh, hero figures, the managers' cards
// with filter and sort, the consensus holdings, and one manager's portfolio.
class ORVEX_APP_EXPORT GurusScreen : public QWidget {
    Q_OBJECT
public:
    GurusScreen(OrvexApi &api, OpenGuruStock onSelectStock, QWidget *parent = nullptr);

    GurusController &controller() const { return *_controller; }
    GuruCardGrid *grid() const { return _grid; }
    QLineEdit *filterField() const;

private:
    void refresh();
    void refreshGrid();
    QWidget *buildList();
    QWidget *buildConsensus() const;

    GurusController *_controller;
    OpenGuruStock _onSelectStock;
    QStackedWidget *_stack;
    QWidget *_spinner;
    QWidget *_failure = nullptr;
    QWidget *_list;
    QWidget *_detail = nullptr;
    StyledText *_countBadge;
    QWidget *_heroes;
    class KitButton *_managersTab;
    class KitButton *_consensusTab;
    QWidget *_toolbar;
    GuruCardGrid *_grid;
    StyledText *_noMatch;
    QList<class KitChip *> _sortChips;
    class SearchField *_filter;
    QWidget *_consensusSlot;
};

ORVEX_APP_EXPORT PageHost *makeGurusPage(const PageContext &context);

} // namespace orvex
