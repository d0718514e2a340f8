/*
 * Shows the toast card: a message with optional Undo and Retry buttons and a close button. The
 * view decides nothing itself: its inputs fix which buttons appear, whether they are enabled and
 * what a click calls. The owner shows it and then calls placeIn whenever the area beneath it
 * changes.
 */
#include "app/panels/page/panels_toast.h"

#include "app/panels/page/panels_page_icons.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

KitButton *toastButton(
    const QString &label, const QString &key, bool enabled, const std::function<void()> &onClick)
{
    auto *button = new KitButton(KitButton::Kind::text, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    QObject::connect(button, &QAbstractButton::clicked, button, onClick);
    return button;
}

} // namespace

PanelsToastView::PanelsToastView(PanelsToastInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panels-toast"));
    setAccessibleName(QStringLiteral("panels-toast"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(6);
    auto *message = new StyledText(inputs.toast.message, {.size = 13, .lineHeight = 1.35}, ink);
    message->setMaxLines(3);
    row->addWidget(message, 1);
    if (inputs.showUndo)
        row->addWidget(toastButton(QStringLiteral("Undo"), QStringLiteral("panels-toast-undo"),
            inputs.enabled, inputs.undo));
    // Undo and Retry share the enabled flag, while the close button ignores it, so a toast can be
    // dismissed during a running command.
    if (inputs.showRetry)
        row->addWidget(toastButton(QStringLiteral("Retry"), QStringLiteral("panels-toast-retry"),
            inputs.enabled, inputs.retry));
    auto *close = new KitIconButton(panels_icons::close, muted);
    close->setObjectName(QStringLiteral("panels-toast-close"));
    close->setToolTip(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, inputs.close);
    row->addWidget(close);
}

void PanelsToastView::placeIn(const QRect &area)
{
    // An area 800 wide gives min(520, 760) = 520, with 140 free on each side. One 400 wide gives
    // 360, which leaves just the margin of 20.
    const int width = std::min(kMaxWidth, area.width() - 2 * kMargin);
    // The message can wrap, so the height follows from the chosen width; the size hint serves when
    // the layout gives no such height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(area.left() + (area.width() - width) / 2,
        area.y() + area.height() - kMargin - height, width, height);
    // Widgets created after the toast would otherwise lie over it.
    raise();
}

void PanelsToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace orvex

#include "moc_panels_toast.cpp"
