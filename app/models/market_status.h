#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// The state of one exchange.
class ORVEX_APP_EXPORT MarketVenue {
public:
    struct Fields {
        QString exchange;
        QString region;
        bool isOpen = false;
        std::optional<QString> name;
    };

    explicit MarketVenue(Fields fields);
    // Throws JsonTypeError when a text key holds another JSON type.
    static MarketVenue fromJson(const json::Object &object);

    const QString &exchange() const { return m.exchange; }
    const QString &region() const { return m.region; }
    bool isOpen() const { return m.isOpen; }
    const std::optional<QString> &name() const { return m.name; }

private:
    Fields m;
};

// Whether the stock market is open, its session times as the server wrote them, and its venues.
class ORVEX_APP_EXPORT MarketStatus {
public:
    struct Fields {
        bool isOpen = false;
        std::optional<QString> currentTime;
        std::optional<QString> nextClose;
        std::optional<QString> nextOpen;
        std::optional<QString> lastClose;
        std::optional<QString> closureReason;
        std::optional<QString> holidayName;
        QList<MarketVenue> venues;
    };

    explicit MarketStatus(Fields fields);
    // Throws JsonTypeError on a text that is not a string or venues that are not a list.
    static MarketStatus fromJson(const json::Object &object);

    // "Closes in 2h 5m", "Regular Hours", a holiday's name, "Opens tomorrow 9:30 AM" or
    // "After Hours"; the next opening in the local time zone.
    QString summary(const QDateTime &now) const;
    // "NYSE:true,NASDAQ:false": which exchanges are open, in venue order.
    QString venueSignature() const;
    // "At close Fri, May 3 · 4:00 PM ET" while closed; nothing while open or without a last close.
    std::optional<QString> atCloseLabel() const;
    // "Fri, May 3 · 4:00 PM ET": the instant in US Eastern time. Nothing for a timestamp that
    // does not parse or names no zone.
    static std::optional<QString> formatSessionCloseEt(const QString &timestamp);

    bool isOpen() const { return m.isOpen; }
    const std::optional<QString> &currentTime() const { return m.currentTime; }
    const std::optional<QString> &nextClose() const { return m.nextClose; }
    const std::optional<QString> &nextOpen() const { return m.nextOpen; }
    const std::optional<QString> &lastClose() const { return m.lastClose; }
    const std::optional<QString> &closureReason() const { return m.closureReason; }
    const std::optional<QString> &holidayName() const { return m.holidayName; }
    const QList<MarketVenue> &venues() const { return m.venues; }

private:
    Fields m;
};

} // namespace orvex
