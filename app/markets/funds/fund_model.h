#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/stock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A fund as the fund page reads it: the overview answer, further holdings pages, and the
// formatters of fund figures. Readers are lenient; only a list that is not a list of objects
// fails the whole answer.
namespace orvex {

// The fund's profile from its sponsor.
struct ORVEX_APP_EXPORT FundInfo {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> assetClass;
    std::optional<QString> website;
    std::optional<QString> etfCompany;
    std::optional<QString> domicile;
    std::optional<double> avgVolume;
    // A percentage: 0.09 is 0.09 %.
    std::optional<double> expenseRatio;
    std::optional<double> assetsUnderManagement;
    std::optional<QDateTime> inceptionDate;
    std::optional<double> nav;
    std::optional<QString> navCurrency;
    std::optional<qint64> holdingsCount;
    std::optional<QDateTime> updatedAt;

    static FundInfo fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT FundHolding {
    // Trimmed and upper-cased; never empty in a read list.
    QString asset;
    std::optional<QString> name;
    // A percentage of the fund.
    std::optional<double> weight;
    std::optional<double> marketValue;

    static FundHolding fromJson(const json::Object &object);
    // Throws json::JsonTypeError when the value is not a list of objects.
    static QList<FundHolding> listFromJson(const json::Value *value);
};

// One sector's or country's share of the fund.
struct ORVEX_APP_EXPORT FundAllocation {
    QString label;
    std::optional<double> weight;

    // Throws json::JsonTypeError when the value is not a list of objects.
    static QList<FundAllocation> listFromJson(
        const json::Value *value, std::string_view labelKey, std::string_view weightKey);
};

struct ORVEX_APP_EXPORT FundOverview {
    Stock stock;
    std::optional<QString> currency;
    std::optional<FundInfo> info;
    QList<FundHolding> holdings;
    qint64 holdingsCount = 0;
    QList<FundAllocation> countries;
    QList<FundAllocation> sectors;
    bool favorited = false;

    static FundOverview fromJson(const json::Object &answer);
};

struct ORVEX_APP_EXPORT FundHoldingsPage {
    QList<FundHolding> holdings;
    qint64 holdingsCount = 0;

    static FundHoldingsPage fromJson(const json::Object &answer);
};

// A date or date-time text; a bare date is midnight UTC.
ORVEX_APP_EXPORT std::optional<QDateTime> fundDate(const json::Value *value);
// Two decimals and "%", or "—".
ORVEX_APP_EXPORT QString formatWeight(std::optional<double> percent);
ORVEX_APP_EXPORT QString formatExpenseRatio(std::optional<double> percent);
// The summed weights, missing ones as 0, at most 100.
ORVEX_APP_EXPORT double loadedHoldingsWeight(const QList<FundHolding> &holdings);
// "Mar 5, 2014" of the stored calendar date, or "—".
ORVEX_APP_EXPORT QString formatFundDate(const std::optional<QDateTime> &date);
// "$1.23T", "-$2.50B", "$1.00M", "$999,999", or "—".
ORVEX_APP_EXPORT QString formatAum(std::optional<double> value);
// "2 years", "1 month", "new this year" on `today`; empty without a date or for a future one.
ORVEX_APP_EXPORT QString fundAge(const std::optional<QDateTime> &inception, QDate today);

} // namespace orvex
