#pragma once

#include "app/alerts/alert_tile.h"
#include "app/app_export.h"
#include "app/ui/keyed_children.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class AlertsController;

// The first `limit` loaded alerts as compact rows between hairlines, kept by id. A tap opens the
// alert, then runs `opened`.
class ORVEX_APP_EXPORT CompactAlertRows : public QWidget {
    Q_OBJECT
public:
    CompactAlertRows(AlertsController &controller, int limit, AlertOpen open,
        std::function<void()> opened = {}, QWidget *parent = nullptr);

    void refresh();

private:
    QPointer<AlertsController> _controller;
    int _limit;
    AlertOpen _open;
    std::function<void()> _opened;
    QVBoxLayout *_rows;
    QList<qint64> _ids;
    KeyedChildren<AlertTile> _tiles;
};

} // namespace orvex
