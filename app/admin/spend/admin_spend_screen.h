#pragma once

#include "app/admin/ops/admin_ops_frame.h"
#include "app/admin/spend/admin_spend_controller.h"
#include "app/app_export.h"

class QStackedLayout;

namespace orvex {

class AdminDataTable;
class KitIconButton;

// LLM spend: users by tokens with a pager, and one user's breakdown in place of the list.
class ORVEX_APP_EXPORT AdminLlmSpendScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminLlmSpendScreen(OrvexApi &api, QWidget *parent = nullptr);

    AdminSpendController &controller() const { return *_controller; }

private:
    QWidget *buildList();
    QWidget *buildDetail();
    void refresh();

    AdminSpendController *_controller;
    QStackedLayout *_stack;
    AdminOpsPage *_list;
    AdminOpsPage *_detail;
    AdminRefreshButton *_refresh;
    AdminDataTable *_users;
    AdminDataTable *_breakdown;
    QWidget *_pager;
    StyledText *_range;
    KitIconButton *_previous;
    KitIconButton *_next;
};

} // namespace orvex
