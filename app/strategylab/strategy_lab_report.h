#pragma once

#include "app/app_export.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

using StrategyLabPair = QPair<QString, QString>;

struct StrategyLabMetric {
    QString key;
    QString label;
    QString value;

    bool operator==(const StrategyLabMetric &) const = default;
};

struct StrategyLabPeriodRow {
    QString key;
    QString label;
    QString start;
    QString end;
    QString cagr;
    QString sharpe;
    QString maxDrawdown;
    QString finalValue;

    bool operator==(const StrategyLabPeriodRow &) const = default;
};

struct StrategyLabCaveat {
    QString key;
    QString title;
    QString body;

    bool operator==(const StrategyLabCaveat &) const = default;
};

struct StrategyLabEquitySeries {
    QString name;
    // Sorted by date ascending; every value finite.
    QList<QPair<QDate, double>> points;

    bool operator==(const StrategyLabEquitySeries &) const = default;
};

struct ORVEX_APP_EXPORT StrategyLabEquityCurve {
    bool valid = false;
    std::optional<QDate> holdoutStart;
    QList<StrategyLabEquitySeries> series;

    // The invalid curve for any payload that fails a check, so the report still shows.
    static StrategyLabEquityCurve fromJson(const boost::json::value *value);
    bool operator==(const StrategyLabEquityCurve &) const = default;
};

// A run's back-test report; every value is display text.
struct ORVEX_APP_EXPORT StrategyLabReport {
    QString runId;
    QString title;
    QString prompt;
    QString deterministicEcho;
    QList<StrategyLabPair> identityPairs;
    QString trialCopy;
    QList<StrategyLabMetric> metrics;
    QList<StrategyLabPeriodRow> periodRows;
    QList<StrategyLabPair> benchmarkPairs;
    QList<StrategyLabPair> activityPairs;
    QStringList substitutions;
    QStringList assumptions;
    QStringList rejectedClauses;
    QList<StrategyLabCaveat> caveats;
    StrategyLabEquityCurve equityCurve;

    // Nothing unless the value is an object with a string "run_id".
    static std::optional<StrategyLabReport> tryParse(const boost::json::value *value);
    bool operator==(const StrategyLabReport &) const = default;
};

} // namespace orvex
