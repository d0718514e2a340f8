/*
 * Splits dissent lines into structured rulings and free remarks, and words rulings for display. A
 * strict pattern decides which lines are rulings; the per-change map then keeps those that point
 * at a proposed change. The text helpers go the other way, from a raw change to its explanation,
 * to a short phrase, to the lead sentence that takes the phrase.
 */
#include "app/research/report/orvex_research_dossier_decisions.h"

#include "app/research/report/orvex_research_dossier_narrative.h"
#include "app/research/report/orvex_research_node_labels.h"

#include <QRegularExpression>
#include <QSet>

namespace orvex {

OrvexResearchDissent parseOrvexResearchDissent(const QStringList &lines)
{
    // Expects "ACCEPT <uuid>#/claims/3 :: a,b :: Reason". Indices have no leading zero and at most
    // 16 digits. The fourth group, the comma-separated names, is checked but not stored, which is
    // why the rationale is group 5.
    static const QRegularExpression decisionPattern(QStringLiteral(
        R"(^(ACCEPT|REJECT) ([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})#)"
        R"((/recommendation|/thesis|/claims/(?:0|[1-9][0-9]{0,15})|)"
        R"(/proposed_changes/(?:0|[1-9][0-9]{0,15})) :: ([^\s,:]+(?:,[^\s,:]+)*) :: (\S[\s\S]*)\z)"));
    OrvexResearchDissent dissent;
    QSet<QString> seen;
    for (const auto &line : lines) {
        const auto match = decisionPattern.match(line);
        if (match.hasMatch()) {
            dissent.decisions.append(
                {match.captured(1), match.captured(2), match.captured(3), match.captured(5)});
            continue;
        }
        // Remarks are compared in this form but stored as written, so of "Keep cash" and "keep
        // CASH" the first survives. Rulings are not deduplicated.
        const QString normalized = line.simplified().toLower();
        if (!normalized.isEmpty() && !seen.contains(normalized)) {
            seen.insert(normalized);
            dissent.lines.append(line);
        }
    }
    return dissent;
}

QHash<QString, OrvexResearchChangeDecision> orvexResearchDecisionsByChange(
    const std::optional<QStringList> &lines)
{
    static const QRegularExpression changePointer(QStringLiteral(R"(^/proposed_changes/(\d+)\z)"));
    QHash<QString, OrvexResearchChangeDecision> byChange;
    if (!lines)
        return byChange;
    // The loop keeps the temporary result alive, so its decisions can be moved from.
    for (auto &decision : parseOrvexResearchDissent(*lines).decisions) {
        const auto match = changePointer.match(decision.pointer);
        if (!match.hasMatch())
            continue;
        // Build the key before the move below, which may empty artifactId. The parser's limit of
        // 16 digits means the conversion can't overflow.
        const QString key = decision.artifactId + QStringLiteral("#/proposed_changes/")
            + QString::number(match.capturedView(1).toULongLong());
        byChange.insert(key, std::move(decision));
    }
    return byChange;
}

QString orvexResearchChangeExplanation(const QString &change)
{
    // Looser than the ruling pattern: the pointer may be any run of non-space characters.
    static const QRegularExpression changePattern(
        QStringLiteral(R"(^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}#/\S+ :: )"
                       R"([^\s,:]+(?:,[^\s,:]+)* :: (\S[\s\S]*)\z)"));
    const auto match = changePattern.match(change);
    return (match.hasMatch() ? match.captured(1) : change).trimmed();
}

QString orvexResearchChangeSummary(const QString &change, const json::Object &payload)
{
    QString summary
        = resolveOrvexResearchNarrativeText(orvexResearchChangeExplanation(change), payload)
              .trimmed();
    // These steps depend on their order: "To Trim the position." loses its full stop, then "To ",
    // and only then is the new first letter lowered, giving "trim the position".
    if (summary.endsWith(u'.'))
        summary.chop(1);
    if (summary.startsWith(u"To ") || summary.startsWith(u"to "))
        summary.remove(0, 3);
    // Two leading capitals suggest an abbreviation, so "ETF weight down" keeps its case.
    if (summary.size() >= 2 && summary[0].isUpper() && !summary[1].isUpper())
        summary[0] = summary[0].toLower();
    return summary;
}

QString orvexResearchDecisionLead(
    bool accepted, const std::optional<QString> &role, const QString &summary)
{
    QString reviewer = QStringLiteral("a risk reviewer");
    if (role) {
        const QString name = orvexResearchRiskRoleName(*role);
        // A role named just "Risk" would add nothing, so it keeps the generic wording.
        if (name != u"Risk")
            reviewer = QStringLiteral("the ") + name.toLower() + QStringLiteral(" reviewer");
    }
    return (accepted ? QStringLiteral("Accepted ") : QStringLiteral("Rejected ")) + reviewer
        + QStringLiteral("'s proposal to ") + summary + u':';
}

} // namespace orvex
