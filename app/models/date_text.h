#pragma once

#include "app/app_export.h"

#include <QDate>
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
};

ORVEX_APP_EXPORT std::optional<DateTimeText> readDateTimeText(QStringView text);

} // namespace orvex
