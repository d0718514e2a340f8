/*
 * Declares the plain value types that carry one company's dividend answer from JSON to the views.
 * DividendData owns the others by value: the grade with its pillars and sub-metrics, the summary,
 * the track record and the payment history. Objects are normally made through the static fromJson
 * functions, which supply the fallback texts; a default-constructed struct has empty strings
 * instead. Fields stay public and mutable, and the const methods compute their text from the
 * current values on each call.
 */
#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <optional>

// The dividend grade of one company as the server computed it. A text or whole-number key
// holding another JSON type fails the whole read with json::JsonTypeError; everything else is
// lenient.
namespace orvex {

struct ORVEX_APP_EXPORT DividendSubMetric {
    QString label;
    QString displayValue;

    static DividendSubMetric fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT DividendPillar {
    QString label;
    double score = 0;
    // Read separately from the score and not checked against it or any upper bound.
    qint64 starsCount = 0;
    QString tier;
    QString tierKey;
    qint64 weight = 0; // percent
    QList<DividendSubMetric> subMetrics;

    static DividendPillar fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT DividendGrade {
    QString symbol;
    double compositeScore = 0;
    QString stars;
    // Independent of the stars text above, so neither can be assumed to match the other.
    qint64 starsCount = 0;
    QString tier;
    QString tierKey;
    QString archetype;
    QString archetypeLabel;
    bool isUngradable = false;
    QString ungradableReason;
    QString autoFailReason;
    QList<DividendPillar> pillars;

    static DividendGrade fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT DividendSummary {
    // The optionals distinguish "not supplied" from a real 0; the text beside each one is supplied
    // by the server, not formatted from the number.
    std::optional<double> annualDividend;
    QString annualDividendDisplay;
    std::optional<double> payoutRatio;
    QString payoutRatioDisplay;
    std::optional<double> yieldForward;
    QString yieldForwardDisplay;
    std::optional<double> yieldTtm;
    QString yieldTtmDisplay;
    std::optional<double> growth1y;
    QString growth1yDisplay;
    std::optional<double> growth3y;
    QString growth3yDisplay;
    std::optional<double> growth5y;
    QString growth5yDisplay;
    std::optional<double> growth10y;
    QString growth10yDisplay;

    static DividendSummary fromJson(const boost::json::object &json);
    // The forward yield text, else the trailing one, else "—".
    QString effectiveYieldDisplay() const;
};

struct ORVEX_APP_EXPORT DividendAnnualPoint {
    // Either part may be empty, because points with an unreadable year or amount are kept in the
    // series.
    std::optional<qint64> year;
    std::optional<double> amount;
};

struct ORVEX_APP_EXPORT DividendTrackRecord {
    qint64 consecutiveIncreaseYears = 0;
    qint64 yearsPaying = 0;
    qint64 cutCount10y = 0;
    std::optional<double> deepestCutPct;
    std::optional<qint64> lastCutYear;
    bool isSuspended = false;
    QList<DividendAnnualPoint> annualSeries;

    static DividendTrackRecord fromJson(const boost::json::object &json);
    // Returns the increase streak, else the paying years, else "None".
    QString streakLabel() const;
};

struct ORVEX_APP_EXPORT DividendPayment {
    QString date;
    double dividend = 0; // dollars per share
    // In percent units: 2.5 means 2.5%.
    std::optional<double> yieldPct;
    std::optional<QString> frequency;
    std::optional<QString> paymentDate;
    std::optional<QString> recordDate;

    static DividendPayment fromJson(const boost::json::object &json);
    QString formattedYield() const;
    QString formattedDividend() const;
    QString displayRecordDate() const;
    QString displayPaymentDate() const;
    QString displayFrequency() const;
};

struct ORVEX_APP_EXPORT DividendData {
    bool stale = false;
    QString generatedAt;
    QString symbol;
    QString companyName;
    QString status;
    // True when either the payload or the grade says so, so it can differ from grade.isUngradable.
    bool isUngradable = false;
    DividendGrade grade;
    DividendSummary summary;
    DividendTrackRecord trackRecord;
    QList<DividendPayment> history;
    // May exceed history.size() when the server reports a larger total than the records it sent.
    qint64 historyTotal = 0;
    QString narrative;
    // The narrative's label when it has a non-blank one, else the grade's.
    QString archetypeLabel;

    static DividendData fromJson(const boost::json::object &json);
    // False means there is nothing worth showing among the score, history, annual dividend,
    // forward yield and narrative, and the company is not marked ungradable.
    bool hasUsableData() const;
};

} // namespace orvex
