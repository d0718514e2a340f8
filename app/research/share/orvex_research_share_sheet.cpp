/*
 * Runs the share dialog: picking layers, previewing, publishing, showing the new link and revoking
 * old ones. The sheet keeps no share data of its own beyond what it needs to tell whether a panel
 * is current; clicks go to the controller, whose changed signal leads to refresh(), which redraws
 * each part from the controller's state. The widgets must be built before the first refresh, since
 * it uses them without null checks. A scroll area wraps the sheet and reports layout changes, so
 * the dialog can be sized again as previews, links and records come and go. The controller is held
 * weakly and tested before use.
 */
#include "app/research/share/orvex_research_share_sheet.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/share/orvex_research_share_preview_panel.h"
#include "app/research/share/orvex_research_share_view.h"
#include "app/research/share/orvex_research_shares_controller.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/keyed_children.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace orvex {

namespace {

StyledText *shareHeading(const QString &text)
{
    return new StyledText(text, {14, 700}, &ink);
}

// The sheet with padding 12 in a vertical scroll area that asks for the sheet's whole height.
class ShareScroll : public QScrollArea {
public:
    explicit ShareScroll(QWidget *sheet)
    {
        setObjectName(QStringLiteral("orvex-research-share-scroll"));
        // The layout has to be on the padded widget before setWidget(), because a scroll area does
        // not show content whose layout is added later.
        auto *padded = new QWidget;
        auto *column = orvexResearchShareColumn(padded, 0);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(sheet);
        setWidget(padded);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // setWidget() turns on background filling for its content, so this is switched off
        // afterwards; done earlier it would be undone and the dialog's own background would be
        // covered.
        viewport()->setAutoFillBackground(false);
        padded->setAutoFillBackground(false);
    }

    // Runs whenever the content is laid out anew, once its new parts are shown.
    void setContentChanged(std::function<void()> changed) { _contentChanged = std::move(changed); }

    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        // The height of wrapped text depends on the width, so it is measured at the viewport's
        // width, or at the content's minimum width if that is larger, as before the first layout
        // when the viewport may still be narrow.
        const int width = qMax(viewport()->width(), content->minimumSizeHint().width());
        return {width,
            content->hasHeightForWidth() ? content->heightForWidth(width)
                                         : content->sizeHint().height()};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // QScrollArea installs itself as an event filter on its content, so no extra registration
        // is needed. The event is still passed on, as the callback only adds to the normal
        // handling.
        if (watched == widget() && event->type() == QEvent::LayoutRequest && _contentChanged)
            _contentChanged();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    std::function<void()> _contentChanged;
};

constexpr int kDialogWidth = 640;
constexpr int kDialogHeight = 720;

// Centres the dialog and keeps at least 16 pixels free on each side while there is room. With 1000
// by 600 offered and content 900 high, the width is 640 and the height min(720, 568, 900) = 568,
// placed at x 180 and y 16. Below 32 pixels the size becomes zero instead of negative.
QRect shareDialogPlacement(QSize offered, int contentHeight)
{
    const int width = qMin(kDialogWidth, qMax(0, offered.width() - 32));
    const int height = std::min({kDialogHeight, qMax(0, offered.height() - 32), contentHeight});
    return {(offered.width() - width) / 2, (offered.height() - height) / 2, width, height};
}

} // namespace

