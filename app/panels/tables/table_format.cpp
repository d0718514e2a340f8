/*
 * Turns cell values, counts and time stamps into the text a table shows. formatTableValue sorts
 * out missing cells first, then passes numbers to numberValue and, for the currency format, on to
 * currencyValue; both lean on tableDecimal, which shifts, rounds and groups strings of decimal
 * digits. Stamps take another path: formatCellStamp writes an instant as ISO text and hands it to
 * formatTableStamp, which shows New York clock time or a bare calendar day. The functions keep no
 * state between calls beyond constant lookup tables and patterns.
 */
#include "app/panels/tables/table_format.h"

#include "app/models/decimal_text.h"
#include "app/models/new_york_time.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

const QString kMissing = QStringLiteral("—");

std::optional<double> numberOf(const Value &value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.to_number<double>();
}

// False and an empty array count as present; null, an empty string and a non-finite number do not.
// sortValue in table_rows.cpp applies the same test, so what shows as a dash also sorts as
// missing.
bool isMissing(const Value &value)
{
    if (value.is_null())
        return true;
    if (value.is_string())
        return value.get_string().empty();
    if (const std::optional<double> x = numberOf(value))
        return !std::isfinite(*x);
    return false;
}

// Integer and fraction digits of |x| without exponent.
std::pair<QString, QString> decimalDigits(double magnitude)
{
    // The shortest scientific form of a double needs at most 17 digits, a point and an exponent
    // such as "e+308", so 64 characters cannot run out and the error code is not looked at.
    std::array<char, 64> buffer;
    const auto end = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::scientific)
                         .ptr;
    const std::string_view text(buffer.data(), std::size_t(end - buffer.data()));
    const std::size_t e = text.find('e');
    QString digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits.append(QLatin1Char(text[i]));
    int exponent = 0;
    // from_chars takes a minus but refuses a leading plus, hence the extra step over '+'.
    std::from_chars(
        text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    // magnitude = d.ddd × 10^exponent: the point sits after exponent + 1 digits.
    const int point = exponent + 1;
    // 0.05 is "5e-02": exponent -2 gives point -1, so one zero goes before the 5 and the result is
    // "0" and "05".
    if (point <= 0)
        return {QStringLiteral("0"), QString(-point, u'0') + digits};
    // 1500 is "1.5e+03": the digits "15" with point 4 are filled up with two zeros to "1500".
    if (point >= digits.size())
        return {digits + QString(point - digits.size(), u'0'), QString()};
    return {digits.left(point), digits.mid(point)};
}

QString grouped(const QString &integer)
{
    QString out;
    const qsizetype n = integer.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets
        // one at i = 1 and one at i = 4.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(u',');
        out.append(integer[i]);
    }
    return out;
}

// Meant for amounts of 1000 and up, as currencyValue ensures; the smallest unit is K, so 50 would
// come out as "0.1K".
QString compactNumber(double x)
{
    const double a = std::abs(x);
    int e = a >= 1e12 ? 12 : a >= 1e9 ? 9 : a >= 1e6 ? 6 : 3;
    QString text = tableDecimal(a, 1, 0, -e);
    // Rounding can fill up a unit: 999950 in K rounds to "1,000", four digits, so it is redone in
    // M and gives "1M". T is the last unit, so larger amounts just grow, as in "1,000T".
    while (e < 12 && text.section(u'.', 0, 0).remove(u',').size() > 3) {
        e += 3;
        text = tableDecimal(a, 1, 0, -e);
    }
    static const QHash<int, QChar> suffix {{3, u'K'}, {6, u'M'}, {9, u'B'}, {12, u'T'}};
    return (x < 0 ? QStringLiteral("-") : QString()) + text + suffix.value(e);
}

QString currencySymbol(const QString &code)
{
    static const QHash<QString, QString> symbols {{QStringLiteral("USD"), QStringLiteral("$")},
        {QStringLiteral("EUR"), QStringLiteral("€")}, {QStringLiteral("GBP"), QStringLiteral("£")},
        {QStringLiteral("JPY"), QStringLiteral("¥")},
        {QStringLiteral("CAD"), QStringLiteral("CA$")},
        {QStringLiteral("AUD"), QStringLiteral("A$")},
        {QStringLiteral("CNY"), QStringLiteral("CN¥")},
        {QStringLiteral("HKD"), QStringLiteral("HK$")},
        {QStringLiteral("INR"), QStringLiteral("₹")}, {QStringLiteral("KRW"), QStringLiteral("₩")},
        {QStringLiteral("MXN"), QStringLiteral("MX$")},
        {QStringLiteral("BRL"), QStringLiteral("R$")},
        {QStringLiteral("NZD"), QStringLiteral("NZ$")},
        {QStringLiteral("ILS"), QStringLiteral("₪")},
        {QStringLiteral("TWD"), QStringLiteral("NT$")},
        {QStringLiteral("VND"), QStringLiteral("₫")}, {QStringLiteral("PHP"), QStringLiteral("₱")}};
    // A code without a symbol stands before the amount itself, joined by a no-break space so that
    // a line cannot break between them.
    return symbols.value(code, code + QChar(0x00A0));
}

