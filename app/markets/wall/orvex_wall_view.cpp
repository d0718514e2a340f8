/*
 * Turns the wall's figures, dates and clock seconds into the strings and sizes it shows. Results
 * depend on the arguments alone, so the functions can be called in any order. The two detail
 * builders collect the parts that are present, format them through the number, price and date
 * helpers here, and give nullopt when nothing is left. Text that cannot be read as a date or time
 * raises no error: it gives an empty result or comes back unchanged.
 */
#include "app/markets/wall/orvex_wall_view.h"

#include "app/models/decimal_text.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace orvex {

namespace {

constexpr int kDay = 86400;
// Seconds after midnight on the exchange clock: 34200 / 3600 is 9.5, so 09:30.
constexpr int kSessionOpen = 34200;
// 6.5 hours, which puts the end of the session at 57600, or 16:00.
constexpr int kSessionLength = 23400;

// Drops empty parts before joining, so a missing figure leaves no stray separator: "$0.5", "" and
// "pays Mar 4" become "$0.5 · pays Mar 4".
QString joined(const QStringList &parts, const QString &separator)
{
    QStringList present;
    for (const QString &part : parts)
        if (!part.isEmpty())
            present.append(part);
    return present.join(separator);
}

// Gives the detail builders one sign for "no line", so callers need not test for empty text as
// well.
std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The C locale keeps month names in English whatever the user's locale is.
QString shortMonthDay(QDate date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM d"));
}

} // namespace

int orvexWallColumnCount(qreal width)
{
    return std::clamp(int(std::floor(width / 280)), 1, 8);
}

qreal orvexWallTextScale(qreal width)
{
    return std::clamp(width / 1700, 1.0, 1.5);
}

QString orvexWallCompact(double value)
{
    const double size = std::abs(value);
    // Below 100 units one decimal is kept, from 100 on none: 12500000 gives "12.5M" and 850e9
    // gives "850B". The sign stays with the value, since only the size picks the suffix.
    const auto scaled = [](double v, const char *suffix) {
        return fixedDecimal(v, std::abs(v) >= 100 ? 0 : 1) + QLatin1String(suffix);
    };
    if (size >= 1e12)
        return scaled(value / 1e12, "T");
    if (size >= 1e9)
        return scaled(value / 1e9, "B");
    if (size >= 1e6)
        return scaled(value / 1e6, "M");
    return fixedDecimal(value, 0);
}

QString orvexWallEventNumber(double value, const QString &unit)
{
    QString number = fixedDecimal(value, 2);
    // Zeros may be cut only behind a decimal point; without this test a plain "250" would shrink
    // to "25". "3.40" ends as "3.4", and "3.00" first becomes "3." and then "3".
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    const QString trimmed = unit.trimmed();
    if (trimmed.isEmpty())
        return number;
    if (trimmed == QLatin1String("%"))
        return number + trimmed;
    return number + QLatin1Char(' ') + trimmed;
}

