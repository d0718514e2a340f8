#pragma once

#include "app/alerts/alert_tile.h"
#include "app/app_export.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class AlertsController;
class AlertsInboxList;
class KitButton;
class PageNavigator;
struct PageContext;
class StyledText;

// The Alerts page: the inbox grouped by day with its unread number and "Mark all read", older
// alerts loaded by scrolling, and the not-set-up, failure, loading and empty states.
class ORVEX_APP_EXPORT AlertsScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    AlertsScreen(AlertsController &controller, PageNavigator &navigator, AlertOpen open,
        QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    // Each arrival loads the inbox: visibly the first time, quietly afterwards.
    void setActive(bool active) override;

    AlertsInboxList *list() const { return _list; }

private:
    void refresh();
    void refreshError();
    void markAllRead();
    QCoro::Task<> runMarkAllRead();
    void loadMoreAfterFrame();

    QPointer<AlertsController> _controller;
    PageNavigator &_navigator;
    bool _active = false;
    QStackedLayout *_states;
    QWidget *_errorSlot;
    QWidget *_error = nullptr;
    QString _errorShown;
    QWidget *_loadingView;
    QWidget *_emptyView;
    QWidget *_listView;
    StyledText *_unread;
    KitButton *_markAll;
    AlertsInboxList *_list;
};

ORVEX_APP_EXPORT PageHost *makeAlertsPage(const PageContext &context);

} // namespace orvex
