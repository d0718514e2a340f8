#include "app/alerts/alerts_bell.h"

#include "app/alerts/alert_groups.h"
#include "app/alerts/alerts_controller.h"
#include "app/alerts/compact_alert_rows.h"
#include "app/ui/box_painting.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kBellIcon = 0xF0027;
constexpr char32_t kRingingBellIcon = 0xF002A;
constexpr int kIconSize = 16;
constexpr QPoint kPopoverOffset {-340, 6};

// The accent dot with its paper rim.
class BellDot : public QWidget {
public:
    BellDot()
    {
        setFixedSize(9, 9);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(paper(), 1.5));
        painter.setBrush(accent());
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// Padding of 16 by 12 around a centred child.
QWidget *padded(QWidget *child)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

AlertsPopover::AlertsPopover(
    AlertsController &controller, AlertOpen open, std::function<void()> onSeeAll, QWidget *parent)
    : QFrame(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("alerts-popover"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *title = new QHBoxLayout;
    title->setContentsMargins(16, 6, 8, 2);
    title->addWidget(new StyledText(QStringLiteral("Alerts"), {14, 600}, &ink), 1);
    _markAll = new KitButton(KitButton::Kind::text, QStringLiteral("Mark all read"));
    _markAll->setObjectName(QStringLiteral("alerts-popover-mark-all"));
    title->addWidget(_markAll);
    column->addLayout(title);
    column->addWidget(new Hairline);

    auto *contentBox = new QWidget;
    _content = new QStackedLayout(contentBox);
    _loading = padded(new ProgressRing(18, 2, &accent));
    _loading->setObjectName(QStringLiteral("alerts-popover-loading"));
    _content->addWidget(_loading);
    _empty = new StyledText({}, {13}, &muted);
    _empty->setObjectName(QStringLiteral("alerts-popover-empty"));
    _empty->setAlignment(Qt::AlignCenter);
    _emptyBox = padded(_empty);
    _content->addWidget(_emptyBox);
    _rows = new CompactAlertRows(controller, kNewest, std::move(open), [this] { close(); });
    _content->addWidget(_rows);
    column->addWidget(contentBox);

    column->addWidget(new Hairline);
    auto *seeAll = new KitButton(KitButton::Kind::text, QStringLiteral("See all"));
    seeAll->setObjectName(QStringLiteral("alerts-popover-see-all"));
    column->addWidget(seeAll);

    connect(_markAll, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller, _controller->markAllRead(), [](std::exception_ptr) {});
    });
    connect(seeAll, &QAbstractButton::clicked, this, [this, onSeeAll = std::move(onSeeAll)] {
        close();
        if (onSeeAll)
            onSeeAll();
    });
    connect(&controller, &AlertsController::changed, this, &AlertsPopover::refresh);
    refresh();
}

void AlertsPopover::refresh()
{
    if (!_controller)
        return;
    _markAll->setVisible(bellUnreadCount(*_controller) > 0);
    _rows->refresh();
    if (!_controller->items().isEmpty())
        _content->setCurrentWidget(_rows);
    else if (_controller->loading() && !_controller->pageLoaded())
        _content->setCurrentWidget(_loading);
    else {
        _empty->setText(_controller->error() ? QStringLiteral("Alerts are not available right now.")
                                             : QStringLiteral("No alerts yet."));
        _content->setCurrentWidget(_emptyBox);
    }
    adjustSize();
}

void AlertsPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, rect(), surface(), lineStrong(), 4);
}

AlertsBell::AlertsBell(
    AlertsController &controller, AlertOpen open, std::function<void()> onSeeAll, QWidget *parent)
    : QAbstractButton(parent),
      _controller(&controller),
      _open(std::move(open)),
      _onSeeAll(std::move(onSeeAll))
{
    setObjectName(QStringLiteral("alerts-bell"));
    setAccessibleName(QStringLiteral("alerts-bell"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    _dot = new BellDot;
    _dot->setParent(this);
    _dot->setObjectName(QStringLiteral("alerts-bell-dot"));
    // At the icon's top-right corner, 1 px outside it.
    const QRect icon(QPoint(0, 0), QSize(kIconSize, kIconSize));
    const QPoint iconTopLeft((width() - kIconSize) / 2, (height() - kIconSize) / 2);
    _dot->move(
        iconTopLeft + icon.topRight() + QPoint(1 - _dot->width() / 2, -1 - _dot->height() / 2));
    connect(this, &QAbstractButton::clicked, this, &AlertsBell::togglePopover);
    connect(&controller, &AlertsController::changed, this, &AlertsBell::refresh);
    refresh();
}

AlertsBell::~AlertsBell()
{
    delete _popover;
}

qint64 AlertsBell::shownCount() const
{
    return _controller ? bellUnreadCount(*_controller) : 0;
}

void AlertsBell::refresh()
{
    const qint64 count = shownCount();
    setToolTip(bellToolTip(count));
    _dot->setVisible(count > 0);
    update();
}

void AlertsBell::togglePopover()
{
    if (_popover) {
        _popover->close();
        return;
    }
    if (!_controller)
        return;
    _popover = new AlertsPopover(*_controller, _open, _onSeeAll);
    // A menu-like window: the system draws its shadow; an outside click closes it.
    _popover->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    _popover->setAttribute(Qt::WA_DeleteOnClose);
    _popover->move(mapToGlobal(QPoint(0, height())) + kPopoverOffset);
    _popover->show();
    spawn(_controller, _controller->loadFirstPage(_controller->pageLoaded()),
        [](std::exception_ptr) {});
}

void AlertsBell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (underMouse() || _popover) {
        QColor hover = ink();
        hover.setAlphaF(0.06f);
        paintBox(painter, QRectF(rect()), hover, Qt::transparent, 3);
    }
    const bool unread = shownCount() > 0;
    painter.setFont(materialIconFont(kIconSize));
    painter.setPen(unread ? ink() : muted());
    painter.drawText(rect(), Qt::AlignCenter, materialGlyph(unread ? kRingingBellIcon : kBellIcon));
}

} // namespace orvex

#include "moc_alerts_bell.cpp"
