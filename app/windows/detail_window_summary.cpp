/*
 * Reduces valuation and dividend data to what a detail window's strips show: a label, its tone and
 * a date text. Missing data travels as an empty string, on which the title bar drops the chip and
 * the footer drops the date.
 */
#include "app/windows/detail_window_summary.h"

#include "app/models/reading_rules.h"

namespace orvex {

DetailCardSummary DetailCardSummary::fromOrvexVal(const OrvexValData &data)
{
    DetailVerdictTone tone = DetailVerdictTone::neutral;
    if (data.signal == QLatin1String("undervalued"))
        tone = DetailVerdictTone::positive;
    else if (data.signal == QLatin1String("overvalued"))
        tone = DetailVerdictTone::negative;
    return {data.isAvailable() ? data.signalLabel : QString(), tone, data.asOf};
}

DetailCardSummary DetailCardSummary::fromDividend(const DividendData &data)
{
    // Matching ignores case, and a tier not listed below stays neutral.
    const QString key = data.grade.tierKey.toLower();
    DetailVerdictTone tone = DetailVerdictTone::neutral;
    if (key == QLatin1String("fortress") || key == QLatin1String("reliable")
        || key == QLatin1String("steady"))
        tone = DetailVerdictTone::positive;
    else if (key == QLatin1String("adequate"))
        tone = DetailVerdictTone::warning;
    else if (key == QLatin1String("fragile") || key == QLatin1String("at_risk"))
        tone = DetailVerdictTone::negative;
    // Text that does not parse gives no date. Local time can shift the day: 23:30 UTC shows as the
    // next day at UTC+2.
    const std::optional<QDateTime> generated = parseDateTime(data.generatedAt);
    return {data.hasUsableData() ? data.grade.tier.toUpper() : QString(), tone,
        generated ? generated->toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString()};
}

} // namespace orvex
