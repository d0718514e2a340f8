#pragma once

#include "app/dashboard/dashboard_card_scope.h"
#include "app/models/dashboard.h"

#include <QWidget>

#include <functional>

namespace orvex {

class AlertsController;

// A feed card in the page's frame: the kind's content with a dismiss button at the top right;
// a click anywhere else opens the card's link when it has one.
class DashboardCardFrame : public QWidget {
    Q_OBJECT
public:
    DashboardCardFrame(QWidget *content, const DashboardCard &card, const DashboardOpen &open,
        std::function<void()> onDismiss, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> _onClick;
    bool _hovered = false;
    bool _pressed = false;
};

// The invitation to follow a first company, for a user without favourites.
QWidget *makeDashboardOnboarding(const std::function<void()> &onSearch);

// The right rail: recent alerts (when there is a controller) and the upcoming events.
QWidget *makeDashboardRail(
    AlertsController *alerts, const QList<DashboardCard> &upcoming, const DashboardOpen &open);

} // namespace orvex
