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

    const std::optional<qint64> &strongBuy() const { return m_strongBuy; }
    const std::optional<qint64> &buy() const { return m_buy; }
    const std::optional<qint64> &hold() const { return m_hold; }
    const std::optional<qint64> &sell() const { return m_sell; }
    const std::optional<qint64> &strongSell() const { return m_strongSell; }
    const std::optional<QString> &consensus() const { return m_consensus; }
    const std::optional<QDateTime> &updatedAt() const { return m_updatedAt; }

    // Strong buy, buy, hold, sell, strong sell; a missing count is 0.
    std::array<qint64, 5> counts() const;
    qint64 total() const;
    bool hasData() const { return total() > 0; }

private:
    AnalystRatings() = default;
    std::optional<qint64> m_strongBuy;
    std::optional<qint64> m_buy;
    std::optional<qint64> m_hold;
    std::optional<qint64> m_sell;
    std::optional<qint64> m_strongSell;
    std::optional<QString> m_consensus;
    std::optional<QDateTime> m_updatedAt;
};

class ORVEX_APP_EXPORT PriceTargetRange {
public:
    // Throws json::JsonTypeError when "updated_at" is not a text.
    static PriceTargetRange fromJson(const json::Object &object);

    const std::optional<double> &targetHigh() const { return m_targetHigh; }
    const std::optional<double> &targetLow() const { return m_targetLow; }
    const std::optional<double> &targetConsensus() const { return m_targetConsensus; }
    const std::optional<double> &targetMedian() const { return m_targetMedian; }
    const std::optional<QDateTime> &updatedAt() const { return m_updatedAt; }

private:
    PriceTargetRange() = default;
    std::optional<double> m_targetHigh;
    std::optional<double> m_targetLow;
    std::optional<double> m_targetConsensus;
    std::optional<double> m_targetMedian;
    std::optional<QDateTime> m_updatedAt;
};

class ORVEX_APP_EXPORT ConsensusSnapshot {
public:
    // Throws json::JsonTypeError when a text inside "analyst" or "price_target" has another type.
    static ConsensusSnapshot fromJson(const json::Object &answer);

    const std::optional<AnalystRatings> &analyst() const { return m_analyst; }
    const std::optional<PriceTargetRange> &priceTarget() const { return m_priceTarget; }

    bool hasRatings() const;
    bool hasPriceTarget() const;
    bool isEmpty() const { return !hasRatings() && !hasPriceTarget(); }

private:
    ConsensusSnapshot() = default;
    std::optional<AnalystRatings> m_analyst;
    std::optional<PriceTargetRange> m_priceTarget;
};

// One price target announced by an analyst or reported by the news.
class ORVEX_APP_EXPORT PriceTargetChange {
public:
    // The changes of the last 30 days that carry a target, newest first, each with the previous
    // target of the same firm and analyst. A value that is not a list gives none; throws
    // json::JsonTypeError when a name or date key holds neither a text nor null.
    static QList<PriceTargetChange> parseRecent(const json::Value &value, const QDateTime &now);

    const QString &analystCompany() const { return m_analystCompany; }
    const std::optional<QString> &analystName() const { return m_analystName; }
    const std::optional<double> &priceTarget() const { return m_priceTarget; }
    const std::optional<double> &previousPriceTarget() const { return m_previousPriceTarget; }
    const std::optional<double> &priceWhenPosted() const { return m_priceWhenPosted; }
    const std::optional<QDateTime> &publishedDate() const { return m_publishedDate; }
    const std::optional<QString> &newsTitle() const { return m_newsTitle; }
    const std::optional<QString> &newsUrl() const { return m_newsUrl; }

    // Published at most seven days before `now`, or later.
    bool isNew(const QDateTime &now) const;

private:
    PriceTargetChange() = default;
    // Nothing when the entry names no firm, publisher or analyst.
    static std::optional<PriceTargetChange> read(const json::Object &object);
    bool isEarlierTargetOf(const PriceTargetChange &newer) const;

    QString m_analystCompany;
    std::optional<QString> m_analystName;
    std::optional<double> m_priceTarget;
    std::optional<double> m_previousPriceTarget;
    std::optional<double> m_priceWhenPosted;
    std::optional<QDateTime> m_publishedDate;
    std::optional<QString> m_newsTitle;
    std::optional<QString> m_newsUrl;
};

} // namespace orvex
