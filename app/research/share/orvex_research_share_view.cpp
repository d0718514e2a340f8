/*
 * Formats the share dialog's single lines from records that are already parsed. The functions keep
 * no state and touch no widgets; the preview panel and the record rows call them and display the
 * result. Gaps in the data are worded here, such as "summary only" for an empty layer list.
 */
#include "app/research/share/orvex_research_share_view.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

namespace {

QString layersText(const QStringList &layers)
{
    return layers.isEmpty() ? QStringLiteral("summary only") : layers.join(QStringLiteral(", "));
}

} // namespace

QString orvexResearchShareHeadline(const OrvexResearchSharedProjection &projection)
{
    const QString recommendation
        = projection.recommendation.isEmpty() ? QStringLiteral("none") : projection.recommendation;
    // All values go into one arg() call, which replaces the markers in a single pass, so a percent
    // sign and digit inside a server text are not taken for another marker.
    return QStringLiteral("%1 · %2 %3 · recommendation %4 · validity %5")
        .arg(projection.symbol, QString::number(projection.horizon.duration),
            projection.horizon.rawUnit, recommendation, projection.validity);
}

QString orvexResearchShareEvidenceLine(const OrvexResearchSharedProjection &projection)
{
    QString line = QStringLiteral("%1 evidence summaries").arg(projection.evidence.items.size());
    QStringList withheld;
    // Zero counts are skipped: with 4 items, 5 analyst_reports and 0 debate, the line reads "4
    // evidence summaries · withheld by the server: 5 analyst_reports".
    for (const auto &[name, count] : projection.withheld) {
        if (count > 0)
            withheld.append(QStringLiteral("%1 %2").arg(count).arg(name));
    }
    if (!withheld.isEmpty())
        line += QStringLiteral(" · withheld by the server: ") + withheld.join(QStringLiteral(", "));
    return line;
}

QString orvexResearchShareHashLine(const OrvexResearchSharePreview &preview)
{
    return QStringLiteral("Reviewed view %1 · %2 bytes · layers %3")
        .arg(preview.projectionHash.left(16))
        .arg(preview.sizeBytes)
        .arg(layersText(preview.layerWires));
}

QString orvexResearchShareRecordLine(const OrvexResearchShareRecord &record)
{
    return QStringLiteral("Layers: %1 · view %2")
        .arg(layersText(record.layerWires), record.projectionHash.left(12));
}

std::optional<QString> orvexResearchShareAssessmentLine(const json::Object &evidenceQuality)
{
    // The hash decides whether there is a line at all, so a missing or non-string one yields
    // nothing, while the versions merely have "unknown" as their fallback.
    const json::Value *hash = research::at(evidenceQuality, "assessment_hash");
    if (!hash || !hash->is_string())
        return std::nullopt;
    const auto versionOf = [&evidenceQuality](std::string_view key) {
        return research::textForm(research::at(evidenceQuality, key), QStringLiteral("unknown"));
    };
    return QStringLiteral("%1 · policy %2 · checker %3")
        .arg(research::textOr(hash), versionOf("policy_version"), versionOf("checker_version"));
}

} // namespace orvex
