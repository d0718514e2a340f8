/*
 * Turns stage keys made of dot-separated parts into display names. orvexResearchNodeLabel()
 * settles which key to use, then tests it against exact names and prefixes, where an exact name
 * must come before a prefix that would also match it. Analyst and risk keys get their role from
 * the two public name functions, which can also be called alone. Part 1 of a debate or risk key is
 * the side or role and part 2 the round.
 */
#include "app/research/report/orvex_research_node_labels.h"

#include <QStringTokenizer>

namespace orvex {

namespace {

// The part of a dot-separated key at `index`; empty when the key has fewer parts.
QStringView keyPart(QStringView key, int index)
{
    // Empty parts are counted too, so in "research..2" the "2" is still at index 2.
    int at = 0;
    for (const QStringView part : QStringTokenizer(key, u'.')) {
        if (at++ == index)
            return part;
    }
    return {};
}

// The round of a debate or risk key; an absent or empty part is round 1.
QString roundOf(QStringView key)
{
    const QStringView round = keyPart(key, 2);
    return round.isEmpty() ? QStringLiteral("1") : round.toString();
}

// "research.bull.2" gives "Bull case, round 2"; a second part other than "bull", or none, is
// labelled Bear.
QString debateSideLabel(QStringView key)
{
    const QString side
        = keyPart(key, 1) == u"bull" ? QStringLiteral("Bull") : QStringLiteral("Bear");
    return side + QStringLiteral(" case, round ") + roundOf(key);
}

// "risk.neutral" has no third part and gives "Neutral risk review, round 1".
QString riskReviewLabel(QStringView key)
{
    return orvexResearchRiskRoleName(keyPart(key, 1)) + QStringLiteral(" risk review, round ")
        + roundOf(key);
}

} // namespace

QString orvexResearchNodeLabel(QStringView rawNodeKey, std::optional<OrvexResearchNodeKey> nodeKey)
{
    QStringView key = rawNodeKey;
    // Declared outside the branch because `key` may become a view into it and is read until the
    // function returns.
    QString parsedKey;
    // A stage whose key was not recognised parses to `unknown`, which says nothing about it.
    if (key.isEmpty() && nodeKey && *nodeKey != OrvexResearchNodeKey::unknown) {
        const auto wire = research::wireName(*nodeKey);
        parsedKey = QString::fromLatin1(wire.data(), qsizetype(wire.size()));
        key = parsedKey;
    }
    if (key.isEmpty())
        return QStringLiteral("Stage");
    if (key == u"evidence")
        return QStringLiteral("Evidence gathering");
    if (key.startsWith(u"analyst."))
        return orvexResearchAnalystName(key.mid(8)) + QStringLiteral(" analyst");
    // Must come before the "research." prefix, which would label "research.chair" as "Bear case,
    // round 1".
    if (key == u"research.chair" || key == u"research_chair")
        return QStringLiteral("Research chair");
    if (key.startsWith(u"research."))
        return debateSideLabel(key);
    if (key == u"debate")
        return QStringLiteral("Bull / Bear debate");
    if (key == u"proposal")
        return QStringLiteral("Proposal");
    // The dot keeps the bare key "risk" out of this branch; it names the whole review and has no
    // role or round.
    if (key.startsWith(u"risk."))
        return riskReviewLabel(key);
    if (key == u"risk")
        return QStringLiteral("Risk review");
    if (key == u"final" || key == u"final_dossier")
        return QStringLiteral("Final research chair");
    if (key == u"publish")
        return QStringLiteral("Publication");
    // An unrecognised key is shown as it was sent, not hidden behind a general name.
    return key.toString();
}

// Takes the key without its "analyst." prefix. Two of the analysts are known by a short and a long
// key, such as "market" and "technical_market".
QString orvexResearchAnalystName(QStringView analystKey)
{
    const QStringView key = analystKey.trimmed();
    if (key == u"fundamentals")
        return QStringLiteral("Fundamentals");
    if (key == u"market" || key == u"technical_market")
        return QStringLiteral("Market and technicals");
    if (key == u"news" || key == u"news_catalysts")
        return QStringLiteral("News and catalysts");
    if (key == u"sentiment")
        return QStringLiteral("News sentiment");
    if (key == u"valuation")
        return QStringLiteral("Valuation");
    return QStringLiteral("Analyst");
}

QString orvexResearchRiskRoleName(QStringView roleKey)
{
    QStringView key = roleKey.trimmed();
    // Both prefixes are five characters long, so one cut serves both: "risk_neutral" becomes
    // "neutral". riskReviewLabel() passes a part that has already lost its prefix.
    if (key.startsWith(u"risk.") || key.startsWith(u"risk_"))
        key = key.mid(5);
    if (key == u"opportunity")
        return QStringLiteral("Opportunity");
    if (key == u"conservative")
        return QStringLiteral("Conservative");
    if (key == u"neutral")
        return QStringLiteral("Neutral");
    return QStringLiteral("Risk");
}

} // namespace orvex
