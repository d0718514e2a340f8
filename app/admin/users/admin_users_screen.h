#pragma once

#include "app/admin/users/admin_users_controller.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class AdminDataTable;
class Clock;
class StyledText;

// The Users section: the searchable, paged table of accounts, or one account's detail in its
// place.
class ORVEX_APP_EXPORT AdminUsersScreen : public QWidget {
    Q_OBJECT
public:
    AdminUsersScreen(OrvexApi &api, Clock &clock, QWidget *parent = nullptr);

    AdminUsersController &controller() const { return *_controller; }
    AdminDataTable *table() const { return _table; }

private:
    void refresh();
    QWidget *buildList(Clock &clock);
    QWidget *flagsCell(const AdminUserRow &row) const;

    OrvexApi &_api;
    AdminUsersController *_controller;
    QStackedLayout *_stack;
    StyledText *_title;
    AdminDataTable *_table;
    QPointer<QWidget> _detail;
};

} // namespace orvex