QString currencyText(const QString &code, double x, bool compact)
{
    const QString symbol = currencySymbol(code);
    if (compact) {
        const QString t = compactNumber(x);
        // The minus goes ahead of the symbol: "-1.5M" becomes "-$1.5M".
        return t.startsWith(u'-') ? u'-' + symbol + t.mid(1) : symbol + t;
    }
    static const QStringList zeroDecimal {QStringLiteral("JPY"), QStringLiteral("KRW"),
        QStringLiteral("VND"), QStringLiteral("CLP"), QStringLiteral("ISK"), QStringLiteral("UGX"),
        QStringLiteral("PYG"), QStringLiteral("XAF"), QStringLiteral("XOF"), QStringLiteral("XPF"),
        QStringLiteral("RWF"), QStringLiteral("KMF"), QStringLiteral("DJF"), QStringLiteral("GNF"),
        QStringLiteral("VUV")};
    const QString digits = tableDecimal(std::abs(x), 2, zeroDecimal.contains(code) ? 0 : 2);
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // The sign is judged on the rounded digits, so -0.004 USD shows as "$0.00" without a minus.
    const bool negative = x < 0 && digits.contains(nonZero);
    return (negative ? QStringLiteral("-") : QString()) + symbol + digits;
}

QString currencyValue(
    const PanelTableCell &cell, const PanelTableColumn &column, double x, bool compact)
{
    const bool useCompact = compact && std::abs(x) >= 1000;
    const QString amount = useCompact ? compactNumber(x) : tableDecimal(x);
    static const QRegularExpression isoCode(QStringLiteral("^[A-Z]{3}$"));
    static const QRegularExpression anyCaseCode(QStringLiteral("^[A-Za-z]{3}$"));
    std::optional<QString> code;
    // The cell's own currency beats the column's unit. The unit counts as a code only when it is
    // three capitals; otherwise it is put after the amount as plain text.
    if (!cell.currency.value_or(QString()).isEmpty())
        code = *cell.currency;
    else if (isoCode.match(column.unit).hasMatch())
        code = column.unit;
    if (!code)
        return column.unit.isEmpty() ? amount : amount + u' ' + column.unit;
    if (anyCaseCode.match(*code).hasMatch())
        return currencyText(code->toUpper(), x, useCompact);
    // A cell currency that is not three letters cannot be looked up, so it follows the amount as
    // it stands.
    return amount + u' ' + *code;
}

QString numberValue(
    const PanelTableCell &cell, const PanelTableColumn &column, double x, bool compact)
{
    const QString &format = column.format;
    // The shift moves the decimal point in the digit text instead of multiplying the double:
    // 0.1234 becomes "12.34%".
    if (format == u"percent")
        return tableDecimal(x, 2, 0, 2) + u'%';
    const QString plain = tableDecimal(x, format == u"integer" ? 0 : 2);
    if (format == u"multiple")
        return plain + u'×';
    if (format == u"currency")
        return currencyValue(cell, column, x, compact);
    return plain;
}

