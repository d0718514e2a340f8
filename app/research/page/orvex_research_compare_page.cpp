#include "app/research/page/orvex_research_compare_page.h"

#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/filled_box.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kBackIcon = 0xe5c4; // arrow_back

std::optional<OrvexResearchRunSummary> summaryOf(
    const OrvexResearchHistoryController &history, const QString &runId)
{
    for (const OrvexResearchRunSummary &run : history.runs()) {
        if (run.id == runId)
            return run;
    }
    return std::nullopt;
}

} // namespace

OrvexResearchComparePage::OrvexResearchComparePage(OrvexResearchPageState &state, QWidget *parent)
    : QWidget(parent), _state(&state)
{
    setObjectName(QStringLiteral("orvex-research-compare-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(16, 12, 16, 4);
    auto *back = new KitButton(KitButton::Kind::text, QStringLiteral("Back to research"));
    back->setObjectName(QStringLiteral("orvex-research-compare-back"));
    back->setGlyph(kBackIcon);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (_state)
            _state->backToResearch();
    });
    backRow->addWidget(back);
    backRow->addStretch(1);
    column->addLayout(backRow);
    _cardsBox = new QWidget;
    _cards = new QHBoxLayout(_cardsBox);
    _cards->setContentsMargins(12, 12, 12, 12);
    _cards->setSpacing(12);
    column->addWidget(_cardsBox);
    column->addStretch(1);
    refresh();
}

void OrvexResearchComparePage::refresh()
{
    if (!_state || _state->comparePair() == _shownPair)
        return;
    _shownPair = _state->comparePair();
    while (QLayoutItem *item = _cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_shownPair)
        return;
    _cards->addWidget(buildRunCard(0, _shownPair->first), 1);
    _cards->addWidget(buildRunCard(1, _shownPair->second), 1);
}

QWidget *OrvexResearchComparePage::buildRunCard(int index, const QString &runId)
{
    auto *card = new FramedGroup(&surface, 4);
    card->setObjectName(QStringLiteral("orvex-research-compare-run-%1").arg(index));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    const std::optional<OrvexResearchRunSummary> summary = summaryOf(_state->history(), runId);
    column->addWidget(new StyledText(
        summary ? summary->symbol : QStringLiteral("Research run"), {15, 700}, &ink));
    if (summary) {
        column->addWidget(new StyledText(
            orvexResearchJobStatusText(summary->status, summary->rawStatus), {12, 500}, &muted));
    }
    column->addWidget(new StyledText(runId, {11, 400}, &muted));
    column->addSpacing(6);
    auto *open = new KitButton(KitButton::Kind::outlined, QStringLiteral("Open this run"));
    open->setObjectName(QStringLiteral("orvex-research-compare-open-%1").arg(index));
    connect(open, &QAbstractButton::clicked, this, [this, runId] {
        if (!_state)
            return;
        OrvexResearchTarget target;
        target.runId = runId;
        spawn(_state, _state->apply(target), ignoreFailure);
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    return card;
}

} // namespace orvex

#include "moc_orvex_research_compare_page.cpp"
