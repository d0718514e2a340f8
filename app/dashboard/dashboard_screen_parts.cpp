/*
 * Builds the widgets around the dashboard's content: the clickable, dismissible frame of a feed
 * card, the onboarding box and the right rail. Link clicks go through `startOpen`, which starts
 * the caller's open action as a coroutine and returns at once. The frame keeps hover and press
 * flags that its mouse handlers change and its paint handler reads. The rail's unread badge
 * redraws itself on the alerts controller's `changed` signal, so nobody has to push counts into
 * it.
 */
#include "app/dashboard/dashboard_screen_parts.h"

#include "app/alerts/alerts_controller.h"
#include "app/alerts/recent_alerts_list.h"
#include "app/dashboard/dashboard_screen_view.h"
#include "app/dashboard/upcoming_rail.h"
#include "app/ui/box_painting.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The parameters are taken by value so that the coroutine owns its copies. References would dangle
// if the open action suspends after the widget that started it has gone.
QCoro::Task<> runOpen(DashboardOpen open, QString link, std::optional<QString> webUrl)
{
    co_await open(std::move(link), std::move(webUrl));
}

// Runs the open action without waiting; nothing happens without one.
void startOpen(const DashboardOpen &open, const QString &link, std::optional<QString> webUrl)
{
    // The handler does nothing with the exception it is handed, so a failed open raises no message
    // from here.
    if (open)
        spawn(runOpen(open, link, std::move(webUrl)), [](std::exception_ptr) {});
}

// A box with the card decoration around its layout.
class CardBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCardDecoration(painter, QRectF(rect()));
    }
};

// "<n> new" on the accent colour, following the controller's unread count.
class UnreadBadge : public QWidget {
public:
    explicit UnreadBadge(AlertsController &alerts) : _alerts(&alerts)
    {
        setObjectName(QStringLiteral("dashboard-rail-alerts-badge"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 1, 7, 1);
        _text = new StyledText({}, {11, 700, 0, 1.1}, &onAccent);
        layout->addWidget(_text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The badge is the receiver, so Qt drops the connection when the badge is destroyed.
        connect(&alerts, &AlertsController::changed, this, &UnreadBadge::refresh);
        refresh();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, rect(), accent(), Qt::transparent, 4);
    }

private:
    void refresh()
    {
        // An unknown or zero count gives no text, and the badge then hides instead of showing an
        // empty box. A vanished controller is treated the same way.
        const auto text = _alerts ? unreadBadgeText(_alerts->knownUnreadCount()) : std::nullopt;
        _text->setText(text.value_or(QString()));
        setVisible(text.has_value());
    }

    // Becomes null when the controller is destroyed, which is why `refresh` tests it before asking
    // for the count.
    QPointer<AlertsController> _alerts;
    StyledText *_text;
};

QWidget *alertsSection(AlertsController &alerts, const DashboardOpen &open)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RecentAlertsList(alerts, 4, open));
    column->addWidget(new Hairline);
    auto *seeAll = new KitButton(KitButton::Kind::text, QStringLiteral("See all"));
    seeAll->setObjectName(QStringLiteral("dashboard-rail-alerts-see-all"));
    // The action is captured by copy because `open` is a reference to the caller's object, while
    // the button can be clicked long after this function has returned.
    QObject::connect(seeAll, &QAbstractButton::clicked, seeAll,
        [open] { startOpen(open, QStringLiteral("/alerts"), std::nullopt); });
    column->addWidget(seeAll, 0, Qt::AlignLeft);
    auto *section = new SectionCard(QStringLiteral("Recent alerts"), body,
        {.icon = 0xF0027, .badge = new UnreadBadge(alerts), .padding = {0, 4, 0, 4}});
    section->setObjectName(QStringLiteral("dashboard-rail-alerts"));
    return section;
}

} // namespace

