#pragma once

#include "app/admin/ops/admin_ops_frame.h"
#include "app/admin/tickers/admin_top_tickers_controller.h"
#include "app/app_export.h"

class QBoxLayout;
class QVBoxLayout;
class QLineEdit;

namespace orvex {

class AdminDataTable;

// The two lists sit side by side from this width of the page body on, else one above the other.
constexpr int kAdminTickersSideBySideWidth = 980;

// Top tickers: the window and rows inputs and the viewed and favourited lists.
class ORVEX_APP_EXPORT AdminTopTickersScreen : public AdminOpsPage {
    Q_OBJECT
public:
    explicit AdminTopTickersScreen(OrvexApi &api, QWidget *parent = nullptr);

    AdminTopTickersController &controller() const { return *_controller; }
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void apply();
    QWidget *numberInput(const QString &label, const QString &key, qint64 value, QLineEdit **field);

    AdminTopTickersController *_controller;
    AdminRefreshButton *_refresh;
    QLineEdit *_window = nullptr;
    QLineEdit *_limit = nullptr;
    QAbstractButton *_apply;
    QWidget *_lists;
    QBoxLayout *_listsLayout;
    QVBoxLayout *_column;
    QWidget *_viewedPanel;
    AdminDataTable *_viewed;
    AdminDataTable *_favorited;
    QPointer<QWidget> _state;
};

} // namespace orvex
