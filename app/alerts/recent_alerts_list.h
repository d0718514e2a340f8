#pragma once

#include "app/alerts/alert_tile.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class AlertsController;
class CompactAlertRows;

// The newest alerts of the inbox as compact rows, each opening its alert; loads the first page
// when none is loaded yet.
class ORVEX_APP_EXPORT RecentAlertsList : public QWidget {
    Q_OBJECT
public:
    RecentAlertsList(
        AlertsController &controller, int limit, AlertOpen open, QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<AlertsController> _controller;
    CompactAlertRows *_rows;
    QWidget *_empty;
};

} // namespace orvex
