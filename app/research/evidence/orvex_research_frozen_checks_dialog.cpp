/*
 * Shows a page of frozen source checks held by the assessment controller, in a modal card. The
 * dialog keeps no copy of the page: each changed signal leads to refresh, which builds a new list
 * from the controller's state and swaps it into the scroll area. The "Next checks" button only
 * starts a load, and the result comes back through that same signal. Below the checks, a metadata
 * widget lists the page's sources, contexts and facts, and the open function wires the dialog to
 * the overlay that holds it.
 */
#include "app/research/evidence/orvex_research_frozen_checks_dialog.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_frozen_checks_text.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr TextStyle kSmallText {11.5, 400, 0, 1.35};
constexpr TextStyle kHeadlineText {12.5, 600};
constexpr int kItemGap = 14;

// The lines share one label, so a mouse selection can run across the whole block. The key becomes
// the object name and carries the index that tells blocks of one kind apart.
QLabel *frozenBlock(const QStringList &lines, const QString &key, QWidget *parent)
{
    QLabel *block = selectableBuilderText(lines.join(u'\n'), kSmallText, &muted, parent);
    block->setObjectName(key);
    return block;
}

} // namespace

// Reads the page only during construction, so the page may be replaced once this returns. Object
// names count from zero within each kind, which makes them valid for the current page and not
// lasting identifiers.
OrvexResearchFrozenMetadata::OrvexResearchFrozenMetadata(
    const OrvexResearchAssessmentCheckPage &page, OrvexResearchOpenSource openSource,
    QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = builderColumn(this, 6);
    // Full width, so that wrapped blocks get the height their lines need.
    column->setAlignment(Qt::AlignTop);
    for (qsizetype i = 0; i < page.sources.size(); ++i) {
        const json::Object &source = page.sources[i];
        column->addWidget(frozenBlock(
            orvexResearchSourceLines(source), QStringLiteral("frozen-source-%1").arg(i), this));
        // No button is made unless the source yields an archive address; its text block is shown
        // either way.
        if (const auto address = orvexResearchOriginalSecUrl(source)) {
            auto *open = new KitButton(
                KitButton::Kind::text, QStringLiteral("Open SEC original (external)"));
            open->setObjectName(QStringLiteral("frozen-source-open-%1").arg(i));
            open->setGlyph(0xE89E, 13); // open in new
            // The callback and the address are copied into the handler, since both the page and
            // the optional holding the address are gone by the time of a click.
            connect(open, &QAbstractButton::clicked, this,
                [openSource, address = *address] { openSource(address); });
            column->addWidget(open, 0, Qt::AlignLeft);
        }
    }
    for (qsizetype i = 0; i < page.contexts.size(); ++i)
        column->addWidget(frozenBlock(orvexResearchContextLines(page.contexts[i]),
            QStringLiteral("frozen-context-%1").arg(i), this));
    for (qsizetype i = 0; i < page.facts.size(); ++i)
        column->addWidget(frozenBlock(
            orvexResearchFactLines(page.facts[i]), QStringLiteral("frozen-fact-%1").arg(i), this));
}

// The controller is held through a QPointer, so it may be destroyed while the dialog is open;
// refresh and the button handler then find null. The scroll area and the button have no value
// until the body below creates them, so refresh may only run after that.
OrvexResearchFrozenChecksDialog::OrvexResearchFrozenChecksDialog(
    OrvexResearchAssessmentController &controller, const QString &requirementId,
    const QString &memberKey, OrvexResearchOpenSource openSource, QWidget *parent)
    : DialogCard(6, parent), _controller(&controller), _openSource(std::move(openSource))
{
    setObjectName(QStringLiteral("frozen-checks-dialog"));
    setFixedSize(kSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(4);
    auto *title = new StyledText(QStringLiteral("Frozen source checks"), {14, 700}, &ink);
    title->setObjectName(QStringLiteral("frozen-checks-title"));
    column->addWidget(title);
    auto *subtitle
        = new StyledText(requirementId + QStringLiteral(" · ") + memberKey, {12}, &muted);
    subtitle->setObjectName(QStringLiteral("frozen-checks-subtitle"));
    column->addWidget(subtitle);
    column->addSpacing(8);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("frozen-checks-list"));
    // Lets the list follow the viewport's width. With the horizontal bar switched off, texts have
    // to wrap at that width or their ends would be out of reach.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The card's own surface shows through, in either palette.
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    column->addSpacing(10);

    auto *buttons = new QWidget;
    auto *row = new FlowLayout(buttons, 6, 6, Qt::AlignRight);
    _next = new KitButton(KitButton::Kind::outlined, QStringLiteral("Next checks"));
    _next->setObjectName(QStringLiteral("frozen-checks-next"));
    // The handler does not touch the list. Failures of the task are ignored here because the
    // dialog shows whatever error the controller holds at the next refresh.
    connect(_next, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller, _controller->loadChecks(true), ignoreFailure);
    });
    row->addWidget(_next);
    auto *close = new KitButton(KitButton::Kind::filled, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("frozen-checks-close"));
    connect(
        close, &QAbstractButton::clicked, this, &OrvexResearchFrozenChecksDialog::closeRequested);
    row->addWidget(close);
    column->addWidget(buttons);

    connect(&controller, &OrvexResearchAssessmentController::changed, this,
        &OrvexResearchFrozenChecksDialog::refresh);
    // The first fill has to be asked for, as the controller may already hold a page and send no
    // further signal.
    refresh();
}