QString orvexWallEventTime(const QString &time)
{
    // Exactly two parts are accepted, so a time with seconds such as "08:30:00" gives an empty
    // string.
    const QStringList parts = time.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return {};
    bool hourOk = false, minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    // A time outside the day is a fault of the sender, not a time to wrap.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return {};
    // Hours 0 and 12 both have remainder 0 and show as 12: "0:05" gives "12:05 AM ET" and "13:30"
    // gives "1:30 PM ET".
    return QStringLiteral("%1:%2 %3 ET")
        .arg(hour % 12 == 0 ? 12 : hour % 12)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString orvexWallIpoPrice(const QString &range)
{
    static const QRegularExpression hyphen(QStringLiteral("\\s*-\\s*"));
    QString price = range.trimmed();
    // Spaces around the hyphen go with it, so "18 - 20" and "18-20" give the same text.
    price.replace(hyphen, QStringLiteral("\u2013"));
    // Only text that starts with a digit gets the sign, so a price that already has its "$", or a
    // word, is left alone.
    if (!price.isEmpty() && price[0].isDigit())
        price.prepend(QLatin1Char('$'));
    return price;
}

std::optional<QDate> orvexWallDate(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString orvexWallDayLabel(const QString &date)
{
    const std::optional<QDate> day = orvexWallDate(date);
    return day ? QLocale::c().toString(*day, QStringLiteral("ddd, MMM d")) : date;
}

std::optional<QString> orvexWallEarningDetail(const OrvexWallEarning &earning)
{
    QStringList parts;
    if (earning.marketCap)
        parts << QStringLiteral("Cap $") + orvexWallCompact(*earning.marketCap);
    if (earning.epsEstimated)
        parts << QStringLiteral("EPS est $") + fixedDecimal(*earning.epsEstimated, 2);
    if (earning.revenueEstimated)
        parts << QStringLiteral("Rev est $") + orvexWallCompact(*earning.revenueEstimated);
    return unlessEmpty(parts.join(QStringLiteral("  ")));
}

std::optional<QString> orvexWallEventDetail(const OrvexWallEvent &event)
{
    // The kinds are tested in turn and the first match decides the line. An event of no special
    // kind falls through to the previous and estimated figures, the only ones shown with the
    // event's unit.
    if (event.isDividend()) {
        // A payment date that cannot be read drops the "pays" part and keeps the rest of the line.
        const std::optional<QDate> paid = orvexWallDate(event.paymentDate);
        return unlessEmpty(joined(
            {event.amount ? QStringLiteral("$") + orvexWallEventNumber(*event.amount, {})
                          : QString(),
                event.frequency, paid ? QStringLiteral("pays ") + shortMonthDay(*paid) : QString()},
            QStringLiteral(" · ")));
    }
    if (event.isSplit()) {
        if (event.ratio.isEmpty())
            return std::nullopt;
        return event.ratio
            + (event.isReverseSplit() ? QStringLiteral(" reverse split")
                                      : QStringLiteral(" split"));
    }
    if (event.isIpo())
        return unlessEmpty(
            joined({event.exchange, orvexWallIpoPrice(event.priceRange)}, QStringLiteral(" · ")));
    return unlessEmpty(joined({event.previous ? QStringLiteral("Prev ")
                                          + orvexWallEventNumber(*event.previous, event.unit)
                                              : QString(),
                                  event.estimate ? QStringLiteral("Est ")
                                          + orvexWallEventNumber(*event.estimate, event.unit)
                                                 : QString()},
        QStringLiteral("  ")));
}

int orvexWallClockAt(int seconds, std::chrono::seconds elapsed)
{
    // The sum is taken in 64 bits so a long elapsed time cannot overflow an int. In C++ the
    // remainder keeps the sign of the sum, so a negative one is lifted by a day: 86390 + 20 gives
    // 10, and 5 - 10 gives 86395.
    const qint64 at = (qint64(seconds) + elapsed.count()) % kDay;
    return int(at < 0 ? at + kDay : at);
}

QString orvexWallClockText(std::optional<int> seconds)
{
    if (!seconds)
        return QStringLiteral("\u2014");
    return QStringLiteral("%1:%2:%3 ET")
        .arg(*seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(*seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

qreal orvexWallSessionFill(std::optional<int> seconds, bool open)
{
    if (!open || !seconds)
        return 0;
    // Before the opening the quotient is negative and after the close above 1, so both are
    // clamped. At 12:45, 45900 seconds, it is 11700 / 23400 = 0.5.
    return std::clamp(qreal(*seconds - kSessionOpen) / kSessionLength, 0.0, 1.0);
}

QString orvexWallAgo(std::chrono::seconds age)
{
    const qint64 seconds = age.count();
    // Seconds run up to 89 and minutes up to 89, so 90 seconds read "1m" and 5400 read "1h". An
    // age of zero or less, as when two clocks disagree, shows "1s".
    if (seconds < 90)
        return QStringLiteral("%1s").arg(std::clamp<qint64>(seconds, 1, 89));
    if (seconds < 90 * 60)
        return QStringLiteral("%1m").arg(seconds / 60);
    return QStringLiteral("%1h").arg(seconds / 3600);
}

std::optional<double> orvexWallPreviousClose(const OrvexWallRow &row)
{
    // The absolute change is preferred because it needs no division: 110 with a change of 10 gives
    // 100.
    if (row.price && row.change)
        return *row.price - *row.change;
    // Undoes the percentage: 110 at +10% is 110 / 1.1 = 100. At -100 the divisor would be zero and
    // below that negative, so those give no close.
    if (row.price && row.changePercent && *row.changePercent > -100)
        return *row.price / (1 + *row.changePercent / 100);
    return std::nullopt;
}

} // namespace orvex