// One published link: its state, its layers and view, and "Revoke" while it is active.
class OrvexResearchShareRecordRow : public QWidget {
public:
    explicit OrvexResearchShareRecordRow(std::function<void(QString)> onRevoke)
        : _state(new StyledText(QString(), {12, 700}, &positive)),
          _detail(builderText(QString(), {12, 400}, &muted)),
          _revoke(new KitButton(KitButton::Kind::outlined, QStringLiteral("Revoke")))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        // The texts need a widget of their own beside the button; it is reached again through the
        // column's parentWidget() and takes the stretch, which pushes "Revoke" to the right edge.
        auto *texts = orvexResearchShareColumn(new QWidget, 2);
        texts->addWidget(_state);
        texts->addWidget(_detail);
        row->addWidget(texts->parentWidget(), 1);
        row->addWidget(_revoke, 0, Qt::AlignTop);
        _revoke->setForeground(&negative);
        // The id is read at the time of the click, not captured here, so the row revokes the
        // record it last showed.
        connect(_revoke, &KitButton::clicked, this, [this, onRevoke] { onRevoke(_id); });
    }

    // May be called again on the same row, so it sets each part that depends on the record,
    // including the colour and the button's visibility that an earlier state left behind.
    void showRecord(const OrvexResearchShareRecord &record, bool busy)
    {
        _id = record.id;
        _state->setText(record.active ? QStringLiteral("Active") : QStringLiteral("Revoked"));
        _state->setColor(record.active ? &positive : &muted);
        _detail->setText(orvexResearchShareRecordLine(record));
        _revoke->setObjectName(QStringLiteral("orvex-research-share-revoke-") + record.id);
        _revoke->setVisible(record.active);
        // Disabled during any controller operation, not just a revocation, so a second request
        // cannot be started from here while one is running.
        _revoke->setEnabled(!busy);
    }

private:
    QString _id;
    StyledText *_state;
    StyledText *_detail;
    KitButton *_revoke;
};

OrvexResearchShareSheet::OrvexResearchShareSheet(OrvexResearchSharesController &controller,
    QString origin, bool canShare, const QString &disabledText, OpenLink onOpenLink,
    QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _origin(std::move(origin)),
      _canShare(canShare),
      _onOpenLink(std::move(onOpenLink)),
      _records(std::make_unique<KeyedChildren<OrvexResearchShareRecordRow>>())
{
    auto *column = orvexResearchShareColumn(this, 10);
    // Without permission the sheet is just a notice: no controls are built and no signal is
    // connected, so refresh() never runs on the null widget pointers. showEvent() checks the same
    // flag before loading.
    if (!canShare) {
        setObjectName(QStringLiteral("orvex-research-share-disabled"));
        column->addWidget(builderText(disabledText.isEmpty()
                ? QStringLiteral("Sharing is not available for this account.")
                : disabledText,
            {13, 400}, &ink));
        return;
    }
    setObjectName(QStringLiteral("orvex-research-share-sheet"));
    buildChoices(column);
    connect(&controller, &OrvexResearchSharesController::changed, this,
        &OrvexResearchShareSheet::refresh);
    // The signal reports later changes only, so the state the controller already holds is drawn
    // here once.
    refresh();
}

// Defined here because the header only forward-declares KeyedChildren and the row class, and
// unique_ptr needs the complete type to destroy what it holds.
OrvexResearchShareSheet::~OrvexResearchShareSheet() = default;

void OrvexResearchShareSheet::buildChoices(QVBoxLayout *column)
{
    column->addWidget(shareHeading(QStringLiteral("Choose what to include")));
    column->addWidget(builderText(
        QStringLiteral("The summary is always included. Private evidence, your question and model "
                       "details are never shared; the server decides what is withheld."),
        {12, 400}, &muted));
    // Builds one layer's box, named after the layer's wire name. The click only tells the
    // controller; refresh() then sets the check mark from the controller's selection, which is the
    // one that counts.
    const auto layerBox = [this, column](OrvexResearchShareLayer layer, const QString &label) {
        auto *box = new CheckRow(label);
        box->setObjectName(QStringLiteral("orvex-research-share-layer-")
            + QString::fromLatin1(research::wireName(layer)));
        connect(box, &CheckRow::clicked, this, [this, layer](bool on) {
            if (_controller)
                _controller->toggleLayer(layer, on);
        });
        column->addWidget(box);
        return box;
    };
    _analysts = layerBox(OrvexResearchShareLayer::analysts, QStringLiteral("Analyst reports"));
    _debate = layerBox(OrvexResearchShareLayer::debate, QStringLiteral("Bull / bear debate"));

    _previewButton
        = new KitButton(KitButton::Kind::outlined, QStringLiteral("Preview shared view"));
    _previewButton->setObjectName(QStringLiteral("orvex-research-share-preview"));
    connect(_previewButton, &KitButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller.data(), _controller->requestPreview(), ignoreFailure);
    });
    column->addWidget(_previewButton, 0, Qt::AlignLeft);

    // An empty holder that fixes the panel's place between the two buttons, so refreshPreview()
    // can delete and add panels without working out a position in the outer column. The created
    // link has a holder of the same kind further down.
    _previewSlot = orvexResearchShareColumn(new QWidget, 0);
    column->addWidget(_previewSlot->parentWidget());
    _publishButton
        = new KitButton(KitButton::Kind::filled, QStringLiteral("Publish this reviewed view"));
    _publishButton->setObjectName(QStringLiteral("orvex-research-share-publish"));
    connect(_publishButton, &KitButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller.data(), _controller->publish(), ignoreFailure);
    });
    column->addWidget(_publishButton, 0, Qt::AlignLeft);

    _message = builderText(QString(), {12, 500}, &positive);
    column->addWidget(_message);
    _createdSlot = orvexResearchShareColumn(new QWidget, 0);
    column->addWidget(_createdSlot->parentWidget());

    column->addSpacing(6);
    column->addWidget(shareHeading(QStringLiteral("Existing links")));
    _recordsEmpty = builderText(QString(), {12, 400}, &muted);
    column->addWidget(_recordsEmpty);
    _recordsColumn = orvexResearchShareColumn(new QWidget, 4);
    column->addWidget(_recordsColumn->parentWidget());
}

void OrvexResearchShareSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for example after its window was minimised. The flag is
    // never reset, so one sheet queues the load once.
    if (!_canShare || _loadQueued)
        return;
    _loadQueued = true;
    // The links are read once the dialog has been drawn, and only while it is still up.
    QTimer::singleShot(0, this, [this] {
        if (_controller && isVisible())
            spawn(_controller.data(), _controller->loadShares(), ignoreFailure);
    });
}

void OrvexResearchShareSheet::refresh()
{
    if (!_controller)
        return;
    // A running operation of whatever kind locks the layer boxes and the preview button, so the
    // selection cannot change through them under a request in progress; the busy look is kept for
    // the operation a button started.
    const bool busy = _controller->operation().has_value();
    for (auto [box, layer] : {std::pair(_analysts, OrvexResearchShareLayer::analysts),
             std::pair(_debate, OrvexResearchShareLayer::debate)}) {
        box->setChecked(_controller->isLayerSelected(layer));
        box->setEnabled(!busy);
    }
    const bool previewing = _controller->operation() == OrvexResearchShareOp::preview;
    _previewButton->setText(
        previewing ? QStringLiteral("Preparing preview…") : QStringLiteral("Preview shared view"));
    _previewButton->setBusy(previewing);
    _previewButton->setEnabled(!busy);
    refreshPreview();
    refreshMessage();
    refreshCreatedLink();
    refreshRecords();
}

void OrvexResearchShareSheet::refreshPreview()
{
    const auto &preview = _controller->preview();
    const QString hash = preview ? preview->projectionHash : QString();
    // The projection hash stands for the content: as long as it is unchanged, the existing panel
    // stays, and with it any text selection. This matters because refresh() also runs for changes
    // that have nothing to do with the preview. A missing preview always clears the panel.
    if (!preview || hash != _shownPreviewHash || !_previewPanel) {
        // The panel is held in a QPointer, which becomes null on deletion, so a cleared panel
        // leaves no dangling pointer and deleting when there is none does nothing.
        delete _previewPanel;
        _shownPreviewHash = hash;
        if (preview) {
            _previewPanel = buildOrvexResearchSharePreviewPanel(*preview);
            _previewSlot->addWidget(_previewPanel);
        }
    }
    const bool publishing = _controller->operation() == OrvexResearchShareOp::publish;
    _publishButton->setVisible(preview.has_value());
    _publishButton->setText(
        publishing ? QStringLiteral("Publishing…") : QStringLiteral("Publish this reviewed view"));
    _publishButton->setBusy(publishing);
    // Whether publishing is allowed is the controller's decision, so unlike the other controls
    // this button does not test for a running operation itself.
    _publishButton->setEnabled(_controller->canPublish());
}

