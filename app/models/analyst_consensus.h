#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Analysts' view of one company: the count of ratings with their consensus word, the range of
// price targets, and the recent price-target changes.
namespace orvex {

class ORVEX_APP_EXPORT AnalystRatings {
public:
    // Throws json::JsonTypeError when "consensus" or "updated_at" is not a text.
    static AnalystRatings fromJson(const json::Object &object);

    const std::optional<qint64> &strongBuy() const { return _strongBuy; }
    const std::optional<qint64> &buy() const { return _buy; }
    const std::optional<qint64> &hold() const { return _hold; }
    const std::optional<qint64> &sell() const { return _sell; }
    const std::optional<qint64> &strongSell() const { return _strongSell; }
    const std::optional<QString> &consensus() const { return _consensus; }
    const std::optional<QDateTime> &updatedAt() const { return _updatedAt; }

    // Strong buy, buy, hold, sell, strong sell; a missing count is 0.
    std::array<qint64, 5> counts() const;
    qint64 total() const;
    bool hasData() const { return total() > 0; }

private:
    AnalystRatings() = default;
    std::optional<qint64> _strongBuy;
    std::optional<qint64> _buy;
    std::optional<qint64> _hold;
    std::optional<qint64> _sell;
    std::optional<qint64> _strongSell;
    std::optional<QString> _consensus;
    std::optional<QDateTime> _updatedAt;
};

class ORVEX_APP_EXPORT PriceTargetRange {
public:
    // Throws json::JsonTypeError when "updated_at" is not a text.
    static PriceTargetRange fromJson(const json::Object &object);

    const std::optional<double> &targetHigh() const { return _targetHigh; }
    const std::optional<double> &targetLow() const { return _targetLow; }
    const std::optional<double> &targetConsensus() const { return _targetConsensus; }
    const std::optional<double> &targetMedian() const { return _targetMedian; }
    const std::optional<QDateTime> &updatedAt() const { return _updatedAt; }

private:
    PriceTargetRange() = default;
    std::optional<double> _targetHigh;
    std::optional<double> _targetLow;
    std::optional<double> _targetConsensus;
    std::optional<double> _targetMedian;
    std::optional<QDateTime> _updatedAt;
};

class ORVEX_APP_EXPORT ConsensusSnapshot {
public:
    // Throws json::JsonTypeError when a text inside "analyst" or "price_target" has another type.
    static ConsensusSnapshot fromJson(const json::Object &answer);

    const std::optional<AnalystRatings> &analyst() const { return _analyst; }
    const std::optional<PriceTargetRange> &priceTarget() const { return _priceTarget; }

    bool hasRatings() const;
    bool hasPriceTarget() const;
    bool isEmpty() const { return !hasRatings() && !hasPriceTarget(); }

private:
    ConsensusSnapshot() = default;
    std::optional<AnalystRatings> _analyst;
    std::optional<PriceTargetRange> _priceTarget;
};

// One price target announced by an analyst or reported by the news.
class ORVEX_APP_EXPORT PriceTargetChange {
public:
    // The changes of the last 30 days that carry a target, newest first, each with the previous
    // target of the same firm and analyst. A value that is not a list gives none; throws
    // json::JsonTypeError when a name or date key holds neither a text nor null.
    static QList<PriceTargetChange> parseRecent(const json::Value &value, const QDateTime &now);

    const QString &analystCompany() const { return _analystCompany; }
    const std::optional<QString> &analystName() const { return _analystName; }
    const std::optional<double> &priceTarget() const { return _priceTarget; }
    const std::optional<double> &previousPriceTarget() const { return _previousPriceTarget; }
    const std::optional<double> &priceWhenPosted() const { return _priceWhenPosted; }
    const std::optional<QDateTime> &publishedDate() const { return _publishedDate; }
    const std::optional<QString> &newsTitle() const { return _newsTitle; }
    const std::optional<QString> &newsUrl() const { return _newsUrl; }

    // Published at most seven days before `now`, or later.
    bool isNew(const QDateTime &now) const;

private:
    PriceTargetChange() = default;
    // Nothing when the entry names no firm, publisher or analyst.
    static std::optional<PriceTargetChange> read(const json::Object &object);
    bool isEarlierTargetOf(const PriceTargetChange &newer) const;

    QString _analystCompany;
    std::optional<QString> _analystName;
    std::optional<double> _priceTarget;
    std::optional<double> _previousPriceTarget;
    std::optional<double> _priceWhenPosted;
    std::optional<QDateTime> _publishedDate;
    std::optional<QString> _newsTitle;
    std::optional<QString> _newsUrl;
};

} // namespace orvex
