/*
 * Builds the recommendation card as a single content widget that is thrown away and rebuilt
 * whenever the assessment controller reports a change. The constructor copies what it needs out of
 * the layer inputs, then calls refresh(), which derives the verdict, the facts and, outside
 * compact mode, the explanation and executive memo from those copies. Because refresh() reads
 * members only, it can run at any later time without the inputs. The outer layout and its margins
 * stay in place across rebuilds, and paintEvent() draws the card frame behind them.
 */
#include "app/research/dossier/layers/orvex_research_recommendation_header.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/dossier/layers/orvex_research_overview_facts.h"
#include "app/research/evidence/orvex_research_assessment_controller.h"
#include "app/research/evidence/orvex_research_evidence_view.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_payloads.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

// One fixed width for every fact keeps the columns even when the flow layout wraps them onto
// further rows.
constexpr int kFactWidth = 164;

QWidget *factView(const OrvexResearchHeaderFact &fact, int index)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("orvex-research-header-fact-%1").arg(index));
    box->setFixedWidth(kFactWidth);
    QVBoxLayout *column = builderColumn(box, 2);
    column->addWidget(builderText(fact.label, {11.5, 500}, &muted));
    QLabel *value = selectableBuilderText(fact.value, {13, 600}, &ink);
    value->setObjectName(QStringLiteral("orvex-research-header-value-%1").arg(index));
    column->addWidget(value);
    // A fact without a note gets no third label, so no empty row is left under its value.
    if (!fact.note.isEmpty())
        column->addWidget(builderText(fact.note, {11, 400}, &muted));
    return box;
}

} // namespace

// Returns a getter rather than a colour, so the caller hands the function itself to the text
// builder. Both none and pending leave the switch and end up muted.
ColorGetter orvexResearchVerdictColor(OrvexResearchVerdictTone tone)
{
    switch (tone) {
    case OrvexResearchVerdictTone::buy:
        return &positive;
    case OrvexResearchVerdictTone::sell:
        return &negative;
    case OrvexResearchVerdictTone::hold:
        return &ink;
    case OrvexResearchVerdictTone::none:
    case OrvexResearchVerdictTone::pending:
        break;
    }
    return &muted;
}

OrvexResearchRecommendationHeader::OrvexResearchRecommendationHeader(
    const OrvexResearchLayerInputs &inputs, bool compact,
    OrvexResearchAssessmentController *assessment, QWidget *parent)
    : QWidget(parent),
      _run(inputs.run),
      _candidate(inputs.candidate != nullptr),
      _compact(compact),
      _prose(inputs.prose),
      _assessment(assessment),
      _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvex-research-recommendation-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The report is copied by value. When no header report is found, _report stays empty, which
    // drops the memo and lets the candidate note appear.
    if (const OrvexResearchArtifact *report
        = orvexResearchHeaderReport(inputs.published, inputs.publishedLookup))
        _report = *report;
    // The copied result still carries raw pointers to an artifact and a stage that this widget
    // does not own. They are cleared so that a later refresh() cannot follow them after their
    // owners are gone; the other fields of the lookup stay usable.
    if (inputs.publishedLookup) {
        _lookup = *inputs.publishedLookup;
        _lookup->artifact = nullptr;
        _lookup->stage = nullptr;
    }
    _column->setContentsMargins(16, 14, 16, 14);
    if (_assessment) {
        connect(_assessment, &OrvexResearchAssessmentController::changed, this,
            &OrvexResearchRecommendationHeader::refresh);
    }
    refresh();
}

void OrvexResearchRecommendationHeader::refresh()
{
    // On the first call _content is null and the delete does nothing. Later, deleting the widget
    // also takes it out of _column and destroys all its children, so no pointer to a label inside
    // it may be kept between refreshes.
    delete _content;
    _content = new QWidget;
    QVBoxLayout *column = orvexResearchEvidenceColumn(_content, 0);
    column->addWidget(
        builderText(QStringLiteral("Recommendation for ") + _run.symbol, {12, 500}, &muted));
    column->addSpacing(2);
    const OrvexResearchVerdict verdict = orvexResearchVerdictFor(_run);
    const QString heading = QStringLiteral("Recommendation: ") + verdict.label;
    auto *label = builderText(heading, {22, 800}, orvexResearchVerdictColor(verdict.tone));
    label->setObjectName(QStringLiteral("orvex-research-verdict"));
    label->setAccessibleName(heading);
    label->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(label);
    if (!_compact) {
        auto *note = builderText(verdict.explanation, {12.5, 400}, &muted);
        note->setObjectName(QStringLiteral("orvex-research-verdict-note"));
        note->setMaximumWidth(kOrvexResearchTextWidth);
        column->addSpacing(4);
        column->addWidget(note);
    }
    // Needs both a candidate and the absence of a report: once a report was copied in the
    // constructor, the note is not shown.
    if (_candidate && !_report) {
        auto *candidate = builderText(QStringLiteral("A candidate final report exists but has not "
                                                     "been published, so it is not shown as the "
                                                     "recommendation."),
            {12.5, 500}, &warningAmber);
        candidate->setObjectName(QStringLiteral("orvex-research-candidate-note"));
        column->addSpacing(6);
        column->addWidget(candidate);
    }
    auto *facts = new QWidget;
    facts->setObjectName(QStringLiteral("orvex-research-header-facts"));
    auto *flow = new FlowLayout(facts, 16, 10);
    // Stands in for the record when there is no controller, including when it has been destroyed
    // since, because _assessment is a QPointer that then reads as null.
    const std::optional<OrvexResearchAssessmentRecord> none;
    const QList<OrvexResearchHeaderFact> shown
        = orvexResearchHeaderFacts(_run, _report ? &*_report : nullptr,
            _lookup ? &*_lookup : nullptr, _assessment ? _assessment->record() : none);
    for (int i = 0; i < shown.size(); ++i)
        flow->addWidget(factView(shown.at(i), i));
    column->addSpacing(12);
    column->addWidget(facts);
    // The memo stays empty without a report or in compact mode. Trimming comes after the notices
    // are stripped, so a summary made only of notices and whitespace counts as empty too.
    const QString memo = _report && !_compact ? stripOrvexResearchSummaryNotices(
                             research::textOr(research::at(_report->payload, "executive_summary")))
                                                    .trimmed()
                                              : QString();
    // A non-empty memo implies that _report is set, which is why its payload is read below without
    // another check. The disclosure sits inside this branch and so appears only together with a
    // memo.
    if (!memo.isEmpty()) {
        column->addSpacing(14);
        column->addWidget(builderText(QStringLiteral("Executive memo"), {13, 700}, &ink));
        column->addSpacing(6);
        auto *prose = new OrvexResearchProse(memo, _report->payload, _prose);
        prose->setObjectName(QStringLiteral("orvex-research-executive-memo"));
        column->addWidget(prose);
        const QString disclosure
            = research::textOr(research::at(_report->payload, "disclosure")).trimmed();
        if (!disclosure.isEmpty()) {
            auto *line = builderText(disclosure, {11.5, 400}, &muted);
            line->setObjectName(QStringLiteral("orvex-research-disclosure"));
            line->setMaximumWidth(kOrvexResearchTextWidth);
            column->addSpacing(6);
            column->addWidget(line);
        }
    }
    _column->addWidget(_content);
}

void OrvexResearchRecommendationHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardDecoration(painter, QRectF(rect()));
}

} // namespace orvex

#include "moc_orvex_research_recommendation_header.cpp"
