#pragma once

#include "app/app_export.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <boost/json.hpp>

#include <optional>

class QPainter;

// The weekly positioning of large traders in one contract, as the backend computes it, and the
// texts and bars the positioning card shows of it.
namespace orvex {

enum class CotStatus { loading, ready, unavailable };

struct CotPoint {
    QDate date;
    double net = 0;
};

struct ORVEX_APP_EXPORT CommodityPositioning {
    QString market;
    std::optional<QDate> reportDate;
    std::optional<QDate> releasedAt;
    std::optional<double> openInterest;
    std::optional<double> managedMoneyLong;
    std::optional<double> managedMoneyShort;
    std::optional<double> managedMoneyNet;
    std::optional<double> managedMoneyNetChange;
    std::optional<double> managedMoneyNetPctOi;
    std::optional<double> managedMoneyNetPercentile;
    std::optional<double> producerMerchantNet;
    std::optional<double> swapDealerNet;
    QList<CotPoint> series;
    QString source = QStringLiteral("CFTC Commitments of Traders");
    QString report;

    // Never fails: bad numbers are none, bad texts their defaults, bad points dropped.
    static CommodityPositioning fromJson(const boost::json::object &json);
};

// A lenient text of a JSON value: its text, or `fallback` for anything else.
ORVEX_APP_EXPORT QString lenientText(const boost::json::value *value, const QString &fallback);
// An ISO-8601 date or date-time's calendar day; none when it does not parse.
ORVEX_APP_EXPORT std::optional<QDate> lenientDay(const boost::json::value *value);

// "−12.35K" with the U+2212 minus, "+1.2K" when signed, "—" when missing.
ORVEX_APP_EXPORT QString cotContracts(std::optional<double> count, bool withSign = false);
// "Tue 14 May".
ORVEX_APP_EXPORT QString cotDay(const QDate &day);
// The first Friday on or after the report date.
ORVEX_APP_EXPORT QDate cotReleaseDay(const QDate &reportDate);
// "As of Tue 14 May, released Fri 17 May"; empty without a report date.
ORVEX_APP_EXPORT QString cotSubtitle(const CommodityPositioning &data);
// "+12.3%" / "−0.0%" ("+" for zero too), "—" when missing.
ORVEX_APP_EXPORT QString cotShareOfOpenInterest(std::optional<double> percent);
// 6 columns from 780 px, 3 from 288, else 2.
ORVEX_APP_EXPORT int cotColumns(int width);

// The bars of a signed series in a box: each value a bar up (≥ 0) or down from the zero line.
struct CotBar {
    QRectF rect;
    bool positive = true;
};
struct CotBarsGeometry {
    double zeroY = 0;
    QList<CotBar> bars;
};
ORVEX_APP_EXPORT CotBarsGeometry cotBars(const QList<double> &values, double width, double height);
ORVEX_APP_EXPORT void paintCotBars(QPainter &painter, const QList<double> &values, QSizeF box,
    const QColor &positive, const QColor &negative, const QColor &lineColor);

} // namespace orvex
