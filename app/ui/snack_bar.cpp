/*
 * Shows a one-line message bar centred near the bottom edge of a host widget. Both static
 * functions first schedule the host's earlier bars for deletion, then create, show and raise a new
 * one; one bar ends by a timer, the other by its buttons. The bar is a child of its host and
 * filters the host's events, so that place() runs again on each resize. place() and paintEvent
 * reserve the same room for the buttons and must change together.
 */
#include "app/ui/snack_bar.h"

#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

constexpr int kBarPadding = 14;
constexpr int kBarHeight = 36;
constexpr int kMargin = 16;
const TextStyle kStyle {12, 500};

} // namespace

SnackBar *SnackBar::show(QWidget *host, const QString &text, Clock &clock, Millis duration)
{
    // Only direct children count, so bars in nested hosts stay. Deletion waits for the event loop;
    // until then the new bar is raised over the old one.
    for (SnackBar *older : host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        older->deleteLater();
    auto *bar = new SnackBar(host, text);
    bar->_expiry = clock.singleShot(duration, bar, [bar] { bar->deleteLater(); });
    // The static show() hides the inherited one, hence the qualified call.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

SnackBar *SnackBar::showWithAction(
    QWidget *host, const QString &text, const QString &actionLabel, std::function<void()> action)
{
    for (SnackBar *older : host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        older->deleteLater();
    auto *bar = new SnackBar(host, text);
    // The constructor lets mouse events pass through the bar, which would keep its buttons from
    // being clicked.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bar->_actions = new QWidget(bar);
    auto *row = new QHBoxLayout(bar->_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto *use = new KitButton(KitButton::Kind::text, actionLabel);
    use->setObjectName(QStringLiteral("snack-bar-action"));
    use->setForeground(&faintTeal);
    auto *close = new KitIconButton(0xE5CD, &canvas);
    close->setObjectName(QStringLiteral("snack-bar-close"));
    close->setToolTip(QStringLiteral("Dismiss"));
    row->addWidget(use);
    row->addWidget(close);
    // The bar is only scheduled for deletion here, so it and this closure still exist while the
    // action runs. The action may itself show a new bar on the same host. An empty action just
    // dismisses.
    QObject::connect(use, &QAbstractButton::clicked, bar, [bar, action = std::move(action)] {
        bar->deleteLater();
        if (action)
            action();
    });
    QObject::connect(close, &QAbstractButton::clicked, bar, &QObject::deleteLater);
    // The constructor placed the bar before it had buttons; this measures it again with them.
    bar->place();
    bar->QWidget::show();
    bar->raise();
    return bar;
}

SnackBar::SnackBar(QWidget *host, QString text) : QWidget(host), _text(std::move(text))
{
    setObjectName(QStringLiteral("snack-bar"));
    setAccessibleName(_text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    place();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    return false;
}

void SnackBar::place()
{
    const QWidget *host = parentWidget();
    // A host narrower than both margins together would give a negative width.
    const int available = std::max(0, host->width() - 2 * kMargin);
    const int actions = _actions ? _actions->sizeHint().width() + 8 : 0;
    const int natural
        = QFontMetrics(textFont(kStyle)).horizontalAdvance(_text) + 2 * kBarPadding + actions;
    // In a host 400 wide, 368 is available; a text of 200 without buttons needs 228, so the bar
    // starts at 86. Longer texts stop at 368 and are elided when painted.
    const int width = std::min(available, natural);
    setGeometry(
        (host->width() - width) / 2, host->height() - kMargin - kBarHeight, width, kBarHeight);
    if (_actions) {
        const QSize size = _actions->sizeHint();
        _actions->setGeometry(width - kBarPadding / 2 - size.width(),
            (kBarHeight - size.height()) / 2, size.width(), size.height());
    }
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Inverted colours stand apart from the page in both display modes.
    painter.setBrush(ink());
    painter.drawRoundedRect(rect(), 4, 4);
    painter.setPen(canvas());
    painter.setFont(textFont(kStyle));
    // This is the same gap of 8 that place() adds, so a bar at its natural width leaves exactly
    // the text's width.
    const int actions = _actions ? _actions->width() + 8 : 0;
    const QRect inner = rect().adjusted(kBarPadding, 0, -kBarPadding - actions, 0);
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(_text, Qt::ElideRight, inner.width()));
}

} // namespace orvex

#include "moc_snack_bar.cpp"
