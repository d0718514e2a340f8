#include "app/alerts/compact_alert_rows.h"

#include "app/alerts/alerts_controller.h"

#include <QVBoxLayout>

namespace orvex {

CompactAlertRows::CompactAlertRows(AlertsController &controller, int limit, AlertOpen open,
    std::function<void()> opened, QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _limit(limit),
      _open(std::move(open)),
      _opened(std::move(opened))
{
    _rows = new QVBoxLayout(this);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    refresh();
}

void CompactAlertRows::refresh()
{
    if (!_controller)
        return;
    const QDateTime now = _controller->clock().now();
    const QList<InboxAlert> shown
        = _controller->items().first(std::min<qsizetype>(_limit, _controller->items().size()));
    QList<qint64> ids;
    QList<AlertTile *> tiles;
    for (const InboxAlert &alert : shown) {
        AlertTile *tile = _tiles.take("alert-row-" + QString::number(alert.id), [&] {
            return new AlertTile(alert, true, now, [this, id = alert.id] {
                if (!_controller)
                    return;
                for (const InboxAlert &item : _controller->items()) {
                    if (item.id != id)
                        continue;
                    openAlert(*_controller, item, _open);
                    if (_opened)
                        _opened();
                    return;
                }
            });
        });
        tile->setAlert(alert, now);
        tile->setDivided(!ids.isEmpty());
        ids.append(alert.id);
        tiles.append(tile);
    }
    if (ids != _ids) {
        while (QLayoutItem *item = _rows->takeAt(0))
            delete item;
        for (AlertTile *tile : std::as_const(tiles))
            _rows->addWidget(tile);
        _ids = ids;
    }
    _tiles.finish();
}

} // namespace orvex

#include "moc_compact_alert_rows.cpp"
