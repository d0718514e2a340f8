/*
 * Builds the screen that compares two runs: a row with the back button above a scroll area holding
 * the comparison view. The view gets its services as callbacks, through which opening a run or a
 * piece of evidence comes back to this page and on to the page state. That state is held weakly
 * and tested whenever a callback runs, while the preferences are a plain reference and must
 * outlive the page.
 */
#include "app/research/page/orvex_research_compare_page.h"

#include "app/core/external_opener.h"
#include "app/research/compare/orvex_research_comparison_view.h"
#include "app/research/evidence/orvex_research_evidence_drawer.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/research/report/orvex_research_dossier_reference.h"
#include "app/shared/external_url_dialog.h"
#include "app/ui/kit_button.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kBackIcon = 0xe5c4; // arrow_back

} // namespace

OrvexResearchComparePage::OrvexResearchComparePage(
    OrvexResearchPageState &state, Clock &clock, UiPreferences &preferences, QWidget *parent)
    : QWidget(parent), _state(&state), _preferences(preferences)
{
    setObjectName(QStringLiteral("orvex-research-compare-page"));
    // Given the page as parent, this becomes its layout. Widgets and layouts added below pass into
    // the page's ownership, which is why they are created without a parent and not deleted here.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(16, 12, 16, 4);
    auto *back = new KitButton(KitButton::Kind::text, QStringLiteral("Back to research"));
    back->setObjectName(QStringLiteral("orvex-research-compare-back"));
    back->setGlyph(kBackIcon);
    // `this` as context object ends the connection together with the page.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (_state)
            _state->backToResearch();
    });
    backRow->addWidget(back);
    backRow->addStretch(1);
    column->addLayout(backRow);

    // The last two callbacks capture the page, so the services must not be called after it is
    // gone.
    OrvexResearchComparisonServices services {clock,
        {.confirmExternalUrl = confirmExternalUrlWithDialog,
            .openExternal = [](const QUrl &address) { ExternalOpener::open(address.toString()); }},
        [this](const QString &runId, const QString &reference) { openEvidence(runId, reference); },
        [this](const QString &runId) {
            if (!_state)
                return;
            // Only the run is filled in; the target's other fields keep their defaults.
            OrvexResearchTarget target;
            target.runId = runId;
            spawn(_state, _state->apply(target), ignoreFailure);
        }};
    auto *padded = new QWidget;
    auto *paddedColumn = new QVBoxLayout(padded);
    paddedColumn->setContentsMargins(12, 12, 12, 12);
    paddedColumn->addWidget(
        new OrvexResearchComparisonView(state.comparison(), std::move(services)));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("orvex-research-compare-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar switched off, anything
    // that cannot shrink to that width is cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the widget's autoFillBackground on, so the call that turns it
    // off has to come afterwards.
    scroll->setWidget(padded);
    // The page's own background shows through; the scroll area would paint the system's.
    padded->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

void OrvexResearchComparePage::openEvidence(const QString &runId, const QString &reference)
{
    if (!_state)
        return;
    // The reference is split into an evidence id and a pointer. Without an id nothing opens, and
    // the loader's run stays as it was.
    const OrvexResearchEvidenceReference target = splitOrvexResearchEvidenceReference(reference);
    if (target.evidenceId.isEmpty())
        return;
    // The run is set before the evidence is shown, because the same loader is handed to the drawer
    // and has to refer to this run by then.
    _state->evidence().setRun(runId);
    showOrvexResearchEvidence(this, target.evidenceId, _state->evidence(), _preferences,
        OrvexResearchInputMode::refresh, target.pointer);
}

} // namespace orvex

#include "moc_orvex_research_compare_page.cpp"
