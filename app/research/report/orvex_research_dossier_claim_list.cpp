/*
 * Turns normalized claims into a column of bordered cards. The list builds one card per claim,
 * which stacks a type row, the statement, an optional nested card for the recorded figure and the
 * evidence chips. The figure card takes its value line and details from the two public text
 * functions, which need no widgets. The run id and the evidence handler are passed down through
 * every level to the citation chips, and the claim's position in the list names both cards.
 */
#include "app/research/report/orvex_research_dossier_claim_list.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/ui/flow_layout.h"
#include "app/ui/research_paragraph.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {
namespace {

// Order and duplicates are kept, because the chips are numbered by position in this list.
QStringList dossierEvidenceIds(const QList<OrvexResearchNormalizedSourceRef> &refs)
{
    QStringList ids;
    ids.reserve(refs.size());
    for (const auto &ref : refs)
        ids.append(ref.evidenceId);
    return ids;
}

// A fact's citation chips under `label`; a fact without such references adds no widget.
void addFactLinks(QVBoxLayout &column, const QString &runId,
    const QList<OrvexResearchNormalizedSourceRef> &refs, const QString &label,
    const OrvexResearchEvidenceHandler &open)
{
    // Skipping the widget, rather than adding a hidden one, keeps a fact without references free
    // of an empty row.
    if (!refs.isEmpty())
        column.addWidget(
            new OrvexResearchEvidenceLinks(runId, dossierEvidenceIds(refs), label, open));
}

// Both card builders cast this box's layout() to QVBoxLayout, so the column installed here has to
// remain one.
TintedBox *dossierBorderedBox(const QMargins &padding)
{
    auto *box = new TintedBox({.fill = &surface, .fillOpacity = 0, .border = &line, .radius = 6});
    auto *column = builderColumn(box, 0);
    column->setContentsMargins(padding);
    // Its lines take the card's width: at their hinted width a wrapped value lost its second line.
    column->setAlignment(Qt::AlignTop);
    box->setMaximumWidth(kOrvexResearchTextWidth);
    return box;
}

// `index` is the position of the enclosing claim, so figure card 2 belongs to claim card 2 and
// numbers may be skipped where a claim has no figure.
QWidget *dossierNumericFactCard(const QString &runId,
    const OrvexResearchNormalizedNumericFact &fact, const OrvexResearchEvidenceHandler &open,
    const QString &index)
{
    auto *card = dossierBorderedBox({10, 10, 10, 10});
    card->setObjectName(QStringLiteral("orvex-research-numeric-fact-") + index);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(builderText(QStringLiteral("Recorded in this run"), {11, 600}, &muted));
    column->addWidget(
        new ResearchParagraph(orvexResearchNumericFactValueText(fact), textFont({14, 700}), &ink));
    const QStringList details = orvexResearchNumericFactDetails(fact);
    // The wrapping row has a top margin of 4, so it is created only when there is a detail to
    // show.
    if (!details.isEmpty()) {
        auto *wrap = new QWidget;
        auto *flow = new FlowLayout(wrap, 10, 4);
        flow->setContentsMargins(0, 4, 0, 0);
        for (const auto &detail : details)
            flow->addWidget(builderText(detail, {11, 400}, &muted));
        column->addWidget(wrap);
    }
    // Source values and calculation inputs are separate rows, and the chips in each start again at
    // 1.
    addFactLinks(*column, runId, fact.sources, QStringLiteral("Source values"), open);
    addFactLinks(*column, runId, fact.inputRefs, QStringLiteral("Calculation inputs"), open);
    return card;
}

QWidget *dossierClaimCard(const QString &runId, const OrvexResearchNormalizedClaim &claim,
    const json::Object &payload, const OrvexResearchProseContext &context, const QString &index)
{
    auto *card = dossierBorderedBox({12, 12, 12, 12});
    card->setObjectName(QStringLiteral("orvex-research-claim-") + index);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(6);
    typeRow->addWidget(
        new OrvexResearchBadge(claim.typeLabel, textFont({11, 700}), {&ink, nullptr, &line}));
    // The stretch of 1 gives the description the width left over by the badge.
    typeRow->addWidget(builderText(claim.typeDescription, {11, 400}, &muted), 1);
    column->addLayout(typeRow);
    column->addSpacing(6);
    column->addWidget(new OrvexResearchProse(claim.statement, payload, context));
    if (claim.numericFact) {
        column->addSpacing(8);
        column->addWidget(
            dossierNumericFactCard(runId, *claim.numericFact, context.openEvidence, index));
    }
    // Added even when the claim has no evidence ids: the links widget then hides itself, so no
    // check is needed here.
    column->addWidget(new OrvexResearchEvidenceLinks(
        runId, claim.evidenceIds, QStringLiteral("Evidence"), context.openEvidence));
    return card;
}

} // namespace

// An unavailable fact gets its text built here and its displayText is ignored. With a missing
// reason of "not reported" the line reads "Value not available: not reported"; a missing or empty
// reason leaves off the colon too.
QString orvexResearchNumericFactValueText(const OrvexResearchNormalizedNumericFact &fact)
{
    if (fact.available)
        return fact.displayText;
    QString text = QStringLiteral("Value not available");
    if (fact.missingReason && !fact.missingReason->isEmpty())
        text += QStringLiteral(": ") + *fact.missingReason;
    return text;
}

QStringList orvexResearchNumericFactDetails(const OrvexResearchNormalizedNumericFact &fact)
{
    QStringList details;
    const QString raw = fact.value.value_or(QString());
    // The exact figure is listed only when formatting changed it. A raw value of "1250000" with
    // currency "USD" and a different display text gives "Exact: 1250000 USD"; if both texts are
    // equal the line would merely repeat the card's value. An unavailable fact from the parser has
    // no value and so no such line.
    if (!raw.isEmpty() && raw != fact.displayText)
        details.append(
            QStringLiteral("Exact: ") + raw + (fact.currency ? u' ' + *fact.currency : QString()));
    // Basis and period are plain strings for which empty means absent, and they are listed for
    // unavailable facts as well.
    if (!fact.basis.isEmpty())
        details.append(QStringLiteral("Basis: ") + fact.basis);
    if (!fact.period.isEmpty())
        details.append(QStringLiteral("Period: ") + fact.period);
    if (fact.calculationId)
        details.append(QStringLiteral("Calculation: ") + *fact.calculationId);
    if (fact.assumption)
        details.append(QStringLiteral("Assumption: ") + *fact.assumption);
    return details;
}

OrvexResearchClaimList::OrvexResearchClaimList(const QString &runId,
    const QList<OrvexResearchNormalizedClaim> &claims, const json::Object &payload,
    const OrvexResearchProseContext &context, QWidget *parent)
    : QWidget(parent)
{
    auto *column = builderColumn(this, 10);
    // The column is already installed at this point, so an empty list is a hidden widget that
    // still has a layout.
    if (claims.isEmpty()) {
        hide();
        return;
    }
    // The position becomes part of the object names, so reordering the claims changes which card a
    // name refers to.
    for (qsizetype index = 0; index < claims.size(); ++index)
        column->addWidget(
            dossierClaimCard(runId, claims[index], payload, context, QString::number(index)));
}

} // namespace orvex

#include "moc_orvex_research_dossier_claim_list.cpp"
