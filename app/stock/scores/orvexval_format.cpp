/*
 * Turns the valuation figures into display text, colour tones and bar positions, without keeping
 * any state. A missing figure passes through as an empty optional and ends as a placeholder text,
 * a muted tone or no bar. The text helpers build on each other: signedPct extends pct, and vsPrice
 * feeds its ratio to signedPct. RangeBar::of fixes the scale first, and x and tickLeft then place
 * values on it.
 */
#include "app/stock/scores/orvexval_format.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orvex::orvexval {

// Empty parts are dropped before the loop, so each word has a first character to raise; "a__b"
// gives "A B".
QString titled(const QString &text)
{
    QStringList words = QString(text)
                            .replace(QLatin1Char('_'), QLatin1Char(' '))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString pct(std::optional<double> value)
{
    if (!value)
        return missingFigure();
    return fixedDecimal(*value * 100, 1) + QLatin1Char('%');
}

QString signedPct(std::optional<double> value)
{
    const QString text = pct(value);
    return value && *value > 0 ? QLatin1Char('+') + text : text;
}

// The ratio becomes a signed change: value 120 against price 100 gives 1.2 - 1 = 0.2, shown as
// "+20.0%". The price must be above 0 because it is the divisor.
QString vsPrice(std::optional<double> value, std::optional<double> price)
{
    if (!value || !price || *price <= 0)
        return missingFigure();
    return signedPct(*value / *price - 1);
}

Tone vsTone(std::optional<double> value, std::optional<double> price)
{
    if (!value || !price)
        return Tone::muted;
    return *value >= *price ? Tone::positive : Tone::negative;
}

QString marginCaption(const OrvexValData &data)
{
    if (!data.marginOfSafety)
        return data.scaleUpNote.isEmpty()
            ? QStringLiteral("No usable quote")
            : QStringLiteral("Value depends on reaching scale margins");
    const QString label = data.signalLabel.isEmpty() ? titled(data.signal) : data.signalLabel;
    return label + QStringLiteral(" · price ") + money(data.currentPrice);
}

Tone marginTone(std::optional<double> margin)
{
    if (!margin)
        return Tone::muted;
    return *margin >= 0 ? Tone::positive : Tone::negative;
}

std::optional<RangeBar> RangeBar::of(
    std::optional<double> bear, std::optional<double> bull, std::optional<double> price)
{
    if (!bear || !bull || *bull <= *bear)
        return std::nullopt;
    // The price stretches the scale when it lies outside the scenarios: bear 80, bull 120 and
    // price 150 give low 80 and high 150. As bull is strictly above bear here, high - low stays
    // above 0 for the division in x.
    return RangeBar {
        price ? std::min(*price, *bear) : *bear, price ? std::max(*price, *bull) : *bull};
}

double RangeBar::x(double value, double width) const
{
    return std::clamp((value - low) / (high - low) * width, 0.0, width);
}

double RangeBar::tickLeft(double value, double width) const
{
    // Subtracting 1 centres the 2-wide tick on its value, and the upper bound keeps it whole at
    // the right edge: on a 100-wide bar the top value gives 99, clamped to 98. The inner max keeps
    // the bounds ordered when the bar is narrower than 2.
    return std::clamp(x(value, width) - 1, 0.0, std::max(0.0, width - 2));
}

QString priceLegend(double price, double bear, double bull)
{
    QString text = QStringLiteral("Price ") + money(price);
    if (price > bull)
        text += QStringLiteral(" · above Bull");
    else if (price < bear)
        text += QStringLiteral(" · below Bear");
    return text;
}

QString deltasText(const OverrideValues &deltas)
{
    QStringList parts;
    for (const auto &[key, delta] : deltas)
        parts.append(titled(key) + QLatin1Char(' ') + (delta > 0 ? QStringLiteral("+") : QString())
            + fixedDecimal(delta, 1));
    return parts.join(QStringLiteral(", "));
}

std::optional<int> sliderDivisions(const OrvexValControl &control)
{
    if (control.step <= 0)
        return std::nullopt;
    // A range of 0 to 10 in steps of 0.5 gives 20 divisions. The lower limit of 1 matters because
    // DriverSlider divides by this count; above 1000 the stops become wider than the step.
    const double steps = std::round((control.max - control.min) / control.step);
    return int(std::clamp(steps, 1.0, 1000.0));
}

VerdictChip verdictChip(const QString &verdict)
{
    if (verdict == QLatin1String("confirmed"))
        return {QStringLiteral("Confirmed"), Tone::positive};
    if (verdict == QLatin1String("caution_blind_spot"))
        return {QStringLiteral("Caution: blind spot"), Tone::warning};
    if (verdict == QLatin1String("binary_uncertainty"))
        return {QStringLiteral("Binary uncertainty"), Tone::muted};
    // An unknown verdict is shown as it came, in the neutral tone.
    return {verdict, Tone::muted};
}

} // namespace orvex::orvexval
