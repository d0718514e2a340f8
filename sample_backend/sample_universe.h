#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orvex::sample {

// One fictional listed company of the sample data.
struct SampleCompany {
    QString symbol;
    QString name;
    QString exchange; // "NASDAQ" or "NYSE"
    QString sector;
    QString industry;
    QString ceo;
    QString description;
    int founded = 0;
    int employees = 0;
    double sharesOutstanding = 0; // shares
    double revenue = 0; // latest fiscal year, USD
    double revenueGrowth = 0; // yearly, 0.08 = 8 %
    double netMargin = 0; // net income / revenue
    double dividendPerShare = 0; // yearly, USD; 0 = pays none
    double beta = 1;
};

// A fund of the sample data; its holdings are companies of the universe.
struct SampleFund {
    struct Holding {
        QString symbol;
        double weight = 0; // share of the fund, 0.12 = 12 %
    };
    QString symbol;
    QString name;
    QString issuer;
    double expenseRatio = 0; // 0.0003 = 0.03 %
    double assets = 0; // USD
    std::vector<Holding> holdings; // by weight, largest first; weights sum to 1
};

// An index (symbols start with "^") or a commodity future ("GCUSD").
struct SampleInstrument {
    QString symbol;
    QString name;
    QString category; // indices: "us", "global"; commodities: "Energy", "Metals", "Agriculture", …
    QString unit; // commodities: "oz", "bbl", "bu", …; empty for indices
};

// One trading day of a price series.
struct DailyBar {
    QDate date;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
};

// The last close of a series on a day with the change from the close before it.
struct SampleQuote {
    QString symbol;
    QDate date;
    double price = 0;
    double previousClose = 0;
    double change = 0;
    double changePercent = 0; // 1.25 = 1.25 %
    double volume = 0;
    double dayHigh = 0;
    double dayLow = 0;
    double yearHigh = 0; // over the 252 trading days up to `date`
    double yearLow = 0;
};

// The fixed, deterministic sample data every route answers from: companies, funds, indices and
// commodities with daily prices generated from a seed, so that every run sees the same values
// and a quote always agrees with the last close of its chart.
class SampleUniverse {
public:
    static const SampleUniverse &instance();

    const std::vector<SampleCompany> &companies() const { return _companies; }
    const std::vector<SampleFund> &funds() const { return _funds; }
    const std::vector<SampleInstrument> &indices() const { return _indices; }
    const std::vector<SampleInstrument> &commodities() const { return _commodities; }

    // Looked up in any letter case; nothing for an unknown symbol.
    const SampleCompany *company(const QString &symbol) const;
    const SampleFund *fund(const QString &symbol) const;
    const SampleInstrument *instrument(const QString &symbol) const;
    bool knows(const QString &symbol) const;

    // Trading days (Monday to Friday) from `from` to `to`, both included, oldest first; empty
    // for an unknown symbol. Series start on 2010-01-04.
    std::vector<DailyBar> dailyBars(const QString &symbol, QDate from, QDate to) const;
    // The quote as of the last trading day on or before `day`.
    std::optional<SampleQuote> quote(const QString &symbol, QDate day) const;
    // `steps` prices evenly through one session (at least two): a random walk from the bar's
    // open to its close, inside its low and high, the same on every call.
    std::vector<double> intradayPrices(const QString &symbol, const DailyBar &bar, int steps) const;

private:
    SampleUniverse();
    const std::vector<DailyBar> &series(const QString &symbol) const;

    std::vector<SampleCompany> _companies;
    std::vector<SampleFund> _funds;
    std::vector<SampleInstrument> _indices;
    std::vector<SampleInstrument> _commodities;
};

} // namespace orvex::sample
