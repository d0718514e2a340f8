/*
 * Assembles modal dialogs from a title line, an optional body and a button line on a card, and
 * hands the card to an overlay that carries the answer. The confirmation dialog is the same frame
 * with a message text as its body. The coroutine at the end opens that dialog and turns the
 * overlay's numeric answer into a bool.
 */
#include "app/ui/confirmation_dialog.h"

#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Handed to setColors by address, as a colour getter next to `negative`, so it has to stay a
// function without arguments.
QColor destructiveOnAccent()
{
    return pick(Qt::white, QColor(0x2A0F10));
}

// The icon tile before the title, tinted for destructive dialogs.
class ConfirmIconTile : public QWidget {
public:
    ConfirmIconTile(char32_t icon, bool destructive) : _destructive(destructive)
    {
        setFixedSize(20, 20);
        auto *glyph = new IconGlyph(icon, 13, destructive ? &negative : &accent, this);
        // Centres the glyph by its own size, which must be known by now: a 14 px glyph lands at 3.
        glyph->move((20 - glyph->width()) / 2, (20 - glyph->height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), _destructive ? negativeSurface() : faintTeal(),
            Qt::transparent, 3);
    }

private:
    bool _destructive;
};

} // namespace

DialogCard::DialogCard(qreal radius, QWidget *parent) : QWidget(parent), _radius(radius)
{
    setObjectName(QStringLiteral("dialog-card"));
}

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), surface(), line(), _radius);
}

// The frame comes by value so that its accept function can be moved into the click handler, which
// outlives this call. The body widget goes into the card's layout and belongs to the card from
// then on.
ModalOverlay *openDialogFrame(QWidget *context, DialogFrame frame)
{
    auto *card = new DialogCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    // An icon of 0 means no tile, and the title then starts at the left margin.
    if (frame.icon)
        heading->addWidget(new ConfirmIconTile(frame.icon, frame.isDestructive));
    auto *titleText = new StyledText(frame.title, {13, 700}, &ink);
    titleText->setObjectName(frame.titleKey);
    heading->addWidget(titleText, 1);
    column->addLayout(heading);
    column->addSpacing(6);
    if (frame.body)
        column->addWidget(frame.body);
    column->addSpacing(14);

    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 6, 6, Qt::AlignRight);
    KitButton *cancel = nullptr;
    if (!frame.cancelLabel.isEmpty()) {
        cancel = new KitButton(KitButton::Kind::outlined, frame.cancelLabel);
        cancel->setObjectName(frame.cancelKey);
        cancel->setBorderColor(&line);
        flow->addWidget(cancel);
    }
    auto *confirm = new KitButton(KitButton::Kind::filled, frame.confirmLabel);
    confirm->setObjectName(frame.confirmKey);
    if (frame.isDestructive)
        confirm->setColors(&negative, &destructiveOnAccent);
    flow->addWidget(confirm);
    column->addWidget(buttons);

    auto *overlay = new ModalOverlay(context, card, frame.maxWidth);
    overlay->setDismissOnOutsideClick(frame.dismissOnOutsideClick);
    // With a check in place no Enter answer is set, as it could close the dialog without the check
    // having run. This test has to come before the connect below, which moves frame.accept away.
    if (!frame.accept)
        overlay->setConfirmAnswer(1);
    if (cancel)
        QObject::connect(
            cancel, &QAbstractButton::clicked, overlay, [overlay] { overlay->finish(0); });
    // A check that returns false leaves the dialog open, so it can run again at the next click.
    // The overlay is the connection's context, so the handler is dropped when the overlay is
    // destroyed.
    QObject::connect(
        confirm, &QAbstractButton::clicked, overlay, [overlay, accept = std::move(frame.accept)] {
            if (!accept || accept())
                overlay->finish(1);
        });
    return overlay;
}

ModalOverlay *openConfirmationDialog(QWidget *context, const QString &title, const QString &message,
    const QString &confirmLabel, const ConfirmationOptions &options)
{
    auto *messageText = new StyledText(message, {12, 400, 0, 1.45}, &muted);
    messageText->setObjectName(QStringLiteral("confirmation-message"));
    // Caps a very long message at 40 lines.
    messageText->setMaxLines(40);
    return openDialogFrame(context,
        {.icon = options.icon,
            .title = title,
            .body = messageText,
            .confirmLabel = confirmLabel,
            .cancelLabel = QStringLiteral("Cancel"),
            .isDestructive = options.isDestructive,
            .titleKey = QStringLiteral("confirmation-title"),
            .confirmKey = QStringLiteral("confirmation-confirm-btn"),
            .cancelKey = QStringLiteral("confirmation-cancel-btn")});
}

// The texts are by value because a coroutine may outlive the caller's arguments.
QCoro::Task<bool> showConfirmationDialog(QWidget *context, QString title, QString message,
    QString confirmLabel, ConfirmationOptions options)
{
    auto *overlay = openConfirmationDialog(context, title, message, confirmLabel, options);
    // Any answer other than 1 counts as not confirmed.
    co_return co_await overlay->answer() == 1;
}

} // namespace orvex

#include "moc_confirmation_dialog.cpp"
