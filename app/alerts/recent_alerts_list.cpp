#include "app/alerts/recent_alerts_list.h"

#include "app/alerts/alerts_controller.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/box_painting.h"
#include "app/ui/hairline.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// A round 8 by 8 dot in the accent colour, or the same space left empty.
class UnreadDot : public QWidget {
public:
    explicit UnreadDot(bool unread) : _unread(unread) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_unread)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawEllipse(rect());
    }

private:
    bool _unread;
};

// The kind's icon on the accent surface.
class KindIcon : public QWidget {
public:
    explicit KindIcon(char32_t icon)
    {
        setFixedSize(28, 28);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconGlyph(icon, 14, &accent), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, rect(), faintTeal(), Qt::transparent, 3);
    }
};

// The symbol in accent on paper, in a rounded hairline box.
class SymbolChip : public QWidget {
public:
    explicit SymbolChip(const QString &symbol)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(7, 2, 7, 2);
        layout->addWidget(new StyledText(symbol, {11, 700, 0.2}, &accent));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, rect(), paper(), line(), 6);
    }
};

// One compact alert row; the whole row opens the alert.
class CompactAlertTile : public QWidget {
public:
    CompactAlertTile(const InboxAlert &alert, const QDateTime &now, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        const QString id = QString::number(alert.id);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 9, 14, 9);
        row->setSpacing(0);

        auto *dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 12, 0, 0);
        auto *dot = new UnreadDot(!alert.readAt);
        if (!alert.readAt)
            dot->setObjectName("alert-unread-dot-" + id);
        dotColumn->addWidget(dot);
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        row->addSpacing(10);
        auto *icon = new KindIcon(alertKindIcon(alert.kind));
        icon->setObjectName("alert-icon-" + id);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(12);

        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        auto *title = new StyledText(alert.title, {13.5, alert.readAt ? 400 : 600}, &orvex::ink);
        title->setMaxLines(2);
        title->setObjectName("alert-title-" + id);
        text->addWidget(title);
        if (!alert.body.isEmpty()) {
            text->addSpacing(3);
            auto *body = new StyledText(alert.body, {12.5, 400, 0, 1.4}, &muted);
            body->setObjectName("alert-body-" + id);
            text->addWidget(body);
        }
        text->addSpacing(6);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(0);
        if (alert.symbol) {
            auto *chip = new SymbolChip(*alert.symbol);
            chip->setObjectName("alert-symbol-" + id);
            meta->addWidget(chip);
        }
        meta->addStretch(1);
        auto *time
            = new StyledText(relativeNewsTime(placedInTime(alert.createdAt), now), {11.5}, &muted);
        time->setObjectName("alert-time-" + id);
        meta->addWidget(time);
        text->addLayout(meta);
        row->addLayout(text, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor hover = ink();
        hover.setAlphaF(0.04);
        painter.fillRect(rect(), hover);
    }

private:
    std::function<void()> _onTap;
};

QCoro::Task<> markRead(QPointer<AlertsController> controller, InboxAlert alert)
{
    if (controller)
        co_await controller->markRead(std::move(alert));
}

QCoro::Task<> followLink(AlertOpen open, QString link, std::optional<QString> webUrl)
{
    co_await open(std::move(link), std::move(webUrl));
}

} // namespace

char32_t alertKindIcon(const QString &kind)
{
    static const QHash<QString, char32_t> icons {
        {QStringLiteral("price_move"), 0xF01FC},
        {QStringLiteral("all_time_high"), 0xF0254},
        {QStringLiteral("week52_high"), 0xF0019},
        {QStringLiteral("week52_low"), 0xF01AA},
        {QStringLiteral("transcript_analysis_done"), 0xF021A},
        {QStringLiteral("task_completed"), 0xF021A},
        {QStringLiteral("task_failed"), 0xF712},
    };
    return icons.value(kind, 0xF0027);
}

void openAlert(AlertsController &controller, const InboxAlert &alert, const AlertOpen &open)
{
    spawn(markRead(&controller, alert), [](std::exception_ptr) {});
    if (open && !alert.link.isEmpty())
        spawn(followLink(open, alert.link, alert.webUrl), [](std::exception_ptr) {});
}

RecentAlertsList::RecentAlertsList(
    AlertsController &controller, int limit, AlertOpen open, QWidget *parent)
    : QWidget(parent), _controller(&controller), _limit(limit), _open(std::move(open))
{
    _rows = new QVBoxLayout(this);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    connect(&controller, &AlertsController::changed, this, &RecentAlertsList::refresh);
    refresh();
    // After the first frame, when the inbox has not been loaded yet.
    QTimer::singleShot(0, this, [this] {
        if (_controller && !_controller->pageLoaded())
            spawn(_controller, _controller->loadFirstPage(), [](std::exception_ptr) {});
    });
}

void RecentAlertsList::refresh()
{
    // A row may be the one being clicked: it goes after its event.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!_controller)
        return;
    const QList<InboxAlert> &items = _controller->items();
    if (items.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("dashboard-rail-alerts-empty"));
        auto *padding = new QVBoxLayout(empty);
        padding->setContentsMargins(12, 12, 12, 12);
        padding->addWidget(new StyledText(QStringLiteral("No recent alerts."), {13}, &muted));
        _rows->addWidget(empty);
        return;
    }
    const QDateTime now = _controller->clock().now();
    for (qsizetype i = 0; i < std::min<qsizetype>(_limit, items.size()); ++i) {
        if (i > 0)
            _rows->addWidget(new Hairline);
        const InboxAlert alert = items.at(i);
        _rows->addWidget(new CompactAlertTile(alert, now, [this, alert] {
            if (_controller)
                openAlert(*_controller, alert, _open);
        }));
    }
}

} // namespace orvex

#include "moc_recent_alerts_list.cpp"
