#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_fingerprint.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

// The market wall's one document and the extra pages of a day's earnings, read leniently: a
// missing or mistyped value takes its default and reading never fails.
namespace orvex {

struct OrvexWallIntradayPoint {
    QDateTime t;
    double p = 0;
};

struct ORVEX_APP_EXPORT OrvexWallRow {
    QString name;
    QString symbol;
    QString kind;
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    // Absent with fewer than two usable points.
    std::optional<QList<OrvexWallIntradayPoint>> intraday;

    bool opensStock() const;
    static OrvexWallRow fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallRows {
    bool stale = false;
    QList<OrvexWallRow> rows;
    static OrvexWallRows fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallMovers {
    bool stale = false;
    QList<OrvexWallRow> gainers;
    QList<OrvexWallRow> highVolume;
    QList<OrvexWallRow> losers;

    bool isEmpty() const;
    static OrvexWallMovers fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallFavorites {
    bool stale = false;
    // The rows are the signed-in user's own favourites.
    bool personalized = false;
    QString title;
    QList<OrvexWallRow> rows;
    static OrvexWallFavorites fromJson(const boost::json::object &json);
};

struct OrvexWallArticle {
    QString title;
    QString publisher;
    // As sent; its scheme is checked only when the headline is opened.
    QString url;
    std::optional<QString> symbol;
    std::optional<QDateTime> published;
    std::optional<QString> image;
    std::optional<QString> summary;
};

struct ORVEX_APP_EXPORT OrvexWallNews {
    bool stale = false;
    QList<OrvexWallArticle> articles;
    static OrvexWallNews fromJson(const boost::json::object &json);
};

struct OrvexWallEarning {
    QString symbol;
    QString name;
    QString date;
    // "bmo" before the open, "amc" after the close, or anything else.
    QString time;
    std::optional<double> marketCap;
    std::optional<double> epsEstimated;
    std::optional<double> revenueEstimated;
};

struct OrvexWallEarningsDay {
    QString date;
    QList<OrvexWallEarning> entries;
    // How many more reports the server holds back that day, and the offset that asks for them.
    qint64 remaining = 0;
    qint64 nextOffset = 0;
};

struct ORVEX_APP_EXPORT OrvexWallEarnings {
    bool stale = false;
    QList<OrvexWallEarning> favorites;
    QList<OrvexWallEarningsDay> days;

    bool isEmpty() const;
    static OrvexWallEarnings fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallEarningsPage {
    // The server could not produce the page.
    bool stale = false;
    QList<OrvexWallEarning> entries;
    qint64 remaining = 0;
    qint64 nextOffset = 0;
    static OrvexWallEarningsPage fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallEvent {
    QString kind;
    QString date;
    QString title;
    QString symbol;
    QString name;
    // Release time of an economic figure, US Eastern, "H:MM" on 24 hours.
    QString time;
    std::optional<double> amount;
    QString paymentDate;
    QString frequency;
    QString unit;
    std::optional<double> previous;
    std::optional<double> estimate;
    // New shares for old, "A-for-B".
    QString ratio;
    QString exchange;
    QString priceRange;

    bool isDividend() const { return kind == QLatin1String("dividend"); }
    bool isSplit() const { return kind == QLatin1String("split"); }
    bool isIpo() const { return kind == QLatin1String("ipo"); }
    bool isReverseSplit() const;
};

struct OrvexWallEventsDay {
    QString date;
    QList<OrvexWallEvent> entries;
};

struct ORVEX_APP_EXPORT OrvexWallEvents {
    bool stale = false;
    QList<OrvexWallEventsDay> days;

    // No day has an entry.
    bool isEmpty() const;
    static OrvexWallEvents fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallMarket {
    bool stale = false;
    bool isOpen = false;
    QString closureReason;
    QString holidayName;
    QString clockEt;
    std::optional<double> vixPrice;
    // 1.5 means +1.5 %.
    std::optional<double> vixChangePercent;

    // Seconds since midnight of "H:MM:SS" at the start of the clock text.
    std::optional<int> clockSeconds() const;
    QString statusLabel() const;
    static OrvexWallMarket fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT OrvexWallSnapshot {
    QString asOf;
    OrvexWallMarket market;
    OrvexWallRows indexes;
    OrvexWallRows commodities;
    OrvexWallMovers movers;
    OrvexWallFavorites favorites;
    OrvexWallNews marketNews;
    OrvexWallNews stockNews;
    OrvexWallEarnings earnings;
    OrvexWallEvents events;
    int pollOpenSeconds = 10;
    int pollClosedSeconds = 60;
    OrvexWallFingerprint fingerprint;

    // Any column, or the market, could not refresh.
    bool anyStale() const;
    static OrvexWallSnapshot fromJson(const boost::json::object &json);
};

} // namespace orvex
