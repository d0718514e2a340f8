/*
 * Turns the JSON of an earnings review into display text: labels, looks, signed and shortened
 * numbers, and one-line summaries. The readers of JSON objects go through str() and number() for
 * most fields, so a missing field ends as an empty string or nullopt that the caller can test.
 * comparisonRowSummary() sits on top and joins metricLabel(), compact() and signedText() into one
 * line. Nothing is kept between calls except a constant label table.
 */
#include "app/stock/transcripts/research/earnings_review_view.h"

#include "app/models/decimal_text.h"
#include "app/stock/transcripts/research/research_run.h"

#include <cmath>

namespace orvex::earnings_review {

QString str(const json::Object &object, std::string_view key)
{
    return transcript_research::text(object, key).trimmed();
}

// Integers and floating-point values both pass is_number(), so 5 and 5.0 give the same double.
std::optional<double> number(const json::Object &object, std::string_view key)
{
    const json::Value *value = object.if_contains(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->to_number<double>();
}

// The look carries the colour getter and not a colour, so the colour is looked up when the caller
// calls it. The match is exact and case-sensitive; an empty or unknown status ends as Unrated, the
// one mirrored look.
Look stateFor(const QString &status)
{
    if (status == u"delivered")
        return {QStringLiteral("Delivered"), &positive, 0xE159};
    if (status == u"partial")
        return {QStringLiteral("Partial"), &warningAmber, 0xE061};
    if (status == u"missed")
        return {QStringLiteral("Missed"), &negative, 0xE139};
    if (status == u"not_yet_due")
        return {QStringLiteral("Not yet due"), &muted, 0xE556};
    return {QStringLiteral("Unrated"), &muted, 0xE30B, true};
}

// These looks leave icon at 0 and mirrored at false, so only the label and the colour carry
// meaning.
Look basisLook(const QString &basis)
{
    if (basis == u"quote")
        return {QStringLiteral("Quoted"), &accent};
    if (basis == u"computed")
        return {QStringLiteral("Computed"), &warningAmber};
    if (basis == u"inference")
        return {QStringLiteral("Inference"), &muted};
    return {QStringLiteral("Unclassified"), &muted};
}

QString gapKindLabel(const QString &kind)
{
    // Built on the first call and shared by later ones.
    static const QHash<QString, QString> labels {
        {QStringLiteral("missing_source"), QStringLiteral("Missing source")},
        {QStringLiteral("source_note"), QStringLiteral("Source note")},
        {QStringLiteral("missing_comparison"), QStringLiteral("Missing comparison")},
        {QStringLiteral("incomparable_metric"), QStringLiteral("Incomparable metric")},
        {QStringLiteral("unverifiable_guidance"), QStringLiteral("Unverifiable guidance")},
        {QStringLiteral("no_guidance"), QStringLiteral("No guidance found")}};
    return labels.value(kind, QStringLiteral("Other gap"));
}

QString metricLabel(const QString &metric)
{
    // Underscores go before the trim, so "_" becomes empty and the raw metric is returned;
    // label[0] below needs at least one character. "gross_margin" gives "Gross margin".
    QString label = QString(metric).replace(u'_', u' ').trimmed();
    if (label.isEmpty())
        return metric;
    label[0] = label[0].toUpper();
    return label;
}

// The sign is written by hand and the digits come from the absolute value, so gains show a plus
// too: 2.5 with "%" gives "+2.5%", and zero gives "+0.0%".
QString signedText(double value, const QString &suffix)
{
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-"))
        + fixedDecimal(std::fabs(value), 1) + suffix;
}

// The sign goes before the currency: -1.5e9 in EUR gives "-EUR 1.50B". An empty currency counts as
// dollars, so 2,340,000 without one gives "$2.3M".
QString compact(double value, const QString &currency)
{
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString prefix
        = currency == u"USD" || currency.isEmpty() ? QStringLiteral("$") : currency + u' ';
    const double a = std::fabs(value);
    QString number;
    if (a >= 1e12)
        number = fixedDecimal(a / 1e12, 2) + u'T';
    else if (a >= 1e9)
        number = fixedDecimal(a / 1e9, 2) + u'B';
    else if (a >= 1e6)
        number = fixedDecimal(a / 1e6, 1) + u'M';
    else if (a >= 1e3)
        number = fixedDecimal(a / 1e3, 1) + u'K';
    else
        number = fixedDecimal(a, 0);
    return sign + prefix + number;
}

QString comparisonRowSummary(const json::Object &row)
{
    const QString basis = str(row, "basis");
    const QString basisLabel = basis == u"qoq" ? QStringLiteral("QoQ")
        : basis == u"yoy"                      ? QStringLiteral("YoY")
                                               : basis.toUpper();
    const QString head = metricLabel(str(row, "metric")) + QStringLiteral(" · ") + basisLabel;
    const QString state = str(row, "state");
    // Any state but "ok" ends the line with the state itself as the reason, so the numbers of such
    // a row are not shown.
    if (state != u"ok") {
        const QString reason = QString(state).replace(u'_', u' ');
        return head + QStringLiteral("  ")
            + (state.isEmpty() ? QStringLiteral("unavailable") : reason);
    }
    const bool ratio = str(row, "unit") == u"ratio";
    QStringList parts {head};
    if (const auto value = number(row, "value"))
        parts << (ratio ? fixedDecimal(*value * 100, 1) + u'%'
                        : compact(*value, str(row, "currency")));
    // A ratio's value is multiplied by 100 above but its change is printed as it stands, so the
    // row must carry that change in percentage points. Other units prefer the percentage and fall
    // back to the plain amount.
    std::optional<QString> change;
    if (ratio) {
        if (const auto points = number(row, "change"))
            change = signedText(*points, QStringLiteral(" pp"));
    } else if (const auto percent = number(row, "change_pct")) {
        change = signedText(*percent, QStringLiteral("%"));
    } else if (const auto amount = number(row, "change")) {
        change = signedText(*amount, QString());
    }
    if (change)
        parts << u'(' + *change + u')';
    return parts.join(QStringLiteral("  "));
}

std::optional<QString> subtitle(const json::Object &comparison)
{
    const json::Value *year = comparison.if_contains("year");
    const json::Value *quarter = comparison.if_contains("quarter");
    if (!year || !quarter || !year->is_number() || !quarter->is_number())
        return std::nullopt;
    return QStringLiteral("Q%1 %2").arg(
        transcript_research::textOf(quarter), transcript_research::textOf(year));
}

QHash<QString, json::Object> rowsById(const json::Object &comparison)
{
    QHash<QString, json::Object> rows;
    // Rows without an id share the empty key, so just the last of them is kept.
    for (const json::Value &row : transcript_research::objects(comparison, "rows"))
        rows.insert(str(row.as_object(), "id"), row.as_object());
    return rows;
}

QStringList refs(const json::Object &object)
{
    QStringList ids;
    const json::Value *list = object.if_contains("comparison_refs");
    if (!list || !list->is_array())
        return ids;
    // Order and duplicates are kept as listed.
    for (const json::Value &entry : list->as_array()) {
        const QString id = transcript_research::textOf(&entry).trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString periodLine(const json::Object &item)
{
    QStringList parts;
    if (const QString stated = str(item, "stated_period"); !stated.isEmpty())
        parts << QStringLiteral("Stated ") + stated;
    if (const QString due = str(item, "due_period"); !due.isEmpty())
        parts << QStringLiteral("Due ") + due;
    return parts.join(QStringLiteral(" · "));
}

bool guidanceIsWide(int width)
{
    // The limit is inclusive: 720 gives columns, 719 does not.
    return width >= 720;
}

} // namespace orvex::earnings_review
