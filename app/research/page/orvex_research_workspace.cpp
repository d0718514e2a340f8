/*
 * Places the history pane and the caller's detail pane side by side or stacked, depending on the
 * width. arrange() runs from the constructor and on resize, and rebuilds the body when the layout
 * flips: the detail pane is carried over, while the history pane and the toolbar are made anew. In
 * the narrow layout refresh() sets texts and visibility from the two controllers and _historyOpen.
 * Both controllers' changed signals, the toggle and a picked run lead back to it.
 */
#include "app/research/page/orvex_research_workspace.h"

#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/page/orvex_research_workspace_view.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kHistoryShownIcon = 0xe5ce; // expand_less
constexpr char32_t kHistoryHiddenIcon = 0xe889; // history

} // namespace

OrvexResearchWorkspace::OrvexResearchWorkspace(OrvexResearchHistoryController &history,
    OrvexResearchController &run, OrvexResearchGenerationAvailability availability,
    Callbacks callbacks, QWidget *detail, QWidget *parent)
    : QWidget(parent),
      _history(&history),
      _run(&run),
      _availability(std::move(availability)),
      _callbacks(std::move(callbacks)),
      _detail(detail),
      _root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvex-research-workspace"));
    _root->setContentsMargins(0, 0, 0, 0);
    _detail->setParent(this);
    _detail->setObjectName(QStringLiteral("orvex-research-detail-pane"));
    connect(
        &history, &OrvexResearchHistoryController::changed, this, &OrvexResearchWorkspace::refresh);
    connect(&run, &OrvexResearchController::changed, this, &OrvexResearchWorkspace::refresh);
    arrange(isOrvexResearchWorkspaceWide(width()));
}

void OrvexResearchWorkspace::setAvailability(OrvexResearchGenerationAvailability availability)
{
    // Stored as well as passed on, because a later layout flip builds a new history pane from this
    // copy.
    _availability = std::move(availability);
    if (_historyPane)
        _historyPane->setAvailability(_availability);
}

void OrvexResearchWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(isOrvexResearchWorkspaceWide(event->size().width()));
}

OrvexResearchHistoryPane *OrvexResearchWorkspace::makeHistoryPane(bool narrow)
{
    Callbacks callbacks = _callbacks;
    // The caller's own onRunSelected is dropped in both layouts: the wide pane gets none, the
    // narrow one a handler that folds the history away.
    callbacks.onRunSelected = nullptr;
    if (narrow) {
        callbacks.onRunSelected = [this](const QString &) {
            if (!_historyOpen)
                return;
            // Must be cleared before refresh(), which keeps the history visible for as long as the
            // flag is set.
            _historyOpen = false;
            refresh();
        };
    }
    auto *pane = new OrvexResearchHistoryPane(*_history, _availability, std::move(callbacks));
    pane->setObjectName(narrow ? QStringLiteral("orvex-research-history-pane-narrow")
                               : QStringLiteral("orvex-research-history-pane-wide"));
    return pane;
}