void OrvexResearchShareSheet::refreshMessage()
{
    const auto &message = _controller->message();
    _message->setVisible(message.has_value());
    if (!message)
        return;
    // Name and colour are set before the text is compared, so a message that turns from success to
    // error with the same words still changes its look.
    _message->setObjectName(QStringLiteral("orvex-research-share-message-")
        + (message->isError ? QStringLiteral("error") : QStringLiteral("ok")));
    _message->setColor(message->isError ? &negative : &positive);
    if (_message->text() == message->text)
        return;
    _message->setText(message->text);
    // The accessible name is updated before the alert goes out, so that assistive software asking
    // for the name in response gets the new message.
    _message->setAccessibleName(message->text);
    // Read out once as it appears, as a live region would be.
    QAccessibleEvent announce(_message, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void OrvexResearchShareSheet::refreshCreatedLink()
{
    const auto &created = _controller->createdLink();
    const QString id = created ? created->id : QString();
    // Other changes, such as a reload of the records, also lead here; a panel that already shows
    // this link is kept, so its buttons and any selected text survive.
    if (created && _createdPanel && id == _shownCreatedId)
        return;
    delete _createdPanel;
    _shownCreatedId = id;
    if (!created)
        return;
    auto *panel = new TintedBox(
        {.fill = &accent, .fillOpacity = 0.06, .border = &accent, .borderOpacity = 0.45});
    panel->setObjectName(QStringLiteral("orvex-research-share-created"));
    auto *column = orvexResearchShareColumn(panel, 8);
    column->setContentsMargins(12, 10, 12, 10);
    column->addWidget(shareHeading(QStringLiteral("Your link is shown only once")));
    // The address joins the app's origin with the path the server sent. It may come back empty,
    // and then the panel explains the refusal and offers neither copying nor opening.
    const std::optional<QString> address = orvexResearchShareLinkAddress(_origin, created->path);
    if (address) {
        QLabel *line = selectableBuilderText(*address, {12, 400}, &ink);
        line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        line->setObjectName(QStringLiteral("orvex-research-share-url"));
        column->addWidget(line);
    } else {
        auto *refusal = builderText(
            QStringLiteral("The link could not be built from the server's answer, so it is not "
                           "shown. Revoke it and publish again."),
            {12, 500}, &negative);
        refusal->setObjectName(QStringLiteral("orvex-research-share-url-refused"));
        column->addWidget(refusal);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The panel is the context of each connection, so the actions end with it. The copy and open
    // actions hold their own copy of the address and do not read the controller's link again.
    const auto addButton = [buttons, panel](KitButton::Kind kind, const QString &label,
                               const QString &key, std::function<void()> action) {
        auto *button = new KitButton(kind, label);
        button->setObjectName(key);
        connect(button, &KitButton::clicked, panel, std::move(action));
        buttons->addWidget(button);
    };
    if (address) {
        addButton(KitButton::Kind::outlined, QStringLiteral("Copy link"),
            QStringLiteral("orvex-research-share-copy"),
            [text = *address] { QGuiApplication::clipboard()->setText(text); });
        addButton(KitButton::Kind::outlined, QStringLiteral("Open link"),
            QStringLiteral("orvex-research-share-open"), [this, text = *address] {
                if (_onOpenLink)
                    _onOpenLink(text);
            });
    }
    addButton(KitButton::Kind::filled, QStringLiteral("Done"),
        QStringLiteral("orvex-research-share-done"), [this] {
            if (_controller)
                _controller->forgetCreatedLink();
        });
    buttons->addStretch(1);
    column->addLayout(buttons);
    _createdPanel = panel;
    _createdSlot->addWidget(panel);
}

void OrvexResearchShareSheet::refreshRecords()
{
    const QList<OrvexResearchShareRecord> &shares = _controller->shares();
    const bool busy = _controller->operation().has_value();
    // The line for an empty list doubles as the loading notice; while older records are present, a
    // reload therefore shows no notice.
    _recordsEmpty->setVisible(shares.isEmpty());
    _recordsEmpty->setText(_controller->operation() == OrvexResearchShareOp::list
            ? QStringLiteral("Loading links…")
            : QStringLiteral("No links have been published for this research."));
    int index = 0;
    for (const OrvexResearchShareRecord &record : shares) {
        // Rows are keyed by record id, and the factory runs when a new row is needed. It wires the
        // row to confirmRevoke(), with the id supplied by the row at the click.
        OrvexResearchShareRecordRow *row
            = _records->take(QStringLiteral("orvex-research-share-record-") + record.id, [this] {
                  return new OrvexResearchShareRecordRow([this](QString id) {
                      spawn(this, confirmRevoke(std::move(id)), ignoreFailure);
                  });
              });
        row->showRecord(record, busy);
        // Only rows out of place move, so a refresh keeps focus and hover.
        if (QLayoutItem *item = _recordsColumn->itemAt(index); !item || item->widget() != row) {
            // With rows A and B in place and a new record C first, C is inserted at 0, which moves
            // A to 1 and B to 2, so neither is touched. For a row not yet in the column,
            // removeWidget() does nothing.
            _recordsColumn->removeWidget(row);
            _recordsColumn->insertWidget(index, row);
        }
        ++index;
    }
    // Must follow the loop, since it ends the pass in which the rows still in use were taken.
    _records->finish();
}

// The id is taken by value because the coroutine outlives the click that started it; a reference
// could dangle while the question is open.
QCoro::Task<> OrvexResearchShareSheet::confirmRevoke(QString shareId)
{
    const QPointer<OrvexResearchShareSheet> self(this);
    const QString title = QStringLiteral("Revoke this link?");
    const QString message
        = QStringLiteral("Anyone who has the link will no longer be able to open it. This cannot "
                         "be undone; you can publish a new link later.");
    const QString confirmLabel = QStringLiteral("Revoke link");
    const ConfirmationOptions options {.isDestructive = true};
    const bool confirmed
        = co_await showConfirmationDialog(this, title, message, confirmLabel, options);
    // The sheet may be gone by the time the question is answered. The guard has to be tested
    // first, because _controller is a member and reading it through a destroyed sheet would be
    // invalid.
    if (!self || !confirmed || !_controller)
        co_return;
    co_await _controller->revoke(std::move(shareId));
}

namespace {

// The dialog over `context`'s window, placed anew whenever its content changes.
ModalOverlay *openShareDialog(QWidget *context, OrvexResearchShareSheet *sheet)
{
    auto *body = new ShareScroll(sheet);
    DialogFrame frame;
    frame.title = QStringLiteral("Share this research");
    frame.body = body;
    frame.confirmLabel = QStringLiteral("Close");
    frame.maxWidth = kDialogWidth;
    frame.confirmKey = QStringLiteral("orvex-research-share-close");
    ModalOverlay *overlay = openDialogFrame(context, std::move(frame));
    // The dialog's card around the body.
    QWidget *card = body->parentWidget();
    const auto place = [card, body](QSize offered) {
        // The scroll area does not pass its content's changes up, so the card measures anew.
        body->updateGeometry();
        return shareDialogPlacement(offered, card->sizeHint().height());
    };
    overlay->setPlacement(place);
    body->setContentChanged([overlay, place] { overlay->setPlacement(place); });
    return overlay;
}

} // namespace

QCoro::Task<> showOrvexResearchShareSheet(QWidget *context,
    OrvexResearchSharesController &controller, QString origin, bool canShare, QString disabledText,
    OrvexResearchShareSheet::OpenLink onOpenLink)
{
    auto *sheet = new OrvexResearchShareSheet(
        controller, std::move(origin), canShare, disabledText, std::move(onOpenLink));
    ModalOverlay *overlay = openShareDialog(context, sheet);
    // The dialog has a single closing button, so the answer's value is ignored; awaiting it just
    // keeps the caller suspended until the dialog is closed.
    co_await overlay->answer();
}

} // namespace orvex

#include "moc_orvex_research_share_sheet.cpp"
