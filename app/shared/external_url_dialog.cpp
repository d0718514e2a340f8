/*
 * Asks the user before an outside web address is handed to ExternalOpener. openExternalUrlDialog
 * builds the dialog and returns its overlay at once; showExternalUrlConfirmationDialog awaits the
 * overlay's answer and pairs it with the check box. That pair becomes a plain yes or no in
 * confirmExternalUrlWithDialog, and an opened address with a stored preference in
 * openExternalConfirmed. The builder and the waiting coroutine share the answer codes 0 and 1 and
 * the check box's object name, so these must change together.
 */
#include "app/shared/external_url_dialog.h"

#include "app/core/external_opener.h"
#include "app/shared/ui_preferences.h"

#include "app/ui/box_painting.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The address in a full-width bordered box.
class AddressBox : public QWidget {
public:
    explicit AddressBox(const QString &url)
    {
        setObjectName(QStringLiteral("external-url-address"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->addWidget(new StyledText(url, {12, 500}, &ink));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), macSurface(), lineStrong(), 6);
    }
};

class IconTile40 : public QWidget {
public:
    IconTile40()
    {
        setFixedSize(40, 40);
        auto *glyph = new IconGlyph(0xE45C, 20, &accent, this);
        // Centres the 20-pixel glyph in the 40-pixel tile: (40 - 20) / 2 = 10 on each side.
        glyph->move(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), faintTeal(), Qt::transparent, 4);
    }
};

// A keyed wrapper around one button.
QWidget *keyed(const QString &key, QWidget *child)
{
    // A widget has one object name and the button already carries its own, so the wrapper holds
    // the second. Zero margins keep it from taking extra space.
    auto *wrapper = new QWidget;
    wrapper->setObjectName(key);
    auto *layout = new QHBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return wrapper;
}

} // namespace

ModalOverlay *openExternalUrlDialog(QWidget *context, const QString &url)
{
    auto *card = new DialogCard(4);
    card->setObjectName(QStringLiteral("external-url-dialog"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(new IconTile40);
    heading->addWidget(new StyledText(QStringLiteral("Open External Website"), {15, 700}, &ink), 1);
    column->addLayout(heading);

    auto *intro = new StyledText(
        QStringLiteral("You are opening an external browser to visit this website:"),
        {13, 400, 0, 1.4}, &muted);
    intro->setMaxLines(4);
    column->addWidget(intro);
    column->addWidget(new AddressBox(url));

    auto *box = new QCheckBox(QStringLiteral("Don't ask again"));
    box->setObjectName(QStringLiteral("dont-ask-again-checkbox"));
    column->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto *cancel = new KitButton(KitButton::Kind::outlined, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("confirmation-cancel-btn"));
    auto *open = new KitButton(KitButton::Kind::filled, QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("confirmation-confirm-btn"));
    buttons->addWidget(keyed(QStringLiteral("external-url-cancel-btn"), cancel));
    buttons->addWidget(keyed(QStringLiteral("external-url-confirm-btn"), open));
    column->addLayout(buttons);

    auto *overlay = new ModalOverlay(context, card, 420);
    // The overlay is the context of both connections, so they end with it and a late click cannot
    // reach a deleted overlay.
    QObject::connect(cancel, &QAbstractButton::clicked, overlay, [overlay] { overlay->finish(0); });
    QObject::connect(open, &QAbstractButton::clicked, overlay, [overlay] { overlay->finish(1); });
    return overlay;
}

QCoro::Task<std::optional<ExternalUrlConfirmation>> showExternalUrlConfirmationDialog(
    QWidget *context, QString url)
{
    ModalOverlay *overlay = openExternalUrlDialog(context, url);
    QPointer<QCheckBox> box
        = overlay->findChild<QCheckBox *>(QStringLiteral("dont-ask-again-checkbox"));
    // The box is read when the answer arrives, before the overlay is deleted.
    bool dontAskAgain = false;
    // Connected before the await so that no answer can be missed. The captured local lives in the
    // coroutine's frame, which stays in place while it is suspended.
    QObject::connect(overlay, &ModalOverlay::finished, overlay,
        [box, &dontAskAgain] { dontAskAgain = box && box->isChecked(); });
    const int answer = co_await overlay->answer();
    // Closing without a button gives no value, while Cancel gives confirmed = false together with
    // the box's state.
    if (answer == ModalOverlay::dismissed)
        co_return std::nullopt;
    co_return ExternalUrlConfirmation {answer == 1, dontAskAgain};
}

QCoro::Task<bool> confirmExternalUrlWithDialog(QWidget *parent, QString address)
{
    // A missing answer and Cancel both become false. The box's state is dropped here, so a tick
    // made through this path stores nothing.
    const auto answer = co_await showExternalUrlConfirmationDialog(parent, std::move(address));
    co_return answer && answer->confirmed;
}

QCoro::Task<bool> openExternalConfirmed(
    QWidget *context, UiPreferences &preferences, QString address)
{
    address = address.trimmed();
    // A bare domain, as a company's website often comes, opens over https.
    if (QUrl(address).scheme().isEmpty())
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        co_return false;
    // "Don't ask again" counts for web addresses only.
    if (!preferences.getDontAskAgainExternalUrl()) {
        // The widget can be destroyed while the dialog waits; then nothing is opened and no
        // preference is stored.
        QPointer<QWidget> alive(context);
        const auto answer = co_await showExternalUrlConfirmationDialog(context, address);
        if (!alive || !answer || !answer->confirmed)
            co_return false;
        // Reached after Open alone: ticking the box and pressing Cancel leaves the preference as
        // it was.
        if (answer->dontAskAgain)
            preferences.setDontAskAgainExternalUrl();
    }
    ExternalOpener::open(url.toString());
    co_return true;
}

} // namespace orvex
