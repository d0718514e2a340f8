/*
 * Turns a check's requirement id and member key into a short phrase for the data or report part
 * that was checked. A key holding a JSON pointer goes to pointerLabel, which joins the stage
 * before the pointer with the part it names. Another key is split into prefix and period, which
 * are worded separately and joined by a comma. A known requirement id decides the base label, with
 * the key's prefix as fallback. Helpers pass on an empty string for "no label", so unknown input
 * shortens the phrase or empties it instead of failing.
 */
#include "app/research/evidence/orvex_research_check_source_label.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <utility>

namespace orvex {

namespace {

// With an empty prefix, period holds the whole key. The key's case may survive in both, so the
// label functions lower them where they compare.
struct MemberParts {
    QString prefix;
    QString period;
};

// An exact, case-sensitive comparison; callers lower the text first where case must not matter.
bool labelIsOneOf(const QString &text, std::initializer_list<const char *> values)
{
    return std::any_of(values.begin(), values.end(),
        [&text](const char *value) { return text == QLatin1String(value); });
}

// Texts that share one label; unused places stay null.
struct SharedLabel {
    // Five places fit the longest rows; a row with a sixth text does not compile until the size is
    // raised.
    std::array<const char *, 5> texts;
    // Read with fromLatin1 by baseLabel and pointerTarget, so a character outside Latin-1 would
    // come out garbled.
    const char *label;