// The date must be valid: month() of an invalid QDate is 0, which would index outside the array.
// The callers check this first. The names are fixed English, whatever the locale.
QString calendarDay(QDate date)
{
    static const std::array<const char *, 12> months {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2, %3")
        .arg(QLatin1String(months[std::size_t(date.month() - 1)]))
        .arg(date.day())
        .arg(date.year());
}

// A text without a zone is read as local time; one with "Z" or an offset keeps that instant.
std::optional<QDateTime> dateTimeOf(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

} // namespace

QString tableDecimal(double x, int maxFraction, int minFraction, int shift)
{
    if (!std::isfinite(x))
        return kMissing;
    auto [integer, fraction]
        = x == 0 ? std::pair {QStringLiteral("0"), QString()} : decimalDigits(std::abs(x));
    if (shift > 0) {
        // With shift 2, "0" and "5" become "050" and an empty fraction; the leading zero is
        // dropped further down.
        fraction = fraction.leftJustified(shift, u'0');
        integer += fraction.left(shift);
        fraction = fraction.mid(shift);
    } else if (shift < 0) {
        // With shift -3, 50 is padded to "050", which all moves into the fraction; the emptied
        // integer part is set back to "0" below.
        integer = integer.rightJustified(-shift, u'0');
        fraction = integer.right(-shift) + fraction;
        integer.chop(-shift);
    }
    while (integer.size() > 1 && integer.front() == u'0')
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    if (fraction.size() > maxFraction) {
        // 2.675 with two places looks at its third digit, 5, and gives 2.68, although the stored
        // double lies slightly below 2.675.
        const bool up = fraction[maxFraction] >= u'5';
        fraction.truncate(maxFraction);
        if (up) {
            QString digits = integer + fraction;
            // The carry runs left through the nines and may add a digit: 9.995 is cut to "999",
            // turns into "1000" and splits into "10" and "00". Splitting from the right keeps the
            // fraction at maxFraction digits.
            qsizetype i = digits.size() - 1;
            for (; i >= 0 && digits[i] == u'9'; --i)
                digits[i] = u'0';
            if (i < 0)
                digits.prepend(u'1');
            else
                digits[i] = QChar(digits[i].unicode() + 1);
            integer = digits.left(digits.size() - maxFraction);
            fraction = digits.right(maxFraction);
        }
    }
    // Trailing zeros go down to minFraction, then short fractions are filled up to it: 1.5 stays
    // "1.5" with 0 and becomes "1.50" with 2.
    while (fraction.size() > minFraction && fraction.endsWith(u'0'))
        fraction.chop(1);
    fraction = fraction.leftJustified(minFraction, u'0');
    QString text = grouped(integer);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    if (x < 0 && text.contains(nonZero))
        text.prepend(u'-');
    return text;
}

// No column format applies here. Sorting of text columns in table_rows.cpp also reads values
// through this function, so a change to the text can change the row order.
QString tablePlainText(const Value &value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return QStringLiteral("null");
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_:
        return shortestNumber(value.get_double());
    case boost::json::kind::string:
        return toQString(value.get_string());
    case boost::json::kind::bool_:
        return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case boost::json::kind::object:
    case boost::json::kind::array:
        break;
    }
    return toQString(boost::json::serialize(value));
}

QString formatTableValue(const PanelTableCell *cell, const PanelTableColumn &column, bool compact)
{
    // A "stale" cell still shows its value; only "unavailable" hides one that is present.
    if (!cell || cell->status == u"unavailable" || isMissing(cell->value))
        return kMissing;
    const Value &value = cell->value;
    if (const std::optional<double> x = numberOf(value))
        return numberValue(*cell, column, *x, compact);
    if (value.is_array()) {
        QStringList items;
        // Items are written without the column's format, so a null item reads "null", and an empty
        // array gives an empty text rather than the dash.
        for (const Value &item : value.get_array())
            items.append(item.is_structured() ? toQString(boost::json::serialize(item))
                                              : tablePlainText(item));
        return items.join(QStringLiteral(" · "));
    }
    if (value.is_string() && column.format == u"date") {
        QString text = toQString(value.get_string());
        // A bare date is read as local noon, so the conversion to local time keeps its day. A full
        // stamp is shown as its day in the local zone, which may differ from the day written in
        // it. If parsing fails, the untouched value is shown below.
        if (!text.contains(u'T'))
            text += QStringLiteral("T12:00:00");
        if (const std::optional<QDateTime> time = dateTimeOf(text))
            return calendarDay(time->toLocalTime().date());
    }
    return tablePlainText(value);
}

QString formatCount(double n)
{
    return std::isfinite(n) ? tableDecimal(n, 0) : kMissing;
}

QString formatTableStamp(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Time unavailable");
    static const QRegularExpression plainDate(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    // Plain dates must be caught before the zone conversion, which could move them to the day
    // before. A date that does not exist, such as 2024-02-30, is returned as it came.
    if (plainDate.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? calendarDay(date) : text;
    }
    const std::optional<QDateTime> time = dateTimeOf(text);
    if (!time)
        return text;
    const QDateTime utc = time->toUTC();
    const int offset = newYorkOffsetHours(utc);
    // `wall` is still marked as UTC but its fields read as the New York clock. Take only its date
    // and time parts; another zone conversion would shift it again.
    const QDateTime wall = utc.addSecs(offset * 3600);
    const int hour = wall.time().hour();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1, %2:%3 %4 %5")
        .arg(calendarDay(wall.date()).section(u',', 0, 0))
        .arg(twelve)
        .arg(wall.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
        .arg(offset == -4 ? QStringLiteral("EDT") : QStringLiteral("EST"));
}

QString formatCellStamp(const std::optional<QDateTime> &instant)
{
    if (!instant)
        return QStringLiteral("Time unavailable");
    // Only the day is passed on, so that formatTableStamp takes its plain date branch and applies
    // no New York offset.
    if (instant->timeSpec() == Qt::LocalTime)
        return formatTableStamp(instant->date().toString(Qt::ISODate));
    // The UTC text ends in "Z", so parsing it again does not depend on the machine's zone.
    return formatTableStamp(instant->toUTC().toString(Qt::ISODateWithMs));
}

} // namespace orvex
