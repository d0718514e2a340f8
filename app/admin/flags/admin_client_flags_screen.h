/*
 * Holds the flags table, the new-flag form and one flag's detail in a single widget that shares
 * one controller across them. The form and the detail sit behind QPointer, so a destroyed one
 * reads as null, while the table, title and list are plain pointers.
 */
#pragma once

#include "app/admin/flags/admin_flags_controller.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class AdminDataTable;
class AdminFlagDetailScreen;
class Clock;
class StyledText;

// The Client flags section: the table of flags, the new-flag form, or one flag's detail.
class ORVEX_APP_EXPORT AdminClientFlagsScreen : public QWidget {
    Q_OBJECT
public:
    AdminClientFlagsScreen(OrvexApi &api, Clock &clock, QWidget *parent = nullptr);

    AdminFlagsController &controller() const { return *_controller; }

private:
    void refresh();
    QWidget *buildList();
    QWidget *buildCreateForm();
    void showOnly(QWidget *view);

    Clock &_clock;
    AdminFlagsController *_controller;
    QStackedLayout *_stack;
    QWidget *_list;
    StyledText *_title;
    AdminDataTable *_table;
    QPointer<QWidget> _form;
    QPointer<AdminFlagDetailScreen> _detail;
};

} // namespace orvex
