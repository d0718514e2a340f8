#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_plan.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvex {

class Clock;
class OrvexWallPanelView;

struct ORVEX_APP_EXPORT OrvexWallActions {
    std::function<void(const QString &symbol)> openStock;
    std::function<void(const QString &address)> openUrl;
    std::function<void(const QString &date, const QString &signature)> showMore;
};

// The wall's body: the panels flowed into as many columns as its width allows, each column
// scrolling on its own. A new set of panels updates what is on screen card by card: only the
// cards that changed are made anew, and the stacks keep their place.
class ORVEX_APP_EXPORT OrvexWallGrid : public QWidget {
    Q_OBJECT
public:
    OrvexWallGrid(Clock &clock, OrvexWallActions actions, QWidget *parent = nullptr);

    void apply(const QList<OrvexWallPanel> &panels);
    int columnCount() const { return _columnCount; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void distribute();

    Clock &_clock;
    OrvexWallActions _actions;
    QList<QScrollArea *> _columns;
    QList<OrvexWallPanelView *> _panels;
    int _columnCount = 0;
};

} // namespace orvex
