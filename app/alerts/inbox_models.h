#pragma once

#include "app/app_export.h"
#include "app/models/date_text.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

// One alert of the inbox. Known kinds: "price_move", "all_time_high", "week52_high",
// "week52_low", "transcript_analysis_done", "task_completed", "task_failed", "panel_event";
// others are kept as sent.
struct ORVEX_APP_EXPORT InboxAlert {
    qint64 id = 0;
    QString title;
    // Times as written, placed in time only when shown: a page of rows costs no time-zone lookup.
    DateTimeText createdAt;
    QString kind;
    QString body;
    std::optional<QString> symbol;
    QString link;
    std::optional<QString> webUrl;
    std::optional<DateTimeText> readAt; // none while unread

    // Nothing for a row that is not an object, has no positive "id", no text "title" or no
    // readable "created_at".
    static std::optional<InboxAlert> tryParse(const boost::json::value &row);
    InboxAlert asRead(const QDateTime &at) const;
};

// One page of the inbox, newest first.
struct ORVEX_APP_EXPORT InboxPage {
    QList<InboxAlert> items;
    // The cursor of the next older page; none when there is none.
    std::optional<qint64> nextBefore;

    // Rows that cannot be read are skipped.
    static InboxPage fromJson(const boost::json::object &answer);
};

struct ORVEX_APP_EXPORT InboxUnread {
    qint64 count = 0;
    qint64 newestId = 0;

    static InboxUnread fromJson(const boost::json::object &answer);
};

} // namespace orvex
