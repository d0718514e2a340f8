/*
 * Words the shared evidence summary for the preview panel: one sentence with its grade and cutoff,
 * and a card for each check result under its source family. The panel passes in its own column,
 * and the cards are appended there in order. The cards borrow their column layout from the panel's
 * header, so the two sources use each other's helpers.
 */
#include "app/research/share/orvex_research_share_quality.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/evidence/orvex_research_check_reason.h"
#include "app/research/evidence/orvex_research_evidence_quality.h"
#include "app/research/report/orvex_research_report_format.h"
#include "app/research/share/orvex_research_share_preview_panel.h"
#include "app/ui/styled_text.h"

#include <QVBoxLayout>

namespace orvex {

namespace {

// The index serves only the object name, so a card can be found by its position; the card's look
// depends on the reason alone.
QWidget *reasonCard(const OrvexResearchEvidenceReason &reason, int index)
{
    auto *card = new TintedBox({.fill = &surface, .border = &line});
    card->setObjectName(QStringLiteral("share-quality-reason-%1").arg(index));
    auto *column = orvexResearchShareColumn(card, 3);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(new StyledText(
        reason.impactLabel(), {11, 700}, reason.isBlocking() ? &negative : &warningAmber));
    column->addWidget(builderText(reason.title(), {12, 600}, &ink));
    if (const QString source = reason.sourceLabel(); !source.isEmpty())
        column->addWidget(builderText(source, {11, 400}, &muted));
    column->addWidget(builderText(reason.explanation(), {12, 400, 0, 1.35}, &ink));
    return card;
}

} // namespace

QString orvexResearchShareQualityText(const OrvexResearchSharedProjection &projection)
{
    // The grade is worked out here from the shared summary and the projection's cutoff, not from
    // the current time, which is why the sentence says that freshness is not reassessed.
    const OrvexResearchEvidenceGrade grade
        = orvexResearchSharedGrade(projection.evidenceQuality, projection.evidenceCutoff);
    return QStringLiteral("%1 · evidence cutoff %2. Source quality is distinct from the "
                          "recommendation; current freshness is not reassessed.")
        .arg(orvexResearchEvidenceGradeLabel(grade),
            formatOrvexResearchInstantUtc(QString(), projection.evidenceCutoff));
}

void addOrvexResearchShareReasons(QVBoxLayout *column, const json::Object &evidenceQuality)
{
    // The index runs on across families, which keeps the card names distinct: families with two
    // results and one result give share-quality-reason-0, -1 and -2.
    int index = 0;
    for (const OrvexResearchReasonGroup &group :
        groupOrvexResearchReasons(orvexResearchSharedReasons(evidenceQuality))) {
        auto *family = new StyledText(group.family, {11, 700}, &muted);
        family->setObjectName(QStringLiteral("share-quality-family-") + group.family);
        column->addWidget(family);
        for (const OrvexResearchEvidenceReason &reason : group.reasons)
            column->addWidget(reasonCard(reason, index++));
    }
}

} // namespace orvex
