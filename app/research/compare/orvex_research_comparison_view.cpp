/*
 * Shows the controller's state by throwing away all content and building it again on each
 * `changed` signal. The loaded form also depends on the width, so a resize rebuilds it, but only
 * when the width crosses `kWideWidth`. `_builtWide` links the two paths: `rebuild` records the
 * form it built, and `resizeEvent` compares the new width with it. The view only reads the
 * controller and never starts a comparison itself.
 */
#include "app/research/compare/orvex_research_comparison_view.h"

#include "app/research/compare/orvex_research_comparison_controller.h"
#include "app/research/compare/orvex_research_comparison_sides.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Object names of the loaded box, which tell from outside which of the two forms was built.
const QString kWideKey = QStringLiteral("orvex-research-comparison-wide");
const QString kStackedKey = QStringLiteral("orvex-research-comparison-stacked");

QWidget *centredRing()
{
    // The box has no parent yet; adding it to the view's column gives it one. Equal stretches on
    // both sides keep the ring in the middle.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->addStretch(1);
    row->addWidget(new ProgressRing(24, 2.5, &accent));
    row->addStretch(1);
    return box;
}

} // namespace

OrvexResearchComparisonView::OrvexResearchComparisonView(
    OrvexResearchComparisonController &controller, OrvexResearchComparisonServices services,
    QWidget *parent)
    : QWidget(parent), _controller(&controller), _services(std::move(services))
{
    setObjectName(QStringLiteral("orvex-research-comparison-view"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The signal reports later changes only, so the direct `rebuild` below is needed to show what
    // the controller already holds. Both need `_column` to exist.
    connect(&controller, &OrvexResearchComparisonController::changed, this,
        &OrvexResearchComparisonView::rebuild);
    rebuild();
}

void OrvexResearchComparisonView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing from 800 to 770 keeps the widgets, and going on to 750 rebuilds them stacked;
    // exactly 760 counts as wide. In the other states `_builtWide` is empty and a resize does
    // nothing here.
    if (_builtWide && *_builtWide != (event->size().width() >= kWideWidth))
        rebuild();
}

void OrvexResearchComparisonView::rebuild()
{
    // `takeAt` hands over the item, and deleting an item does not delete its widget, so the widget
    // goes first. The stretch item has no widget, and deleting null does nothing.
    while (QLayoutItem *item = _column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Cleared on every pass, so only the loaded branch leaves a form for `resizeEvent` to compare.
    _builtWide.reset();
    // The `QPointer` turns null once the controller is destroyed; the view then stays empty.
    if (!_controller)
        return;
    switch (_controller->status()) {
    case OrvexResearchComparisonStatus::idle:
        _column->addWidget(new StyledText(
            QStringLiteral("Choose two different saved runs to compare."), {13}, &muted));
        break;
    case OrvexResearchComparisonStatus::loading:
        _column->addWidget(centredRing());
        break;
    case OrvexResearchComparisonStatus::failed: {
        auto *notice = new Notice(_controller->errorMessage().value_or(
                                      QStringLiteral("The comparison could not be loaded.")),
            NoticeTone::caution);
        notice->setObjectName(QStringLiteral("orvex-research-compare-error"));
        _column->addWidget(notice);
        break;
    }
    case OrvexResearchComparisonStatus::loaded:
        // During a resize event `width()` already gives the new width, so this agrees with the
        // test in `resizeEvent`.
        _builtWide = width() >= kWideWidth;
        _column->addWidget(loadedLayout(*_builtWide));
        break;
    }
    _column->addStretch(1);
}

QWidget *OrvexResearchComparisonView::loadedLayout(bool wide)
{
    // Called only in the loaded state. It needs a comparison to be held and two runs in it, since
    // both sides are read by index below.
    const OrvexResearchComparison &comparison = *_controller->comparison();
    const QList<OrvexResearchComparedRun> sides
        = orvexResearchOrderedSides(comparison, _controller->leftRunId());
    auto *box = new QWidget;
    box->setObjectName(wide ? kWideKey : kStackedKey);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(orvexResearchCompatibilityBox(comparison.compatibility));
    column->addSpacing(14);
    for (const QString &title : orvexResearchComparisonSections()) {
        column->addWidget(new StyledText(title, {15, 700}, &ink));
        column->addSpacing(6);
        // The letters follow the ordered sides, so 'a' goes with the left run whatever order the
        // runs arrived in.
        QWidget *a = orvexResearchComparisonCell(sides[0], 'a', title, _services);
        QWidget *b = orvexResearchComparisonCell(sides[1], 'b', title, _services);
        if (wide) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(a, 1);
            row->addWidget(b, 1);
            column->addLayout(row);
        } else {
            column->addWidget(a);
            column->addSpacing(8);
            column->addWidget(b);
        }
        column->addSpacing(14);
    }
    return box;
}

} // namespace orvex

#include "moc_orvex_research_comparison_view.cpp"