// Rebuilds the list completely on each call, so text selections and label pointers from the
// earlier list do not survive. Items come first, then an error if there is one, then the metadata;
// an error therefore does not hide a page that is still held.
void OrvexResearchFrozenChecksDialog::refresh()
{
    const OrvexResearchAssessmentController *controller = _controller.data();
    const bool busy = controller && controller->busy();
    // Points into the controller's own page, so it must not be kept beyond this call. It is null
    // both without a controller and without a loaded page, which lets the code below test one
    // thing.
    const OrvexResearchAssessmentCheckPage *page
        = controller && controller->checks() ? &*controller->checks() : nullptr;

    auto *content = new QWidget;
    QVBoxLayout *list = builderColumn(content, 4);
    list->setAlignment(Qt::AlignTop);
    list->setContentsMargins(0, 0, 8, 0);
    if (page) {
        for (qsizetype i = 0; i < page->items.size(); ++i) {
            const json::Object &item = page->items[i];
            QLabel *headline = selectableBuilderText(
                orvexResearchCheckItemHeadline(item), kHeadlineText, &ink, content);
            headline->setObjectName(QStringLiteral("frozen-check-item-%1").arg(i));
            list->addWidget(headline);
            int n = 0;
            // The counter restarts for each item, so the first check of the third item is named
            // "frozen-check-2-0".
            for (const json::Object *check : builderObjectsIn(item, "checks"))
                list->addWidget(frozenBlock(orvexResearchCheckLines(*check),
                    QStringLiteral("frozen-check-%1-%2").arg(i).arg(n++), content));
            list->addSpacing(kItemGap);
        }
    }
    if (controller && controller->error()) {
        QLabel *error = selectableBuilderText(*controller->error(), {12}, &negative, content);
        error->setObjectName(QStringLiteral("frozen-checks-error"));
        list->addWidget(error);
    }
    if (page)
        list->addWidget(new OrvexResearchFrozenMetadata(*page, _openSource, content));
    else if (!busy)
        list->addWidget(new StyledText(
            QStringLiteral("No frozen check page is available."), {12}, &muted, content));
    // The scroll area deletes the list it showed before.
    _scroll->setWidget(content);
    // Has to come after setWidget, which turns this property on for the widget it receives. Set
    // earlier, it would be undone and the list would paint its own background over the card.
    content->setAutoFillBackground(false);

    // An empty cursor marks the last page and removes the button. During a load it stays in place
    // but disabled, so a second click cannot start another load.
    _next->setVisible(page && !page->nextCursor.isEmpty());
    _next->setEnabled(!busy);
}

// The overlay is handed the dialog and the width it should have. Closing by the button travels as
// closeRequested to finish(0); the overlay is the connection's context, so the link ends with it.
ModalOverlay *openOrvexResearchFrozenChecksDialog(QWidget *context,
    OrvexResearchAssessmentController &controller, const QString &requirementId,
    const QString &memberKey, OrvexResearchOpenSource openSource)
{
    auto *dialog = new OrvexResearchFrozenChecksDialog(
        controller, requirementId, memberKey, std::move(openSource));
    auto *overlay
        = new ModalOverlay(context, dialog, OrvexResearchFrozenChecksDialog::kSize.width());
    QObject::connect(dialog, &OrvexResearchFrozenChecksDialog::closeRequested, overlay,
        [overlay] { overlay->finish(0); });
    return overlay;
}

} // namespace orvex

#include "moc_orvex_research_frozen_checks_dialog.cpp"
