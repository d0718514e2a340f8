#pragma once

#include "app/app_export.h"
#include "app/stock/financials/financial_statements_controller.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace orvex {

class OrvexApi;
class SectionCard;
class StatementsTable;
struct StockCardContext;

// "Full Financial Statements": the statement tabs, period type, scale, zoom and column steps above
// one wide table of the company's reported periods, latest first. Loads its own answers.
class ORVEX_APP_EXPORT FinancialStatementsCard : public QWidget {
    Q_OBJECT
public:
    FinancialStatementsCard(const StockCardContext &context, const QString &symbol,
        PeriodType periodType = PeriodType::annual, QWidget *parent = nullptr);

    FinancialStatementsController &controller() const { return *_statements; }
    StatementsTable *table() const { return _table; }
    // Another company: its answers load while tab, period type, scale and zoom stay.
    void setSymbol(const QString &symbol);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void fitTableScroller();
    void updateScrollButtons();
    QWidget *buildControls();
    QWidget *buildTableBlock();

    FinancialStatementsController *_statements;
    SectionCard *_card;
    QWidget *_controlsHost;
    QWidget *_controls = nullptr;
    QWidget *_blockHost;
    QWidget *_block = nullptr;
    QScrollArea *_tableScroller;
    StatementsTable *_table;
    QAbstractButton *_refresh;
    QPointer<QAbstractButton> _scrollLeftButton;
    QPointer<QAbstractButton> _scrollRightButton;
};

} // namespace orvex