DashboardCardFrame::DashboardCardFrame(QWidget *content, const DashboardCard &card,
    const DashboardOpen &open, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-card-") + card.id);
    setAttribute(Qt::WA_Hover);
    // Having a link is what makes the frame clickable. Without one `_onClick` stays empty, and the
    // press, release and paint handlers all test it, so the card shows neither hand cursor nor
    // highlight.
    if (!card.link.isEmpty()) {
        setCursor(Qt::PointingHandCursor);
        // Copies of the link and web address are captured, so the frame does not need `card` to
        // outlive the constructor.
        _onClick
            = [open, link = card.link, webUrl = card.webUrl] { startOpen(open, link, webUrl); };
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 14, 6, 14);
    row->setSpacing(0);
    // The stretch takes the place of missing content and keeps the dismiss button at the right
    // edge.
    if (content)
        row->addWidget(content, 1);
    else
        row->addStretch(1);
    auto *dismiss = new KitIconButton(0xF647, &muted);
    dismiss->setObjectName(QStringLiteral("dashboard-dismiss-") + card.id);
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    // The button accepts its own mouse presses, so dismissing a card does not also reach the
    // frame's handlers and open the link.
    connect(dismiss, &QAbstractButton::clicked, this, std::move(onDismiss));
    row->addWidget(dismiss, 0, Qt::AlignTop);
}

void DashboardCardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()));
    // The highlight is a translucent layer over the decoration and under the child widgets, which
    // Qt paints after their parent. A press (0.08) wins over a mere hover (0.04).
    if (!_onClick || (!_hovered && !_pressed))
        return;
    QColor highlight = ink();
    highlight.setAlphaF(_pressed ? 0.08 : 0.04);
    paintBox(painter, QRectF(rect()), highlight, Qt::transparent, 4);
}

void DashboardCardFrame::mousePressEvent(QMouseEvent *event)
{
    if (_onClick && event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void DashboardCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs both a left press that began on the frame and a release inside it, so dragging
    // off the card before letting go cancels it.
    const bool click = _pressed && rect().contains(event->position().toPoint());
    // The flag is cleared and the repaint requested before the action runs, so the pressed look
    // does not depend on what the action does.
    _pressed = false;
    update();
    if (click && _onClick)
        _onClick();
}

void DashboardCardFrame::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DashboardCardFrame::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

QWidget *makeDashboardOnboarding(const std::function<void()> &onSearch)
{
    auto *card = new CardBox;
    card->setObjectName(QStringLiteral("dashboard-onboarding"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    row->addWidget(new IconGlyph(0xF01D1, 28, &accent));
    row->addSpacing(16);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(new StyledText(QStringLiteral("Add your first favorites"), {14, 600}, &ink));
    text->addSpacing(6);
    auto *message = new StyledText(
        QStringLiteral("Follow the companies you care about and their moves land here."),
        {13, 400, 0, 1.5}, &muted);
    message->setMaxLines(3);
    text->addWidget(message);
    // The stretch factor gives the text the width that the glyph and the button leave over.
    row->addLayout(text, 1);
    row->addSpacing(16);
    auto *search = new KitButton(KitButton::Kind::filled, QStringLiteral("Search stocks"));
    search->setGlyph(0xF013D, 16);
    search->setObjectName(QStringLiteral("dashboard-onboarding-search"));
    // The callback is copied and tested at click time, so an empty one leaves a button that does
    // nothing.
    QObject::connect(search, &QAbstractButton::clicked, search, [onSearch] {
        if (onSearch)
            onSearch();
    });
    row->addWidget(search);
    return card;
}

// The rail is returned without a parent, so the caller has to place it or own it. The upcoming
// section is built even for an empty list, while the alerts section and its gap need a controller.
QWidget *makeDashboardRail(
    AlertsController *alerts, const QList<DashboardCard> &upcoming, const DashboardOpen &open)
{
    auto *rail = new QWidget;
    rail->setObjectName(QStringLiteral("dashboard-rail"));
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (alerts) {
        column->addWidget(alertsSection(*alerts, open));
        column->addSpacing(14);
    }
    auto *section = new SectionCard(QStringLiteral("Upcoming"), new UpcomingRail(upcoming, open),
        {.icon = 0xF02F, .padding = {10, 10, 10, 10}});
    section->setObjectName(QStringLiteral("dashboard-rail-upcoming"));
    column->addWidget(section);
    return rail;
}

} // namespace orvex

#include "moc_dashboard_screen_parts.cpp"