void OrvexResearchWorkspace::arrange(bool wide)
{
    // An unset _wide equals neither true nor false, so the constructor's call gets past this test
    // and builds the first body. Later calls rebuild only when the width crosses 860: shrinking
    // from 900 to 870 stops here, shrinking on to 859 does not.
    if (_wide == wide || !_history)
        return;
    _wide = wide;
    // After the first layout the detail pane is a child of the old body, so it has to move out
    // before the deletion below takes the body's children with it.
    _detail->setParent(this);
    delete _body;
    // These pointed into the deleted body. A null _narrowColumn is also how refresh() recognises
    // the wide layout.
    _narrowColumn = nullptr;
    _historyDivider = nullptr;
    _toggle = nullptr;
    _title = nullptr;
    _status = nullptr;
    _compare = nullptr;
    _body = new QWidget;
    if (wide) {
        _body->setObjectName(QStringLiteral("orvex-research-workspace-wide"));
        auto *row = new QHBoxLayout(_body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        _historyPane = makeHistoryPane(false);
        _historyPane->setFixedWidth(kOrvexResearchHistoryPaneWidth);
        row->addWidget(_historyPane);
        auto *divider = new FilledBox(&line);
        divider->setFixedWidth(1);
        row->addWidget(divider);
        row->addWidget(_detail, 1);
    } else {
        _body->setObjectName(QStringLiteral("orvex-research-workspace-narrow"));
        _narrowColumn = new QVBoxLayout(_body);
        _narrowColumn->setContentsMargins(0, 0, 0, 0);
        _narrowColumn->setSpacing(0);
        _narrowColumn->addWidget(buildNarrowToolbar());
        _historyPane = makeHistoryPane(true);
        // With the height hint ignored, the pane's share of the column comes from the stretch
        // factors and not from how tall its content would like to be.
        _historyPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        _narrowColumn->addWidget(_historyPane, 3);
        _historyDivider = new Hairline;
        _narrowColumn->addWidget(_historyDivider);
        _narrowColumn->addWidget(_detail, 3);
    }
    // Qt hides a widget when its parent is changed, so the detail pane has to be shown again.
    _detail->show();
    _root->addWidget(_body);
    // Comes last because refresh() touches the toggle, title, status, divider and pane without
    // testing them for null.
    refresh();
}

QWidget *OrvexResearchWorkspace::buildNarrowToolbar()
{
    auto *toolbar = new FilledBox(&canvas, &line);
    toolbar->setObjectName(QStringLiteral("orvex-research-narrow-toolbar"));
    auto *flow = new FlowLayout(toolbar, 8, 6);
    flow->setContentsMargins(12, 8, 12, 9);
    // Toggle, title and status share one widget, so the flow layout places them as a single item
    // beside the compare button.
    auto *heading = new QWidget;
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _toggle = new KitButton(KitButton::Kind::outlined, QString());
    _toggle->setObjectName(QStringLiteral("orvex-research-narrow-history-toggle"));
    connect(_toggle, &QAbstractButton::clicked, this, [this] {
        // The flag outlives the layout: a history opened here is open again after the window was
        // widened and narrowed.
        _historyOpen = !_historyOpen;
        refresh();
    });
    row->addWidget(_toggle);
    row->addSpacing(6);
    _title = new StyledText(QString(), {14, 700}, &ink);
    _title->setObjectName(QStringLiteral("orvex-research-narrow-title"));
    row->addWidget(_title);
    _status = new StyledText(QString(), {12, 400}, &muted);
    _status->setObjectName(QStringLiteral("orvex-research-narrow-status"));
    row->addWidget(_status);
    flow->addWidget(heading);
    _compare = new KitButton(KitButton::Kind::outlined, QStringLiteral("Compare (2)"));
    _compare->setObjectName(QStringLiteral("orvex-research-narrow-compare-button"));
    _compare->setAccessibleName(QStringLiteral("Compare 2 selected runs"));
    connect(_compare, &QAbstractButton::clicked, this, [this] {
        // The picks are read at the click, not when the button was shown, and counted again before
        // two of them are indexed.
        const QStringList picked = _history ? _history->compareRunIds() : QStringList();
        if (picked.size() == 2 && _callbacks.onCompare)
            _callbacks.onCompare(picked[0], picked[1]);
    });
    flow->addWidget(_compare);
    return toolbar;
}

void OrvexResearchWorkspace::refresh()
{
    if (!_narrowColumn || !_history)
        return;
    const bool runSelected = _history->selectedRunId().has_value();
    const bool shown = isOrvexResearchHistoryShown(runSelected, _historyOpen);
    _historyPane->setVisible(shown);
    _historyDivider->setVisible(shown);
    // An opened history yields room to the report: at 2 to 3, a height of 500 splits into about
    // 200 and 300. With no run selected the factors are equal.
    _narrowColumn->setStretchFactor(_historyPane, runSelected ? 2 : 3);
    _toggle->setText(orvexResearchHistoryToggleText(shown, int(_history->runs().size())));
    _toggle->setGlyph(shown ? kHistoryShownIcon : kHistoryHiddenIcon);
    _toggle->setAccessibleName(
        shown ? QStringLiteral("Hide research history") : QStringLiteral("Show research history"));
    // Without a selected run the history is shown whatever the flag says, so toggling would have
    // no visible effect.
    _toggle->setEnabled(runSelected);
    const OrvexResearchToolbarHeading heading = orvexResearchToolbarHeading(
        _history->selectedRunSummary(), _run ? _run->observation() : std::nullopt);
    _title->setText(heading.title.value_or(QString()));
    _title->setVisible(heading.title.has_value());
    _status->setText(heading.status.value_or(QString()));
    // A status is shown only beside a title, never alone.
    _status->setVisible(heading.title && heading.status);
    _compare->setVisible(_history->compareRunIds().size() == 2);
}

} // namespace orvex

#include "moc_orvex_research_workspace.cpp"
