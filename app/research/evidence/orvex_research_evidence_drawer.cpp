/*
 * Shows an evidence detail in a layer over the host's window, as a full page when the window is
 * narrow and otherwise as a drawer sliding in from the right over a dimmed background. The
 * constructor fixes the mode, sizes the empty scroll area and then inserts the detail. Once a
 * snapshot with a cited row is present, revealCited scrolls to it a single time. The close button,
 * Escape and a press outside the sheet all end in close, which deletes the layer.
 */
#include "app/research/evidence/orvex_research_evidence_drawer.h"

#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"
#include "app/research/evidence/orvex_research_source_opener.h"
#include "app/ui/filled_box.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvex {

namespace {

constexpr int kEntranceMs = 160;
constexpr qreal kEntranceOffset = 0.08;
// 85 of 255 at full strength; paintEvent scales it by _shown, so the dimming grows with the slide.
constexpr int kBarrierAlpha = 255 / 3;

// Returned without a parent; the sheet's layout takes it over when it is added.
QWidget *evidenceSheetHeader(OrvexResearchEvidenceSheet *sheet)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 8, 10);
    auto *title = new StyledText(QStringLiteral("Frozen source"), {15, 700}, &ink);
    title->setObjectName(QStringLiteral("orvex-research-evidence-title"));
    title->setAccessibleName(QStringLiteral("Frozen source"));
    title->setAccessibleDescription(QStringLiteral("heading"));
    row->addWidget(title, 1);
    auto *close = new KitButton(KitButton::Kind::text, QStringLiteral("Close source"));
    close->setObjectName(QStringLiteral("orvex-research-evidence-close"));
    QObject::connect(close, &QAbstractButton::clicked, sheet, &OrvexResearchEvidenceSheet::close);
    row->addWidget(close);
    return header;
}

} // namespace

// The mode is read from the window width once, here. A later resize places the sheet anew but does
// not turn a drawer into a page.
OrvexResearchEvidenceSheet::OrvexResearchEvidenceSheet(
    QWidget *context, OrvexResearchEvidenceDetail *detail)
    : WindowLayer(context),
      _detail(detail),
      _page(context->window()->width() < kPageBelowWidth),
      _sheet(new FilledBox(&paper, nullptr, this)),
      _scroll(new QScrollArea),
      _entrance(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Close source"));
    _sheet->setObjectName(_page ? QStringLiteral("orvex-research-evidence-page")
                                : QStringLiteral("orvex-research-evidence-drawer"));
    auto *column = new QVBoxLayout(_sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(evidenceSheetHeader(this));
    column->addWidget(new Hairline);

    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    // Queued, so that the scroll runs after the detail's rebuild has returned and not inside its
    // signal.
    connect(detail, &OrvexResearchEvidenceDetail::contentChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, &OrvexResearchEvidenceSheet::revealCited, Qt::QueuedConnection);
    });

    if (!_page) {
        _entrance->setDuration(kEntranceMs);
        _entrance->setEasingCurve(QEasingCurve::OutCubic);
        _entrance->setStartValue(0.0);
        _entrance->setEndValue(1.0);
        connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _shown = value.toReal();
            placeSheet();
            update();
        });
        // Set before placeSheet below, so the first geometry is the shifted one and the drawer
        // does not flash at its final place.
        _shown = 0;
        _entrance->start();
    }
    // The content goes in once the shown scroll area has its final size, so that a long
    // snapshot is shaped for the width it is shown at rather than for a default one first.
    placeSheet();
    show();
    raise();
    // Runs the layout now instead of at the next event, which gives the scroll area its size
    // before the content arrives.
    column->activate();
    auto *content = new QWidget;
    auto *padded = new QVBoxLayout(content);
    padded->setContentsMargins(16, 14, 16, 20);
    // The detail arrives without a parent; from here it belongs to the content widget and is
    // deleted with the sheet.
    padded->addWidget(detail);
    padded->addStretch(1);
    _scroll->setWidget(content);
    // The scroll area fills its widget with the system palette; the sheet paints its own.
    content->setAutoFillBackground(false);
    _scroll->setWidgetResizable(true);
    // Escape reaches keyPressEvent only while the sheet or a child that passes the key on has the
    // focus.
    setFocus();
    // The detail built its first content before the connection above existed, so an item already
    // loaded is revealed by this call.
    revealCited();
}