    bool names(const QString &text) const
    {
        // The null test keeps an empty text from matching, because QLatin1String of a null pointer
        // equals an empty QString. Without it, a check with no requirement id would hit the first
        // row of baseLabel's table and be called "trailing twelve-month financial statements".
        return std::any_of(texts.begin(), texts.end(),
            [&text](const char *value) { return value && text == QLatin1String(value); });
    }
};

// Checks the shape, not the calendar: "2024-13-45" passes. Callers print the text and do not
// compute with it.
bool isIsoDateText(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return date.match(text).hasMatch();
}

QString stageLabel(const QString &text)
{
    const QString t = text.trimmed().toLower();
    // The search is by substring and the first hit wins, so row order matters: "news_sentiment"
    // contains two needles and becomes "sentiment analyst" because that row precedes "news".
    static const std::pair<const char *, const char *> kStages[] {
        {"fundamentals", "fundamentals analyst"}, {"market", "market analyst"},
        {"sentiment", "sentiment analyst"}, {"news", "news analyst"},
        {"filings", "filings analyst"}, {"bull", "bull researcher"}, {"bear", "bear researcher"}};
    for (const auto &[needle, label] : kStages) {
        if (t.contains(QLatin1String(needle)))
            return QString::fromLatin1(label);
    }
    // The dotted form may sit inside a longer id, while the underscore form must be the whole
    // text.
    if (t.contains(u"research.chair") || t == u"research_chair")
        return QStringLiteral("research chair");
    if (t.contains(u"proposal"))
        return QStringLiteral("portfolio proposal");
    // The broader words come last: "market_risk" has already returned as market analyst, and
    // "final_risk" is the risk analyst, not the final report.
    if (t.contains(u"risk"))
        return QStringLiteral("risk analyst");
    if (t.contains(u"final"))
        return QStringLiteral("final report");
    return {};
}

MemberParts splitMemberKey(const QString &key)
{
    if (key.isEmpty())
        return {};
    // A bar outranks a colon and its left side is taken as prefix unchecked, so
    // "news|window:2024-01-01..2024-03-31" keeps the colon inside its period.
    if (const qsizetype bar = key.indexOf(u'|'); bar > 0)
        return {key.left(bar).trimmed(), key.mid(bar + 1).trimmed()};
    const qsizetype colon = key.indexOf(u':');
    if (colon <= 0)
        return {{}, key};
    const QString head = key.left(colon).trimmed();
    const QString tail = key.mid(colon + 1).trimmed();
    // A head is cut off only if it is listed, since some periods contain a colon themselves:
    // "ttm:2024-06-30" must reach periodLabel whole, or its marker would be lost.
    if (!labelIsOneOf(head.toLower(),
            {"income", "balance", "cashflow", "quarter", "annual", "10-k", "10-q", "8-k",
                "earnings_call", "segments", "ratios", "debt", "prices", "technicals", "profile",
                "classification", "insiders", "ownership", "news", "news_sentiment", "calendar",
                "macro", "orvexquality"}))
        return {{}, key};
    // A nested frequency replaces the head: "income:quarter:Q3 FY2024" gives prefix "quarter" and
    // period "Q3 FY2024". The statement itself is then named by the requirement id, so
    // statements.income yields "quarterly income statement, Q3 FY2024".
    if (const qsizetype inner = tail.indexOf(u':'); inner > 0) {
        const QString innerHead = tail.left(inner).toLower();
        if (innerHead == u"quarter" || innerHead == u"annual")
            return {innerHead, tail.mid(inner + 1).trimmed()};
    }
    return {head, tail};
}

// Expects v in lower case, as baseLabel passes it; other values, an empty one included, get the
// general wording.
QString segmentsLabel(const QString &v)
{
    if (v == u"annual")
        return QStringLiteral("annual segment revenue breakdown");
    if (v == u"quarterly")
        return QStringLiteral("quarterly segment revenue breakdown");
    if (v == u"reconciliation")
        return QStringLiteral("segment-to-consolidated revenue reconciliation");
    return QStringLiteral("segment disclosures");
}

QString ratiosLabel(const QString &v)
{
    if (v == u"annual")
        return QStringLiteral("annual financial ratios");
    if (v == u"quarterly")
        return QStringLiteral("quarterly financial ratios");
    return QStringLiteral("financial ratios");
}

// "income statement", with "quarterly " or "annual " before it when the prefix says so.
QString statementLabel(const QString &p, const char *statement)
{
    const QString name = QString::fromLatin1(statement);
    if (p == u"quarter")
        return QStringLiteral("quarterly ") + name;
    if (p == u"annual")
        return QStringLiteral("annual ") + name;
    return name;
}

// The statement a multi-year requirement names by its prefix, with `period` before it.
QString statementSetLabel(const QString &p, const QString &period)
{
    if (p == u"income")
        return period + QStringLiteral(" income statement");
    if (p == u"balance")
        return period + QStringLiteral(" balance sheet");
    if (p == u"cashflow")
        return period + QStringLiteral(" cash flow statement");
    // Also reached with an empty prefix, and with "quarter" or "annual", which name no single
    // statement.
    return period + QStringLiteral(" financial statements");
}

// The fallback for requirement ids baseLabel does not know. Segments and ratios stay out of the
// table because their wording depends on the period too; an empty or unlisted prefix gives an
// empty label.
QString labelByPrefix(const QString &p, const QString &v)
{
    static const std::pair<const char *, const char *> kPrefixes[] {{"income", "income statement"},
        {"balance", "balance sheet"}, {"cashflow", "cash flow statement"},
        {"quarter", "quarterly financial statements"}, {"annual", "annual financial statements"},
        {"10-k", "Form 10-K annual filing"}, {"10-q", "Form 10-Q quarterly filing"},
        {"8-k", "Form 8-K current reports"}, {"earnings_call", "earnings call transcript"},
        {"debt", "balance-sheet debt schedule"}};
    for (const auto &[prefix, label] : kPrefixes) {
        if (p == QLatin1String(prefix))
            return QString::fromLatin1(label);
    }
    if (p == u"segments")
        return segmentsLabel(v);
    if (p == u"ratios")
        return ratiosLabel(v);
    return {};
}

// The ids tested ahead of the table need the prefix or period to choose their wording; those in
// the table have one wording whatever the key says.
QString baseLabel(const QString &requirementId, const QString &prefix, const QString &period)
{
    const QString r = requirementId.toLower();
    const QString p = prefix.toLower();
    const QString v = period.toLower();
    if (r == u"statements.income")
        return statementLabel(p, "income statement");
    if (r == u"statements.balance")
        return statementLabel(p, "balance sheet");
    if (r == u"statements.cashflow")
        return statementLabel(p, "cash flow statement");
    if (r == u"statements.annual.5y")
        return statementSetLabel(p, QStringLiteral("annual"));
    if (r == u"statements.quarterly.8q")
        return statementSetLabel(p, QStringLiteral("quarterly"));
    if (r == u"supplemental.ratios")
        return ratiosLabel(v);
    if (r == u"supplemental.segments")
        return segmentsLabel(v);
    // Ids are compared whole after lowering, so texts added here must be lower case. A text listed
    // twice takes the label of the earlier row.
    static constexpr SharedLabel kRequirements[] {
        {{"statements.ttm"}, "trailing twelve-month financial statements"},
        {{"filings.10k.annual"}, "Form 10-K annual filing"},
        {{"filings.10q.quarterly"}, "Form 10-Q quarterly filing"},
        {{"filings.8k.window"}, "Form 8-K current reports"},
        {{"transcripts.quarterly.recent", "transcripts.quarterly.prior"},
            "earnings call transcript"},
        {{"profile.snapshot", "profile"}, "company profile"},
        {{"classification.snapshot", "classification"}, "sector and industry classification"},
        {{"prices.latest_quote"}, "latest market quote"},
        {{"prices.daily.sessions", "prices"}, "daily price history"},
        {{"technicals.core", "technicals"}, "technical indicators"},
        {{"ratios.snapshot", "ratios"}, "valuation ratios"},
        {{"orvexquality.latest", "orvexquality"}, "OrvexQuality score"},
        {{"insiders.window", "insiders"}, "insider transactions"},
        {{"ownership.window", "ownership"}, "institutional ownership filings"},
        {{"news.window", "news"}, "news coverage"},
        {{"news_sentiment.window", "news_sentiment"}, "news sentiment"},
        {{"calendar.window", "calendar"}, "market and earnings calendar"},
        {{"macro.window", "macro"}, "macroeconomic indicators"},
        {{"supplemental.debt"}, "balance-sheet debt schedule"},
        {{"coverage"}, "analyst coverage"},
        {{"lineage"}, "research stage lineage"},
        {{"invalidation", "triggers"}, "thesis invalidation criteria"},
        {{"direction"}, "directional recommendation"},
        {{"horizon"}, "investment horizon"},
        {{"citation", "citations", "claim_support", "exposure", "published_claim"},
            "claim source citations"},
        {{"number", "numeric", "numbers", "calculation", "meaning"}, "published numeric claims"},
        {{"schema", "final"}, "published report structure"},
        {{"exclusion"}, "research scope rules"},
        {{"evidence_strength"}, "evidence grade summary"},
    };
    for (const SharedLabel &requirement : kRequirements) {
        if (requirement.names(r))
            return QString::fromLatin1(requirement.label);
    }
    return labelByPrefix(p, v);
}

// Expects a lowered name. "technicals:RSI_14" under technicals.core ends as "technical indicators,
// 14-day RSI".
QString indicatorLabel(const QString &name)
{
    static const std::pair<const char *, const char *> kIndicators[] {
        {"sma_20", "20-day moving average"}, {"sma_50", "50-day moving average"},
        {"sma_200", "200-day moving average"}, {"ema_12", "12-day exponential moving average"},
        {"ema_26", "26-day exponential moving average"}, {"rsi_14", "14-day RSI"}, {"macd", "MACD"},
        {"atr_14", "14-day ATR"}, {"bollinger_20", "20-day Bollinger Bands"}};
    for (const auto &[key, label] : kIndicators) {
        if (name == QLatin1String(key))
            return QString::fromLatin1(label);
    }
    return {};
}

// Brings both orders of year and quarter to one form: "FY2024 Q3", "fy2024q3" and "Q3FY2024"
// become "Q3 FY2024". The patterns are anchored, so surrounding text gives an empty result.
QString fiscalLabel(const QString &v)
{
    static const QRegularExpression yearQuarter(
        QStringLiteral("^FY(\\d{4})\\s*Q([1-4])$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quarterYear(
        QStringLiteral("^Q([1-4])\\s*FY(\\d{4})$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression year(
        QStringLiteral("^FY(\\d{4})$"), QRegularExpression::CaseInsensitiveOption);
    // Group 1 is the year and group 2 the quarter here; the next pattern has them the other way
    // round.
    if (const auto m = yearQuarter.match(v); m.hasMatch())
        return QStringLiteral("Q%1 FY%2").arg(m.captured(2), m.captured(1));
    if (const auto m = quarterYear.match(v); m.hasMatch())
        return QStringLiteral("Q%1 FY%2").arg(m.captured(1), m.captured(2));
    if (const auto m = year.match(v); m.hasMatch())
        return QStringLiteral("FY") + m.captured(1);
    return {};
}

// A period that fits none of the known forms gives an empty string, so raw key text does not reach
// the label.
QString periodLabel(const QString &requirementId, const QString &prefix, const QString &period)
{
    const QString r = requirementId.toLower();
    const QString p = prefix.toLower();
    const QString v = period.trimmed();
    if (v.isEmpty() || v == u"snapshot")
        return {};
    if ((labelIsOneOf(r, {"supplemental.segments", "supplemental.ratios"})
            || labelIsOneOf(p, {"segments", "ratios"}))
        && labelIsOneOf(v, {"annual", "quarterly", "reconciliation"}))
        return {}; // the base label already names it
    if (QString fiscal = fiscalLabel(v); !fiscal.isEmpty())
        return fiscal;
    if (v.startsWith(u"window:")) {
        // The marker is 7 characters long, so "window:2024-01-01..2024-03-31" becomes "2024-01-01
        // to 2024-03-31". Without two well-formed bounds the window is dropped, not shown in part.
        const QStringList bounds = v.mid(7).split(QStringLiteral(".."));
        if (bounds.size() == 2 && isIsoDateText(bounds[0]) && isIsoDateText(bounds[1]))
            return bounds[0] + QStringLiteral(" to ") + bounds[1];
        return {};
    }
    if (v.startsWith(u"ttm:")) {
        const QString date = v.mid(4);
        return isIsoDateText(date) ? QStringLiteral("through ") + date : QStringLiteral("TTM");
    }
    if (QString indicator = indicatorLabel(v.toLower()); !indicator.isEmpty())
        return indicator;
    // A price belongs to the day itself; for other data the date is worded as the end of a period.
    // The requirement id decides this, not the key's prefix.
    if (isIsoDateText(v))
        return r.startsWith(u"prices") ? v : QStringLiteral("period ended ") + v;
    return {};
}

QString numberedLabel(const QString &stem, const QString &index)
{
    bool ok = false;
    const qlonglong i = index.toLongLong(&ok);
    // Array positions count from 0 and labels from 1, so "0" gives "#1". Digits too long for 64
    // bits clear ok and fall back to 1, as does the largest value, because adding 1 to it would
    // overflow.
    return QStringLiteral("%1 #%2").arg(stem).arg(
        ok && i < std::numeric_limits<qlonglong>::max() ? i + 1 : 1);
}

// The report part a JSON pointer into a stage's output names.
QString pointerTarget(const QString &pointer, const QString &stage, const QString &requirementId)
{
    // The lists named here must all have a row in kKinds below; one without would leave kind empty
    // and the label a bare number.
    static const QRegularExpression listItem(
        QStringLiteral("^/(claims|valuation_references|invalidation_criteria|catalysts|risks|"
                       "dissent|evidence_limitations)/(\\d+)(?:/(.+))?$"));
    if (const auto m = listItem.match(pointer); m.hasMatch()) {
        static const std::pair<const char *, const char *> kKinds[] {
            {"valuation_references", "valuation reference"},
            {"invalidation_criteria", "invalidation criterion"}, {"catalysts", "catalyst"},
            {"risks", "risk"}, {"dissent", "dissenting view"},
            {"evidence_limitations", "evidence limitation"}, {"claims", "published claim"}};
        QString kind;
        for (const auto &[list, name] : kKinds) {
            if (m.captured(1) == QLatin1String(list))
                kind = QString::fromLatin1(name);
        }
        // What follows the index, empty when the pointer names the item itself.
        // "/claims/0/numeric/1" leaves "numeric/1" and gives "published claim #1 (numeric
        // figure)"; an unlisted tail adds no detail.
        const QString tail = m.captured(3);
        QString detail;
        if (tail.startsWith(u"numeric"))
            detail = QStringLiteral(" (numeric figure)");
        else if (tail.startsWith(u"support"))
            detail = QStringLiteral(" (source citation)");
        else if (tail.startsWith(u"evidence_ids"))
            detail = QStringLiteral(" (evidence reference)");
        return numberedLabel(kind, m.captured(2)) + detail;
    }
    static constexpr SharedLabel kFixed[] {{{"/executive_summary"}, "executive summary"},
        {{"/base_thesis"}, "base thesis"}, {{"/bull_thesis"}, "bull thesis"},
        {{"/bear_thesis"}, "bear thesis"},
        {{"/recommendation", "/validity"}, "recommendation summary"},
        {{"/horizon", "/effective_cutoff"}, "research horizon and cutoff"}};
    for (const SharedLabel &part : kFixed) {
        if (part.names(pointer))
            return QString::fromLatin1(part.label);
    }
    if (pointer.startsWith(u"/coverage/")) {
        // Skips the 10 characters of "/coverage/", so "/coverage/news" becomes "news analyst
        // coverage".
        const QString covered = stageLabel(pointer.mid(10));
        return covered.isEmpty() ? QStringLiteral("analyst coverage")
                                 : covered + QStringLiteral(" coverage");
    }
    if (pointer == u"/coverage")
        return QStringLiteral("analyst coverage table");
    static const QRegularExpression numbered(
        QStringLiteral("^/(arguments|supported_findings)/(\\d+)(?:/.*)?$"));
    if (const auto m = numbered.match(pointer); m.hasMatch()) {
        return numberedLabel(m.captured(1) == u"arguments" ? QStringLiteral("debate argument")
                                                           : QStringLiteral("supported finding"),
            m.captured(2));
    }
    // With a stage, the empty result tells pointerLabel to show the stage alone; without one, the
    // requirement id is the last source of a name.
    return stage.isEmpty() ? baseLabel(requirementId, {}, {}) : QString();
}

QString pointerLabel(const QString &requirementId, const QString &memberKey)
{
    // The stage ends at the colon and the pointer keeps its slash: "final:/claims/0" splits into
    // "final" and "/claims/0". A stage that stageLabel does not know is dropped, and the pointer
    // is labelled as if it had none.
    const qsizetype split = memberKey.indexOf(QStringLiteral(":/"));
    const QString stage = split > 0 ? stageLabel(memberKey.left(split)) : QString();
    const QString pointer = split > 0 ? memberKey.mid(split + 1) : memberKey;
    // Given the caller's test, this catches a key that begins with ":/".
    if (!pointer.startsWith(u'/'))
        return {};
    const QString target = pointerTarget(pointer, stage, requirementId);
    // A pointer into a stage that names no known part is labelled by the stage alone.
    if (target.isEmpty())
        return stage;
    return stage.isEmpty() ? target : stage + QStringLiteral(" — ") + target;
}

} // namespace

QString formatOrvexResearchSourceLabel(const QString &requirementId, const QString &memberKey)
{
    const QString r = requirementId.trimmed();
    const QString m = memberKey.trimmed();
    if (r.isEmpty() && m.isEmpty())
        return {};
    // Tested before the split, which would read "news:/claims/0" as prefix "news" with a period.
    if (m.startsWith(u'/') || m.contains(QStringLiteral(":/")))
        return pointerLabel(r, m);
    const MemberParts parts = splitMemberKey(m);
    const QString base = baseLabel(r, parts.prefix, parts.period);
    const QString suffix = periodLabel(r, parts.prefix, parts.period);
    // Either half may be missing, and one alone is shown without a comma. prices.daily.sessions
    // with "2024-05-01" has both and gives "daily price history, 2024-05-01".
    if (!base.isEmpty() && !suffix.isEmpty())
        return base + QStringLiteral(", ") + suffix;
    return base.isEmpty() ? suffix : base;
}

} // namespace orvex
