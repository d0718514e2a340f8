/*
 * Converts a budget cap between typed dollars and integer micro-dollars, and words the refusal of
 * a bad one. Validation parses the text first and then compares integers, so no rounding can move
 * a cap across a limit.
 */
#include "app/research/builder/orvex_research_budget_cap.h"

#include "app/research/builder/orvex_research_costs.h"

#include <QRegularExpression>

namespace orvex {

namespace {

constexpr qint64 kMicroPerDollar = 1'000'000;

} // namespace

std::optional<qint64> parseOrvexResearchBudgetCapMicroUsd(const QString &input)
{
    QString text = input.trimmed();
    // Blanks are trimmed before the sign goes, so "$ 5" leaves " 5", which the pattern rejects.
    text.remove(QLatin1Char('$'));
    if (text.isEmpty())
        return std::nullopt;
    // No sign is accepted, so a parsed amount is never negative.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 dollars = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Padding on the right gives the decimals their place value: "5" from "12.5" becomes 500000,
    // and a missing part becomes 000000.
    const qint64 fraction = match.captured(2).leftJustified(6, QLatin1Char('0')).toLongLong();
    qint64 whole = 0;
    qint64 total = 0;
    // A whole-dollar amount that fits 64 bits may still overflow once in micro-dollars.
    if (__builtin_mul_overflow(dollars, kMicroPerDollar, &whole)
        || __builtin_add_overflow(whole, fraction, &total))
        return std::nullopt;
    return total;
}

QString formatOrvexResearchBudgetCapForInput(qint64 microUsd)
{
    const qint64 whole = microUsd / kMicroPerDollar;
    const qint64 fraction = microUsd % kMicroPerDollar;
    if (fraction == 0)
        return QString::number(whole) + QStringLiteral(".00");
    // Whole cents keep two digits: 1050000 leaves 50000, which prints as "05" in "1.05".
    if (fraction % 10'000 == 0)
        return QStringLiteral("%1.%2").arg(whole).arg(fraction / 10'000, 2, 10, QLatin1Char('0'));
    QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    // Ends before the digits run out because the fraction is not zero here: 1234500 gives
    // "234500", then "2345", so "1.2345".
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return QString::number(whole) + QLatin1Char('.') + digits;
}

std::optional<QString> orvexResearchBudgetCapValidationError(const QString &input,
    bool budgetUnlimited, qint64 minimumMicroUsd, std::optional<qint64> maximumMicroUsd)
{
    if (budgetUnlimited)
        return std::nullopt;
    if (input.trimmed().isEmpty())
        return QStringLiteral("Enter a finite run budget cap.");
    const std::optional<qint64> cap = parseOrvexResearchBudgetCapMicroUsd(input);
    // Zero parses but is refused here, so a cap that reaches the limits below is at least 1.
    if (!cap || *cap == 0)
        return QStringLiteral("Enter a valid positive USD amount (up to 6 decimal places).");
    // Checked before the minimum, so if the two limits ever cross, the maximum is the one named.
    if (maximumMicroUsd && *cap > *maximumMicroUsd)
        return QStringLiteral("Budget cap cannot exceed %1.")
            .arg(formatOrvexResearchMicroUsd(*maximumMicroUsd));
    if (*cap < minimumMicroUsd && minimumMicroUsd > 1)
        return QStringLiteral("Budget cap must be at least %1.")
            .arg(formatOrvexResearchMicroUsd(minimumMicroUsd));
    return std::nullopt;
}

} // namespace orvex
