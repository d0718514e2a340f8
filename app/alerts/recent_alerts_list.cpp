/*
 * Shows up to a given number of alerts as compact rows, or a short text when there are none,
 * following the controller's changed signal.
 */
#include "app/alerts/recent_alerts_list.h"

#include "app/alerts/alerts_controller.h"
#include "app/alerts/compact_alert_rows.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

RecentAlertsList::RecentAlertsList(
    AlertsController &controller, int limit, AlertOpen open, QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _rows(new CompactAlertRows(controller, limit, std::move(open)))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("dashboard-rail-alerts-empty"));
    auto *padding = new QVBoxLayout(_empty);
    padding->setContentsMargins(12, 12, 12, 12);
    padding->addWidget(new StyledText(QStringLiteral("No recent alerts."), {13}, &muted));
    // Both widgets are created without a parent; adding them to the column makes this widget their
    // owner.
    column->addWidget(_empty);
    column->addWidget(_rows);
    connect(&controller, &AlertsController::changed, this, &RecentAlertsList::refresh);
    refresh();
    // After the first frame, when the inbox has not been loaded yet.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, not at construction, so a page that was loaded in between
        // is not asked for again.
        if (_controller && !_controller->pageLoaded())
            spawn(_controller, _controller->loadFirstPage(), [](std::exception_ptr) {});
    });
}

// A controller that is gone, an inbox not loaded yet and a failed first load with no items all
// count as empty; there is no separate loading or error view.
void RecentAlertsList::refresh()
{
    const bool empty = !_controller || _controller->items().isEmpty();
    _empty->setVisible(empty);
    _rows->setVisible(!empty);
    _rows->refresh();
}

} // namespace orvex

#include "moc_recent_alerts_list.cpp"
