#pragma once

#include "app/alerts/alert_tile.h"
#include "app/app_export.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

class QStackedLayout;

namespace orvex {

class AlertsController;
class CompactAlertRows;
class KitButton;
class StyledText;

// The five newest alerts under the bell, with "Mark all read" and "See all".
class ORVEX_APP_EXPORT AlertsPopover : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kNewest = 5;

    AlertsPopover(AlertsController &controller, AlertOpen open, std::function<void()> onSeeAll,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<AlertsController> _controller;
    KitButton *_markAll;
    QStackedLayout *_content;
    QWidget *_loading;
    StyledText *_empty;
    QWidget *_emptyBox;
    CompactAlertRows *_rows;
};

// The toolbar's bell: the unread dot and count in its tooltip; a click opens or closes the
// popover, which refreshes the inbox as it opens.
class ORVEX_APP_EXPORT AlertsBell : public QAbstractButton {
    Q_OBJECT
public:
    AlertsBell(AlertsController &controller, AlertOpen open, std::function<void()> onSeeAll,
        QWidget *parent = nullptr);
    ~AlertsBell() override;

    QSize sizeHint() const override { return {36, 36}; }
    // The open popover; none while closed.
    AlertsPopover *popover() const { return _popover; }
    void togglePopover();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    qint64 shownCount() const;

    QPointer<AlertsController> _controller;
    AlertOpen _open;
    std::function<void()> _onSeeAll;
    QPointer<AlertsPopover> _popover;
    QWidget *_dot;
};

} // namespace orvex
