#pragma once

#include "app/alerts/inbox_models.h"
#include "app/app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class AlertsController;

// Follows an alert's in-app link, with its web address as the outside fallback.
using AlertOpen = std::function<QCoro::Task<bool>(QString link, std::optional<QString> webUrl)>;

// The icon of an alert kind, as a Material Icons code point.
ORVEX_APP_EXPORT char32_t alertKindIcon(const QString &kind);

// Marks the alert read without waiting and follows its link when it has one.
ORVEX_APP_EXPORT void openAlert(
    AlertsController &controller, const InboxAlert &alert, const AlertOpen &open);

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
    int _limit;
    AlertOpen _open;
    QVBoxLayout *_rows;
};

} // namespace orvex
