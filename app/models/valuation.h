#pragma once

#include "app/app_export.h"
#include "app/models/insertion_ordered_map.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

// The server's valuation of one company and its on-demand AI review. Reading never fails:
// texts take any JSON type in its text form, unusable numbers are absent.
namespace orvex {

// What the market price implies; growth, margin and gap are fractions.
struct ORVEX_APP_EXPORT OrvexValExpectations {
    std::optional<double> baseGrowth;
    std::optional<double> baseProfitability;
    std::optional<double> marketImpliedGrowth;
    std::optional<double> marketImpliedMargin;
    std::optional<double> expectationsGap;
    std::optional<double> expectationsGapBps;
    QString summary;

    static OrvexValExpectations fromJson(const boost::json::object &json);
};

// One year of the driver schedule; operating rows fill nopat to eva, financial rows rotce to
// affoPerShare.
struct ORVEX_APP_EXPORT OrvexValScheduleRow {
    qint64 year = 0;
    std::optional<double> nopat;
    std::optional<double> reinvestment;
    std::optional<double> closingInvestedCapital;
    std::optional<double> roic;
    std::optional<double> eva;
    std::optional<double> rotce;
    std::optional<double> residualIncome;
    std::optional<double> affoPerShare;

    static OrvexValScheduleRow fromJson(const boost::json::object &json);
};

// A driver the user may move; its key names the override sent back to the server.
struct ORVEX_APP_EXPORT OrvexValControl {
    QString key;
    QString label;
    double min = 0;
    double max = 0;
    double step = 0;
    double value = 0;
    QString unit;

    // Nothing unless the value is an object with a key, both bounds (max above min) and a
    // default value.
    static std::optional<OrvexValControl> fromJson(const boost::json::value &json);
};

// A holding company valued through a listed subsidiary.
struct ORVEX_APP_EXPORT OrvexValLookThrough {
    QString subsidiarySymbol;
    std::optional<double> subsidiaryPrice;
    double subsidiaryValuePerUnit = 0;
    double unitsPerShare = 0;
    double taxHaircutRate = 0;
    double parentCash = 0;
    double parentDebt = 0;
    double parentShares = 0;
    QString filingDate;

    // Nothing unless the value is an object with a symbol, the per-unit value, units per
    // share, tax haircut and a positive share count.
    static std::optional<OrvexValLookThrough> fromJson(const boost::json::value &json);
};

struct ORVEX_APP_EXPORT OrvexValData {
    QString symbol;
    QString status;
    QString error;
    QString asOf;
    QString regime;
    std::optional<double> bear;
    std::optional<double> base;
    std::optional<double> bull;
    std::optional<double> currentPrice;
    std::optional<double> marginOfSafety;
    QString signalLabel;
    QString signal;
    std::optional<OrvexValExpectations> expectations;
    QList<OrvexValScheduleRow> schedule;
    QString scheduleKind;
    std::optional<double> roicWaccSpread;
    std::optional<double> moatDurationYears;
    std::optional<double> discountRate;
    std::optional<double> enterpriseValueDcf;
    std::optional<double> enterpriseValueEva;
    QList<OrvexValControl> controls;
    QStringList warnings;
    QString scaleUpNote;
    std::optional<OrvexValLookThrough> lookThrough;

    // `requestedSymbol` fills `symbol` only when the answer has none.
    static OrvexValData fromJson(const boost::json::object &json, const QString &requestedSymbol);
    bool isAvailable() const;
};

struct ORVEX_APP_EXPORT OrvexValAiScenario {
    std::optional<double> displayFairValue;
    std::optional<double> marginOfSafety;

    // Nothing unless the value is an object.
    static std::optional<OrvexValAiScenario> fromJson(const boost::json::value &json);
};

// Override values by driver key, in the order the server sent them.
using OverrideValues = InsertionOrderedMap<double>;

struct ORVEX_APP_EXPORT OrvexValAiCheck {
    QString verdict;
    QString headline;
    QStringList auditNotes;
    OverrideValues suggestedOverrides;
    OverrideValues overrideDeltas;
    QStringList clampedOverrides;
    std::optional<OrvexValAiScenario> baseline;
    std::optional<OrvexValAiScenario> aiAdjustedValuation;
    QString adjustmentNote;

    static OrvexValAiCheck fromJson(const boost::json::object &json);
    // Whether the suggested overrides can be applied to the driver controls.
    bool canApply() const;
};

} // namespace orvex
