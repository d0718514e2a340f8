#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Well-known investors followed through their quarterly holdings reports: the guru with their
// holdings and trades, and the stocks that several gurus hold (the gurus' consensus).
namespace orvex {

class ORVEX_APP_EXPORT GuruPortfolioSummary {
public:
    // Throws json::JsonTypeError when a count is not a JSON number.
    static GuruPortfolioSummary fromJson(const json::Object &object);

    const std::optional<qint64> &positionCount() const { return m_positionCount; }
    const std::optional<qint64> &newBuys() const { return m_newBuys; }
    const std::optional<qint64> &soldCount() const { return m_soldCount; }
    const std::optional<qint64> &increasedCount() const { return m_increasedCount; }
    const std::optional<qint64> &decreasedCount() const { return m_decreasedCount; }

private:
    GuruPortfolioSummary() = default;
    std::optional<qint64> m_positionCount;
    std::optional<qint64> m_newBuys;
    std::optional<qint64> m_soldCount;
    std::optional<qint64> m_increasedCount;
    std::optional<qint64> m_decreasedCount;
};

// One position, or one trade of the latest quarter.
class ORVEX_APP_EXPORT GuruHolding {
public:
    // Throws json::JsonTypeError when a text key holds another JSON type.
    static GuruHolding fromJson(const json::Object &object);

    const QString &symbol() const { return m_symbol; }
    const std::optional<QString> &securityName() const { return m_securityName; }
    const std::optional<double> &marketValue() const { return m_marketValue; }
    const std::optional<double> &weightPct() const { return m_weightPct; }
    const std::optional<QString> &action() const { return m_action; }

private:
    GuruHolding() = default;
    QString m_symbol;
    std::optional<QString> m_securityName;
    std::optional<double> m_marketValue;
    std::optional<double> m_weightPct;
    std::optional<QString> m_action;
};

class ORVEX_APP_EXPORT Guru {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type, or a
    // holdings or trades list holds anything but objects.
    static Guru fromJson(const json::Object &object);

    const QString &slug() const { return m_slug; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &shortName() const { return m_shortName; }
    const std::optional<QString> &description() const { return m_description; }
    const std::optional<QString> &cik() const { return m_cik; }
    const std::optional<double> &aumApprox() const { return m_aumApprox; }
    const std::optional<qint64> &latestYear() const { return m_latestYear; }
    const std::optional<qint64> &latestQuarter() const { return m_latestQuarter; }
    const std::optional<QString> &latestFilingDate() const { return m_latestFilingDate; }
    const std::optional<QString> &concentrationLabel() const { return m_concentrationLabel; }
    const std::optional<double> &top5WeightPct() const { return m_top5WeightPct; }
    const std::optional<GuruPortfolioSummary> &portfolioSummary() const
    {
        return m_portfolioSummary;
    }
    const QList<GuruHolding> &holdings() const { return m_holdings; }
    qint64 holdingsTotal() const { return m_holdingsTotal; }
    const QList<GuruHolding> &trades() const { return m_trades; }

    // The short name when it has one, else the name.
    QString displayName() const;
    // "Q4 2024" of the latest filing, or the empty text.
    QString asOfQuarter() const;
    // Assets under management as compact money ("$1.25T"), or "—".
    QString aumFormatted() const;

private:
    Guru() = default;
    QString m_slug;
    QString m_name;
    std::optional<QString> m_shortName;
    std::optional<QString> m_description;
    std::optional<QString> m_cik;
    std::optional<double> m_aumApprox;
    std::optional<qint64> m_latestYear;
    std::optional<qint64> m_latestQuarter;
    std::optional<QString> m_latestFilingDate;
    std::optional<QString> m_concentrationLabel;
    std::optional<double> m_top5WeightPct;
    std::optional<GuruPortfolioSummary> m_portfolioSummary;
    QList<GuruHolding> m_holdings;
    qint64 m_holdingsTotal = 0;
    QList<GuruHolding> m_trades;
};

// A stock that several gurus hold.
class ORVEX_APP_EXPORT ConsensusStock {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type.
    static ConsensusStock fromJson(const json::Object &object);

    const QString &symbol() const { return m_symbol; }
    const QString &securityName() const { return m_securityName; }
    qint64 guruCount() const { return m_guruCount; }
    const std::optional<double> &totalMarketValue() const { return m_totalMarketValue; }
    const std::optional<double> &avgWeightPct() const { return m_avgWeightPct; }
    const QStringList &guruNames() const { return m_guruNames; }

private:
    ConsensusStock() = default;
    QString m_symbol;
    QString m_securityName;
    qint64 m_guruCount = 0;
    std::optional<double> m_totalMarketValue;
    std::optional<double> m_avgWeightPct;
    QStringList m_guruNames;
};

// The gurus' consensus: the stocks they hold in common.
class ORVEX_APP_EXPORT ConsensusPayload {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type, or the
    // stock list holds anything but objects.
    static ConsensusPayload fromJson(const json::Object &answer);
    // No label, no gurus, no stocks: what the gurus page shows when the consensus fails to load.
    static const ConsensusPayload &empty();

    const QString &asOfLabel() const { return m_asOfLabel; }
    qint64 totalGurus() const { return m_totalGurus; }
    const QList<ConsensusStock> &consensusStocks() const { return m_consensusStocks; }

private:
    ConsensusPayload() = default;
    QString m_asOfLabel;
    qint64 m_totalGurus = 0;
    QList<ConsensusStock> m_consensusStocks;
};

} // namespace orvex
