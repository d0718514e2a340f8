#pragma once

#include "app/app_export.h"

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

#include <optional>

namespace orvex {

// What a date or date-time text says, in the grammar parseDateTime reads, without placing it in a
// time zone: cheap enough for every row of a list.
struct DateTimeText {
    QDate date;
    QTime time; // midnight for a plain date
    std::optional<int> offsetMinutes; // east of UTC; nothing when the text names no zone

    bool operator==(const DateTimeText &) const = default;
};

ORVEX_APP_EXPORT std::optional<DateTimeText> readDateTimeText(QStringView text);

// The moment the text names: in UTC with its offset, else in local time (nothing when that
// local time does not exist). Placing a time without a zone costs a time-zone lookup, so rows
// keep the text's values and place them when asked.
ORVEX_APP_EXPORT std::optional<QDateTime> placedInTime(const DateTimeText &read);

// The moment as a text in UTC says it.
ORVEX_APP_EXPORT DateTimeText writtenInUtc(const QDateTime &moment);

} // namespace orvex
