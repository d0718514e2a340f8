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

    const std::optional<qint64> &positionCount() const { return _positionCount; }
    const std::optional<qint64> &newBuys() const { return _newBuys; }
    const std::optional<qint64> &soldCount() const { return _soldCount; }
    const std::optional<qint64> &increasedCount() const { return _increasedCount; }
    const std::optional<qint64> &decreasedCount() const { return _decreasedCount; }

private:
    GuruPortfolioSummary() = default;
    std::optional<qint64> _positionCount;
    std::optional<qint64> _newBuys;
    std::optional<qint64> _soldCount;
    std::optional<qint64> _increasedCount;
    std::optional<qint64> _decreasedCount;
};

// One position, or one trade of the latest quarter.
class ORVEX_APP_EXPORT GuruHolding {
public:
    // Throws json::JsonTypeError when a text key holds another JSON type.
    static GuruHolding fromJson(const json::Object &object);

    const QString &symbol() const { return _symbol; }
    const std::optional<QString> &securityName() const { return _securityName; }
    const std::optional<double> &marketValue() const { return _marketValue; }
    const std::optional<double> &weightPct() const { return _weightPct; }
    const std::optional<QString> &action() const { return _action; }

private:
    GuruHolding() = default;
    QString _symbol;
    std::optional<QString> _securityName;
    std::optional<double> _marketValue;
    std::optional<double> _weightPct;
    std::optional<QString> _action;
};

class ORVEX_APP_EXPORT Guru {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type, or a
    // holdings or trades list holds anything but objects.
    static Guru fromJson(const json::Object &object);

    const QString &slug() const { return _slug; }
    const QString &name() const { return _name; }
    const std::optional<QString> &shortName() const { return _shortName; }
    const std::optional<QString> &description() const { return _description; }
    const std::optional<QString> &cik() const { return _cik; }
    const std::optional<double> &aumApprox() const { return _aumApprox; }
    const std::optional<qint64> &latestYear() const { return _latestYear; }
    const std::optional<qint64> &latestQuarter() const { return _latestQuarter; }
    const std::optional<QString> &latestFilingDate() const { return _latestFilingDate; }
    const std::optional<QString> &concentrationLabel() const { return _concentrationLabel; }
    const std::optional<double> &top5WeightPct() const { return _top5WeightPct; }
    const std::optional<GuruPortfolioSummary> &portfolioSummary() const
    {
        return _portfolioSummary;
    }
    const QList<GuruHolding> &holdings() const { return _holdings; }
    qint64 holdingsTotal() const { return _holdingsTotal; }
    const QList<GuruHolding> &trades() const { return _trades; }

    // The short name when it has one, else the name.
    QString displayName() const;
    // "Q4 2024" of the latest filing, or the empty text.
    QString asOfQuarter() const;
    // Assets under management as compact money ("$1.25T"), or "—".
    QString aumFormatted() const;

private:
    Guru() = default;
    QString _slug;
    QString _name;
    std::optional<QString> _shortName;
    std::optional<QString> _description;
    std::optional<QString> _cik;
    std::optional<double> _aumApprox;
    std::optional<qint64> _latestYear;
    std::optional<qint64> _latestQuarter;
    std::optional<QString> _latestFilingDate;
    std::optional<QString> _concentrationLabel;
    std::optional<double> _top5WeightPct;
    std::optional<GuruPortfolioSummary> _portfolioSummary;
    QList<GuruHolding> _holdings;
    qint64 _holdingsTotal = 0;
    QList<GuruHolding> _trades;
};

// A stock that several gurus hold.
class ORVEX_APP_EXPORT ConsensusStock {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type.
    static ConsensusStock fromJson(const json::Object &object);

    const QString &symbol() const { return _symbol; }
    const QString &securityName() const { return _securityName; }
    qint64 guruCount() const { return _guruCount; }
    const std::optional<double> &totalMarketValue() const { return _totalMarketValue; }
    const std::optional<double> &avgWeightPct() const { return _avgWeightPct; }
    const QStringList &guruNames() const { return _guruNames; }

private:
    ConsensusStock() = default;
    QString _symbol;
    QString _securityName;
    qint64 _guruCount = 0;
    std::optional<double> _totalMarketValue;
    std::optional<double> _avgWeightPct;
    QStringList _guruNames;
};

// The gurus' consensus: the stocks they hold in common.
class ORVEX_APP_EXPORT ConsensusPayload {
public:
    // Throws json::JsonTypeError when a text, count or list key holds another JSON type, or the
    // stock list holds anything but objects.
    static ConsensusPayload fromJson(const json::Object &answer);
    // No label, no gurus, no stocks: what the gurus page shows when the consensus fails to load.
    static const ConsensusPayload &empty();

    const QString &asOfLabel() const { return _asOfLabel; }
    qint64 totalGurus() const { return _totalGurus; }
    const QList<ConsensusStock> &consensusStocks() const { return _consensusStocks; }

private:
    ConsensusPayload() = default;
    QString _asOfLabel;
    qint64 _totalGurus = 0;
    QList<ConsensusStock> _consensusStocks;
};

} // namespace orvex
