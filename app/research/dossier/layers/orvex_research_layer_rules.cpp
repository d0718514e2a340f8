/*
 * Reads stages and loosely typed JSON and turns them into the values and wording the report layers
 * show. Missing fields or ones of the wrong type lead to an empty or fallback text, so callers
 * need not check the payload first. All functions are free of state and build no widgets.
 */
#include "app/research/dossier/layers/orvex_research_layer_rules.h"

#include "app/models/decimal_text.h"
#include "app/research/orvex_research_json.h"
#include "app/research/report/orvex_research_verdict.h"

#include <algorithm>

namespace orvex {

QList<qint64> orvexResearchRoundsFor(
    const QList<OrvexResearchStageView> &stages, const QStringList &prefixes)
{
    QList<qint64> rounds;
    for (const OrvexResearchStageView &stage : stages) {
        const bool matches = std::any_of(prefixes.cbegin(), prefixes.cend(),
            [&stage](const QString &prefix) { return stage.rawNodeKey.startsWith(prefix); });
        // Two sides of one round share its number, so repeats are dropped: rounds 2, 1, 2 end as
        // 1, 2 after the sort.
        if (matches && !rounds.contains(stage.round))
            rounds.append(stage.round);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds;
}

// Returns the first match, or with `last` the final one, for lists that hold a key more than once.
// The pointer leads into `stages` and is null when nothing matches.
const OrvexResearchStageView *orvexResearchStageNamed(
    const QList<OrvexResearchStageView> &stages, QStringView nodeKey, bool last)
{
    const OrvexResearchStageView *found = nullptr;
    for (const OrvexResearchStageView &stage : stages) {
        if (stage.rawNodeKey != nodeKey)
            continue;
        found = &stage;
        if (!last)
            break;
    }
    return found;
}

QString orvexResearchRawHorizonText(const json::Value *horizon)
{
    if (!horizon || !horizon->is_object())
        return {};
    const json::Object &map = horizon->get_object();
    QStringList parts;
    const json::Value *duration = research::at(map, "duration");
    const QString unit = orvexResearchPayloadText(map, "unit");
    // A duration counts only with a unit, so the number 6 alone is left out. The style stands on
    // its own, with "long_term" shown as "long term".
    if (duration && duration->is_number() && !unit.isEmpty())
        parts.append(shortestNumber(duration->to_number<double>()) + u' ' + unit);
    QString style = orvexResearchPayloadText(map, "style");
    if (!style.isEmpty())
        parts.append(style.replace(u'_', u' '));
    return parts.join(QStringLiteral(" · "));
}

QString orvexResearchSeverityLabel(const json::Value *severity)
{
    if (!severity || !severity->is_string())
        return QStringLiteral("Unrated");
    const QString text = json::toQString(severity->get_string());
    // Only the comparison uses the trimmed lower-case word: " HIGH " gives "High", while an
    // unknown "Severe" is returned as written. Blank text counts as unrated.
    const QString word = text.trimmed().toLower();
    if (word == u"low")
        return QStringLiteral("Low");
    if (word == u"medium")
        return QStringLiteral("Medium");
    if (word == u"high")
        return QStringLiteral("High");
    return word.isEmpty() ? QStringLiteral("Unrated") : text;
}

QString orvexResearchProposalSubtitle(const json::Object &proposal)
{
    const json::Value *validity = research::at(proposal, "validity");
    const std::optional<QString> word = orvexResearchRecommendationWord(
        research::textOrNone(research::at(proposal, "recommendation")));
    QString subtitle
        = validity && validity->is_string() && validity->get_string() == "actionable" && word
        ? QStringLiteral("Provisional view: ") + *word
        : QStringLiteral("No directional view: insufficient evidence");
    const QString horizon = orvexResearchRawHorizonText(research::at(proposal, "horizon"));
    if (!horizon.isEmpty())
        subtitle += QStringLiteral(" · ") + horizon;
    return subtitle;
}

OrvexResearchRebuttalTarget splitOrvexResearchRebuttalTarget(const QString &text)
{
    // Splits at the first '#', so "a#b#c" gives "a" and "b#c". Without one the whole text is the
    // id and the pointer stays empty.
    const qsizetype hash = text.indexOf(u'#');
    if (hash < 0)
        return {text, {}};
    return {text.left(hash), text.mid(hash + 1)};
}

QString orvexResearchPayloadText(const json::Object &payload, std::string_view key)
{
    return research::textOr(research::at(payload, key));
}

} // namespace orvex
