#pragma once

#include "app/alerts/alert_tile.h"
#include "app/app_export.h"
#include "app/ui/keyed_children.h"

#include <QScrollArea>

#include <array>

class QVBoxLayout;

namespace orvex {

class AlertsController;
class KitButton;
class StyledText;

// The inbox grouped by day in cards, with the footer that loads older alerts. Rows are kept by
// alert id and updated in place, so a refresh keeps scroll position and hover.
class ORVEX_APP_EXPORT AlertsInboxList : public QScrollArea {
    Q_OBJECT
public:
    // Space left below the view under which older alerts are asked for.
    static constexpr int kLoadMoreMargin = 300;

    AlertsInboxList(AlertsController &controller, AlertOpen open, QWidget *parent = nullptr);

    void refresh();

Q_SIGNALS:
    // The user scrolled to within kLoadMoreMargin of the end.
    void nearEnd();

private:
    struct GroupSlot {
        QWidget *label;
        QWidget *card;
        QVBoxLayout *rows;
        QList<qint64> ids;
    };

    GroupSlot makeGroup(const QString &label, QVBoxLayout *column);
    void refreshFooter();

    AlertsController &_controller;
    AlertOpen _open;
    std::array<GroupSlot, 3> _groups;
    KeyedChildren<AlertTile> _tiles;
    QWidget *_footer;
    QWidget *_loadingMore;
    StyledText *_moreError;
    KitButton *_loadMore;
};

} // namespace orvex