// Deletion is deferred because the call comes from the close button's click or from this widget's
// own event handlers, which must return first.
void OrvexResearchEvidenceSheet::close()
{
    hide();
    deleteLater();
}

void OrvexResearchEvidenceSheet::placeSheet()
{
    if (_page) {
        _sheet->setGeometry(rect());
        return;
    }
    const int sheetWidth = qMin(kDrawerWidth, width());
    // The shift shrinks from 8% of the sheet's width to 0. A 500 pixel sheet in a 1200 pixel
    // window starts at x 740 and ends at 700.
    const int offset = qRound((1 - _shown) * kEntranceOffset * sheetWidth);
    _sheet->setGeometry(width() - sheetWidth + offset, 0, sheetWidth, height());
}

// Called again for each content change, it returns until a cited row exists. After the first
// success the flag stops it, so a later rebuild does not pull the reader away.
void OrvexResearchEvidenceSheet::revealCited()
{
    OrvexResearchEvidenceView *view = _detail->view();
    if (_citedRevealed || view == nullptr || view->snapshot() == nullptr
        || view->snapshot()->citedRow() < 0)
        return;
    _citedRevealed = true;
    // The rows' places are known only once the content has its width.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    OrvexResearchSnapshotList *list = view->snapshot();
    const QRect row = list->rowRect(list->citedRow());
    const QPoint top = list->mapTo(_scroll->widget(), row.topLeft());
    // Leaves a third of the viewport above the row as context: a row at 900 in a 600 pixel
    // viewport scrolls to 700. The scroll bar clamps a negative value to its minimum.
    _scroll->verticalScrollBar()->setValue(top.y() - _scroll->viewport()->height() / 3);
}

void OrvexResearchEvidenceSheet::paintEvent(QPaintEvent *)
{
    // The page covers the whole layer, so there is nothing to dim.
    if (_page)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(kBarrierAlpha * _shown)));
}

void OrvexResearchEvidenceSheet::mousePressEvent(QMouseEvent *event)
{
    // Presses that the sheet's children leave unhandled propagate here too, so the position
    // decides whether the press was outside.
    if (!_sheet->geometry().contains(event->position().toPoint()))
        close();
}

void OrvexResearchEvidenceSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WindowLayer::keyPressEvent(event);
}

void OrvexResearchEvidenceSheet::resizeEvent(QResizeEvent *event)
{
    WindowLayer::resizeEvent(event);
    placeSheet();
}

// The detail needs a callback that knows the sheet, and the sheet needs the detail. The callback
// therefore shares a pointer slot that is filled last; it reads null again once the sheet is
// deleted, and opening a source then does nothing.
OrvexResearchEvidenceSheet *showOrvexResearchEvidence(QWidget *host, const QString &evidenceId,
    OrvexResearchEvidenceLoader &loader, UiPreferences &preferences,
    OrvexResearchInputMode inputMode, std::optional<QString> pointer)
{
    // The sheet is the confirmation's context, and it exists only after its detail.
    auto context = std::make_shared<QPointer<QWidget>>();
    // The callback keeps this bare pointer, so the preferences must outlive the sheet.
    UiPreferences *chosen = &preferences;
    auto *detail = new OrvexResearchEvidenceDetail(loader, evidenceId, std::move(pointer),
        inputMode, [context, chosen](const QString &address) {
            if (QWidget *over = context->data())
                spawn(over, openOrvexResearchSourceUrl(over, *chosen, address), ignoreFailure);
        });
    auto *sheet = new OrvexResearchEvidenceSheet(host, detail);
    *context = sheet;
    return sheet;
}

} // namespace orvex

#include "moc_orvex_research_evidence_drawer.cpp"
