#include "app/models/date_text.h"

#include <QtGlobal>

namespace orvex {

namespace {

// Reads digits and separators from the front of a text, as the date grammar takes them.
class DateScanner {
public:
    explicit DateScanner(QStringView text) : _text(text) { }

    bool atEnd() const { return _at == _text.size(); }
    qsizetype position() const { return _at; }
    void rewind(qsizetype at) { _at = at; }

    bool skip(char16_t c)
    {
        if (atEnd() || _text[_at] != c)
            return false;
        ++_at;
        return true;
    }

    bool isDigitAt(qsizetype at) const
    {
        return at < _text.size() && _text[at] >= u'0' && _text[at] <= u'9';
    }

    // Exactly `count` digits as a number, or -1 (nothing taken).
    int digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigitAt(_at + i))
                return -1;
            value = value * 10 + (_text[_at + i].unicode() - u'0');
        }
        _at += count;
        return value;
    }

    // Two digits after an optional `separator`, or -1 (nothing taken).
    int field(char16_t separator)
    {
        const qsizetype start = _at;
        skip(separator);
        const int value = digits(2);
        if (value < 0)
            _at = start;
        return value;
    }

    // All digits from here as milliseconds: the first three, padded with zeros; -1 when none.
    int fraction()
    {
        int value = 0;
        int taken = 0;
        for (; isDigitAt(_at); ++_at, ++taken) {
            if (taken < 3)
                value = value * 10 + (_text[_at].unicode() - u'0');
        }
        if (taken == 0)
            return -1;
        for (; taken < 3; ++taken)
            value *= 10;
        return value;
    }

private:
    QStringView _text;
    qsizetype _at = 0;
};

// The fields of a date or date-time text as written, before any is checked for range.
struct WrittenDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::optional<int> offsetSign; // +1 or -1 with a numeric zone, 0 for Z
    int offsetHours = 0;
    int offsetMinutes = 0;
};

// The time and zone after the date, which must reach the end of the text.
bool scanTimeAndZone(DateScanner &scan, WrittenDateTime &written)
{
    if (scan.atEnd())
        return true;
    if (!scan.skip(u'T') && !scan.skip(u' '))
        return false;
    if ((written.hour = scan.digits(2)) < 0)
        return false;
    if ((written.minute = scan.field(u':')) < 0) {
        written.minute = 0;
    } else if ((written.second = scan.field(u':')) < 0) {
        written.second = 0;
    } else {
        const qsizetype beforeFraction = scan.position();
        if ((scan.skip(u'.') || scan.skip(u',')) && (written.millisecond = scan.fraction()) < 0) {
            scan.rewind(beforeFraction);
            written.millisecond = 0;
        }
    }
    if (scan.atEnd())
        return true;
    scan.skip(u' ');
    if (scan.skip(u'Z') || scan.skip(u'z')) {
        written.offsetSign = 0;
    } else {
        written.offsetSign = scan.skip(u'+') ? 1 : scan.skip(u'-') ? -1 : 0;
        if (!*written.offsetSign || (written.offsetHours = scan.digits(2)) < 0)
            return false;
        written.offsetMinutes = qMax(0, scan.field(u':'));
    }
    return scan.atEnd();
}

// The year takes as many digits as leave a month, a day and a well-formed rest.
std::optional<WrittenDateTime> scanDateTime(QStringView text)
{
    const qsizetype sign = !text.isEmpty() && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    for (int yearDigits = 6; yearDigits >= 4; --yearDigits) {
        DateScanner scan(text);
        scan.rewind(sign);
        WrittenDateTime written;
        if ((written.year = scan.digits(yearDigits)) < 0 || (written.month = scan.field(u'-')) < 0
            || (written.day = scan.field(u'-')) < 0 || !scanTimeAndZone(scan, written))
            continue;
        if (sign && text[0] == u'-')
            written.year = -written.year;
        return written;
    }
    return std::nullopt;
}

} // namespace

std::optional<DateTimeText> readDateTimeText(QStringView text)
{
    const std::optional<WrittenDateTime> written = scanDateTime(text);
    if (!written)
        return std::nullopt;
    // ISO years count a year 0; the calendar here goes from 1 BC straight to AD 1.
    const QDate date(
        written->year <= 0 ? written->year - 1 : written->year, written->month, written->day);
    if (!date.isValid()
        || !QTime::isValid(written->hour, written->minute, written->second, written->millisecond))
        return std::nullopt;
    DateTimeText read {date,
        QTime(written->hour, written->minute, written->second, written->millisecond), std::nullopt};
    if (written->offsetSign) {
        if (written->offsetHours > 23 || written->offsetMinutes > 59)
            return std::nullopt;
        read.offsetMinutes
            = *written->offsetSign * (written->offsetHours * 60 + written->offsetMinutes);
    }
    return read;
}

std::optional<QDateTime> placedInTime(const DateTimeText &read)
{
    if (!read.offsetMinutes) {
        const QDateTime local(read.date, read.time, Qt::LocalTime);
        return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
    }
    return QDateTime(read.date, read.time, Qt::UTC).addSecs(-qint64(*read.offsetMinutes) * 60);
}

DateTimeText writtenInUtc(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    return {utc.date(), utc.time(), 0};
}

} // namespace orvex
