/*
 * Draws one alert as a clickable row and carries out what opening an alert means. The tile keeps a
 * copy of its alert and puts all visible parts in one content widget, which build() replaces
 * whenever something shown has changed. If nothing has, setAlert() only updates the age label.
 * Clicks go to the callback given at construction, while openAlert() separately marks an alert
 * read and follows its link as two independent background tasks.
 */
#include "app/alerts/alert_tile.h"

#include "app/alerts/alerts_controller.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// A round 8 by 8 dot in the accent colour, or the same space left empty.
class UnreadDot : public QWidget {
public:
    // The size is fixed for read alerts too, so icons and titles line up down the list.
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
    KindIcon(char32_t icon, bool compact)
    {
        setFixedSize(compact ? QSize(28, 28) : QSize(34, 34));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconGlyph(icon, compact ? 14 : 16, &accent), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the background is painted here; the glyph is a child widget and is drawn on top of
        // it.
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
        // Keeps the chip as small as its text instead of stretching along the line.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, rect(), paper(), line(), 6);
    }
};

// Everything a row shows is the same.
bool sameAlert(const InboxAlert &a, const InboxAlert &b)
{
    // The link and web address are left out because they are not drawn, so two alerts that pass
    // may still differ in them.
    return a.id == b.id && a.title == b.title && a.createdAt == b.createdAt && a.kind == b.kind
        && a.body == b.body && a.symbol == b.symbol && a.readAt == b.readAt;
}

// The arguments are taken by value because the coroutine can outlive the caller's references. The
// QPointer covers a controller that is already gone.
QCoro::Task<> markRead(QPointer<AlertsController> controller, InboxAlert alert)
{
    if (controller)
        co_await controller->markRead(std::move(alert));
}

QCoro::Task<> followLink(AlertOpen open, QString link, std::optional<QString> webUrl)
{
    // `open` is the coroutine's own copy, so the function object lives until the task it returned
    // has finished.
    co_await open(std::move(link), std::move(webUrl));
}

} // namespace

char32_t alertKindIcon(const QString &kind)
{
    // Built once, on the first call. Finished analyses and completed tasks share an icon, and an
    // unknown kind gets the fallback below.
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
    // The failure handler is empty on purpose: marking as read runs on its own and must not hold
    // up the link.
    spawn(markRead(&controller, alert), [](std::exception_ptr) {});
    // The web address alone opens nothing; it is passed on only along with a link.
    if (open && !alert.link.isEmpty())
        spawn(followLink(open, alert.link, alert.webUrl), [](std::exception_ptr) {});
}

AlertTile::AlertTile(const InboxAlert &alert, bool compact, const QDateTime &now,
    std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _alert(alert), _compact(compact), _onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover tint in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    // This outer layout holds just the content widget and must exist before build(), which adds to
    // it. Its top margin is later used for the divider.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    build(now);
}

void AlertTile::setAlert(const InboxAlert &alert, const QDateTime &now)
{
    if (sameAlert(alert, _alert)) {
        // Copied even though nothing visible differs, so alert() returns the latest link and web
        // address.
        _alert = alert;
        _time->setText(age(now));
        return;
    }
    _alert = alert;
    build(now);
}

QString AlertTile::age(const QDateTime &now) const
{
    return relativeNewsTime(placedInTime(_alert.createdAt), now);
}

void AlertTile::build(const QDateTime &now)
{
    // The row may be the one being clicked: its old content goes after the event.
    if (_content) {
        // Hiding takes the old content out of the layout at once, so it does not share the row
        // with its replacement until it is deleted.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget;
    layout()->addWidget(_content);
    const QString id = QString::number(_alert.id);
    const bool unread = !_alert.readAt;
    auto *row = new QHBoxLayout(_content);
    if (_compact)
        row->setContentsMargins(14, 9, 14, 9);
    else
        row->setContentsMargins(12, 13, 12, 13);
    row->setSpacing(0);

    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 12, 0, 0);
    auto *dot = new UnreadDot(unread);
    // Only an unread alert's dot gets a name, so looking it up by name also tells whether the
    // alert is unread.
    if (unread)
        dot->setObjectName("alert-unread-dot-" + id);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);
    row->addSpacing(10);
    auto *icon = new KindIcon(alertKindIcon(_alert.kind), _compact);
    icon->setObjectName("alert-icon-" + id);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);

    // Created before its place is known: it ends up on the title line in the full form and on the
    // last line in the compact one. The pointer is replaced on each build, so setAlert() always
    // updates the label now on show.
    _time = new StyledText(age(now), {11.5}, &muted);
    _time->setObjectName("alert-time-" + id);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(0);
    auto *title = new StyledText(_alert.title, {13.5, unread ? 600 : 400}, &orvex::ink);
    title->setMaxLines(2);
    title->setObjectName("alert-title-" + id);
    titleLine->addWidget(title, 1);
    if (!_compact) {
        titleLine->addSpacing(10);
        titleLine->addWidget(_time, 0, Qt::AlignTop);
    }
    text->addLayout(titleLine);
    if (!_alert.body.isEmpty()) {
        text->addSpacing(3);
        auto *body = new StyledText(_alert.body, {12.5, 400, 0, 1.4}, &muted);
        body->setMaxLines(_compact ? 1 : 3);
        body->setObjectName("alert-body-" + id);
        text->addWidget(body);
    }
    // The compact form needs this line even without a symbol, since it is the only place where the
    // age is added to the layout.
    if (_alert.symbol || _compact) {
        text->addSpacing(6);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(0);
        if (_alert.symbol) {
            auto *chip = new SymbolChip(*_alert.symbol);
            chip->setObjectName("alert-symbol-" + id);
            meta->addWidget(chip);
        }
        // Pushes the age to the right edge, with or without a chip before it.
        meta->addStretch(1);
        if (_compact)
            meta->addWidget(_time);
        text->addLayout(meta);
    }
    row->addLayout(text, 1);
}

void AlertTile::setDivided(bool divided)
{
    if (divided == _divided)
        return;
    _divided = divided;
    // The extra pixel at the top moves the content down so that it does not cover the line painted
    // there.
    layout()->setContentsMargins(0, divided ? 1 : 0, 0, 0);
    update();
}

void AlertTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row does nothing, so a press can be cancelled by dragging away. The
    // callback may be empty and is tested last.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void AlertTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_divided)
        painter.fillRect(QRect(0, 0, width(), 1), line());
    // The tint is ink at 4 percent opacity, painted beneath the content because child widgets draw
    // after their parent.
    if (underMouse()) {
        QColor hover = ink();
        hover.setAlphaF(0.04);
        painter.fillRect(rect(), hover);
    }
}

} // namespace orvex

#include "moc_alert_tile.cpp"
