/*
 * Turns recorded decimal texts into display figures by working on their digits as strings.
 * orvexResearchNumericValue's choice between money, percentage, unit and plain text comes first,
 * and a money amount is then cut into sign, integer and fraction digits. From there it is either
 * scaled to a K, M, B or T suffix or written out with cents. Both routes share dossierRound() for
 * rounding and dossierJoined() for the final text. The helpers below the parsing step expect
 * unsigned ASCII digits and do not check for them.
 */
#include "app/research/report/orvex_research_dossier_numbers.h"

#include <algorithm>
#include <array>

namespace orvex {
namespace {

// Used for money amounts only; a percentage keeps the hyphen it was written with.
const QChar kDossierMinusSign(0x2212);

// "1234567" → "1,234,567"; three digits or fewer stay as they are.
QString dossierGroupDigits(QStringView digits)
{
    if (digits.size() <= 3)
        return digits.toString();
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    // The one or two digits left over go in front: seven digits give a lead of 1, so "1", "234",
    // "567". With six digits the lead is 0 and `grouped` starts empty, which is why the loop
    // checks before it writes a comma.
    const qsizetype lead = digits.size() % 3;
    grouped += digits.left(lead);
    for (qsizetype at = lead; at < digits.size(); at += 3) {
        if (!grouped.isEmpty())
            grouped += u',';
        grouped += digits.mid(at, 3);
    }
    return grouped;
}

// A hyphen-minus sign kept, the integer part grouped, the fraction as written.
QString dossierFormatDecimal(const QString &value)
{
    QStringView text = QStringView(value).trimmed();
    QString result;
    if (text.startsWith(u'-')) {
        result += u'-';
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return result + dossierGroupDigits(text);
    // The point stays with the fraction, so "-1234.50" becomes "-1,234.50" and its trailing zero
    // survives.
    return result + dossierGroupDigits(text.left(point)) + text.mid(point).toString();
}

// Accepts ASCII digits only, since later steps compare and increment the characters directly. An
// empty text passes, which lets ".5" and "5." through as numbers.
bool dossierAllDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Leaves a single "0" for an empty or all-zero text, so an integer part is never empty.
QString dossierStripLeadingZeros(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return first == digits.size() ? QStringLiteral("0") : digits.mid(first).toString();
}

// An unsigned decimal: integer digits without leading zeros ("0" at least) and the fraction.
struct DossierDecimal {
    QString integer;
    QString fraction;
};

// `value` rounded to `places` fraction digits, halves up, looking only at the first dropped digit.
DossierDecimal dossierRound(const DossierDecimal &value, qsizetype places)
{
    QString fraction = value.fraction;
    // Pads with zeros until the first dropped digit exists, because it is read by index below.
    if (fraction.size() < places + 1)
        fraction += QString(places + 1 - fraction.size(), u'0');
    QString digits = value.integer + fraction.left(places);
    // The carry runs through integer and fraction as one digit string. For 9.995 at two places,
    // "999" turns to "000" and gains a leading 1; cutting "1000" two digits from the right gives
    // 10.00.
    if (fraction[places] >= u'5') {
        qsizetype at = digits.size() - 1;
        for (; at >= 0 && digits[at] == u'9'; --at)
            digits[at] = u'0';
        if (at < 0)
            digits.prepend(u'1');
        else
            digits[at] = QChar(digits[at].unicode() + 1);
    }
    return {dossierStripLeadingZeros(QStringView(digits).left(digits.size() - places)),
        digits.right(places)};
}

QString dossierWithoutTrailingZeros(QString fraction)
{
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction;
}

QString dossierJoined(const QString &prefix, const DossierDecimal &value, QStringView suffix = {})
{
    QString text = prefix + dossierGroupDigits(value.integer);
    if (!value.fraction.isEmpty())
        text += u'.' + value.fraction;
    return text + suffix.toString();
}

// The value in thousands (3), millions (6), billions (9) or trillions (12).
QString dossierScaledCurrency(const QString &prefix, const DossierDecimal &value, int exponent)
{
    static constexpr std::array<char16_t, 4> suffixes {u'K', u'M', u'B', u'T'};
    QString integer = value.integer;
    // Pads so that `split` cannot be negative. At a split of 0 the integer part becomes "0" and
    // all the digits move into the fraction.
    if (integer.size() <= exponent)
        integer.prepend(QString(exponent - integer.size(), u'0'));
    const qsizetype split = integer.size() - exponent;
    const DossierDecimal moved {dossierStripLeadingZeros(QStringView(integer).left(split)),
        integer.mid(split) + value.fraction};
    // One integer digit gets two fraction digits, more get one: 1234567 reads 1.23M and 12345
    // reads 12.3K. Each rounding starts from `moved`, so no digit is rounded twice.
    DossierDecimal rounded = dossierRound(moved, moved.integer.size() == 1 ? 2 : 1);
    if (moved.integer.size() == 1 && rounded.integer.size() == 2)
        rounded = dossierRound(moved, 1);
    // Rounding can reach the next unit: 999999 in thousands gives 1000.0, so the unrounded value
    // is tried again in millions and reads 1M. Trillions have no larger suffix and are grouped
    // instead, as in 1,234T.
    if (rounded.integer.size() >= 4 && exponent < 12)
        return dossierScaledCurrency(prefix, value, exponent + 3);
    rounded.fraction = dossierWithoutTrailingZeros(rounded.fraction);
    return dossierJoined(prefix, rounded, QStringView(&suffixes[exponent / 3 - 1], 1));
}

// Matches anywhere in the lower-cased basis, so the markers must be lower case themselves. A match
// keeps the amount from being shortened to a suffix.
bool dossierIsPerShareBasis(const QString &basis)
{
    static const std::array<QLatin1StringView, 10> markers {QLatin1StringView("per share"),
        QLatin1StringView("per-share"), QLatin1StringView("/sh"), QLatin1StringView("eps"),
        QLatin1StringView("dps"), QLatin1StringView("bvps"), QLatin1StringView("share price"),
        QLatin1StringView("stock price"), QLatin1StringView("close price"),
        QLatin1StringView("closing price")};
    const QString normalized = basis.trimmed().toLower();
    for (const auto marker : markers) {
        if (normalized.contains(marker))
            return true;
    }
    return false;
}

// Chosen by digit count, so one to three digits stay before the point: 7 to 9 digits mean
// millions. Four digits is the smallest count the direct call passes.
int dossierScaleExponent(qsizetype integerDigits)
{
    if (integerDigits <= 6)
        return 3;
    if (integerDigits <= 9)
        return 6;
    if (integerDigits <= 12)
        return 9;
    return 12;
}

// Keeps one significant digit of an amount that would read as 0.00: 0.00123 becomes 0.001, and
// 0.00096 carries to 0.0010, then 0.001. The fraction must hold a digit other than zero, or the
// search for it would run past the end; the caller makes sure of that.
QString dossierSmallAmount(const QString &prefix, const DossierDecimal &value)
{
    qsizetype firstDigit = 0;
    while (value.fraction[firstDigit] == u'0')
        ++firstDigit;
    DossierDecimal rounded = dossierRound(value, firstDigit + 1);
    rounded.fraction = dossierWithoutTrailingZeros(rounded.fraction);
    return dossierJoined(prefix, rounded);
}

} // namespace

QString formatOrvexResearchCompactCurrency(
    const QString &value, const QString &basis, const std::optional<QString> &currency)
{
    QString text = value;
    text.remove(u',');
    text = text.trimmed();
    // A view into `text`, as are the two parts cut from it, so `text` must not change from here
    // on.
    QStringView number(text);
    const bool minus = number.startsWith(u'-');
    if (minus || number.startsWith(u'+'))
        number = number.mid(1);
    const qsizetype point = number.indexOf(u'.');
    const QStringView integerText = point < 0 ? number : number.left(point);
    const QStringView fractionText = point < 0 ? QStringView() : number.mid(point + 1);
    if (integerText.isEmpty() && fractionText.isEmpty())
        return text;
    // Texts such as "n/a" or "1e5" end here and come back without commas or outer spaces, with no
    // currency added.
    if (!dossierAllDigits(integerText) || !dossierAllDigits(fractionText))
        return text;

    const DossierDecimal decimal {dossierStripLeadingZeros(integerText), fractionText.toString()};
    // Zero takes no minus sign, so "-0.00" reads "$0.00".
    const bool zero = decimal.integer == u"0" && dossierStripLeadingZeros(decimal.fraction) == u"0";
    const QString code = currency ? currency->trimmed().toUpper() : QStringLiteral("USD");
    // A missing or blank currency is shown as dollars; any other code stands before the amount
    // with a space.
    QString prefix
        = code.isEmpty() || code == QStringLiteral("USD") ? QStringLiteral("$") : code + u' ';
    if (minus && !zero)
        prefix.prepend(kDossierMinusSign);

    const bool perShare = dossierIsPerShareBasis(basis);
    if (!perShare && decimal.integer.size() > 3)
        return dossierScaledCurrency(prefix, decimal, dossierScaleExponent(decimal.integer.size()));
    // The number of recorded fraction digits decides the cents: "5" stays $5, "5.1" becomes $5.10,
    // and three or more digits are rounded to two.
    if (decimal.fraction.isEmpty())
        return dossierJoined(prefix, decimal);
    if (decimal.fraction.size() == 1)
        return dossierJoined(prefix, {decimal.integer, decimal.fraction + u'0'});
    if (decimal.fraction.size() == 2)
        return dossierJoined(prefix, decimal);
    const DossierDecimal cents = dossierRound(decimal, 2);
    // Rounding to cents can add a fourth integer digit: 999.996 becomes 1000.00 and is shown as
    // $1K, in line with other amounts of that size. The unrounded value is passed on.
    if (!perShare && cents.integer.size() >= 4)
        return dossierScaledCurrency(prefix, decimal, 3);
    if (!zero && cents.integer == u"0" && cents.fraction == u"00")
        return dossierSmallAmount(prefix, decimal);
    return dossierJoined(prefix, cents);
}

QString formatOrvexResearchNumericValue(const QString &value, const QString &unit,
    const std::optional<QString> &currency, const QString &basis)
{
    const QString normalizedUnit = unit.trimmed().toLower();
    // A currency that is not blank decides before the unit is looked at. The unit "currency"
    // without a code falls back to dollars.
    if ((currency && !currency->trimmed().isEmpty()) || normalizedUnit == u"currency")
        return formatOrvexResearchCompactCurrency(value, basis, currency);
    if (normalizedUnit == u"percent" || normalizedUnit == u"%")
        return dossierFormatDecimal(value) + u'%';
    static const std::array<QLatin1StringView, 4> plainUnits {QLatin1StringView("ratio"),
        QLatin1StringView("count"), QLatin1StringView("number"), QLatin1StringView("none")};
    // The unit is compared in lower case but printed as it was given. Ratios, counts and values
    // without a unit are not grouped.
    if (!normalizedUnit.isEmpty()
        && std::find(plainUnits.begin(), plainUnits.end(), normalizedUnit) == plainUnits.end())
        return value + u' ' + unit;
    return value;
}

} // namespace orvex
