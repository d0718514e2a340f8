#pragma once

#include "app/app_export.h"
#include "app/models/market_indices.h"
#include "app/models/market_status.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the indices page says about the quotes beyond what the server sent. Everything here is
// pure: a missing or unusable value gives none, and the caller shows a dash or leaves it out.
namespace orvex {

// The quotes of one snapshot by symbol; the first quote of a symbol wins.
class ORVEX_APP_EXPORT IndexBook {
public:
    explicit IndexBook(QList<MarketIndexCategory> categories = {});
    // The lookup points into the book's own categories.
    IndexBook(const IndexBook &) = delete;
    IndexBook &operator=(const IndexBook &) = delete;

    const QList<MarketIndexCategory> &categories() const { return _categories; }
    const MarketIndexQuote *operator[](const QString &symbol) const;
    // The first category of exactly this name.
    const MarketIndexCategory *category(const QString &name) const;
    std::optional<double> quotedPrice(const QString &symbol) const;

private:
    QList<MarketIndexCategory> _categories;
    QHash<QString, const MarketIndexQuote *> _bySymbol;
};

struct TreasuryTenor {
    const char *symbol;
    const char *label;
    double years;
};
ORVEX_APP_EXPORT const QList<TreasuryTenor> &treasuryTenors();
// "VIX volatility", "Bond volatility" …; empty for a symbol that is no gauge.
ORVEX_APP_EXPORT QString volatilityGaugeLabel(const QString &symbol);
ORVEX_APP_EXPORT const QStringList &volatilityGaugeSymbols();

// Present, finite and not 0: a price of exactly 0 is no quote.
ORVEX_APP_EXPORT bool isQuotedPrice(std::optional<double> value);
ORVEX_APP_EXPORT std::optional<double> changeOf(const MarketIndexQuote *quote);
// Yields with 3 decimals, currency pairs with 3 or 4, everything else as a price.
ORVEX_APP_EXPORT QString formatIndexValue(const QString &symbol, std::optional<double> value);
ORVEX_APP_EXPORT std::optional<double> indexRangePosition(
    std::optional<double> value, std::optional<double> low, std::optional<double> high);

// `from` moved toward `to` by `weight` (0 … 1).
ORVEX_APP_EXPORT QColor mixColor(const QColor &from, const QColor &to, double weight);
ORVEX_APP_EXPORT double heatTileMix(double change);
ORVEX_APP_EXPORT QColor heatTileColor(bool quoted, std::optional<double> change);

enum class VixBand { calm, normal, elevated, stress, crisis };
ORVEX_APP_EXPORT VixBand vixBand(double price);
// "Calm", "Normal", "Elevated", "Stress", "Crisis".
ORVEX_APP_EXPORT QString vixBandName(VixBand band);
ORVEX_APP_EXPORT std::optional<QString> volatilityNote(
    const MarketIndexQuote *vix, const QList<const MarketIndexQuote *> &gauges);

struct DistanceNoteRow {
    QString name;
    double distance = 0;
};
// Rows sorted nearest the high first.
ORVEX_APP_EXPORT std::optional<QString> distanceNote(const QList<DistanceNoteRow> &rows);
ORVEX_APP_EXPORT double distanceAxisMax(const QList<double> &distances);

// -1, 0 or 1 as the number reads with one decimal.
ORVEX_APP_EXPORT int signAtOneDecimal(double value);
// "+2.4%", "-0.7%", "0.0%".
ORVEX_APP_EXPORT QString signedTenth(double value);

ORVEX_APP_EXPORT std::optional<int> basisPoints(std::optional<double> a, std::optional<double> b);
ORVEX_APP_EXPORT QString formatBp(std::optional<int> bp);
ORVEX_APP_EXPORT bool isPlausibleYield(double value);
ORVEX_APP_EXPORT double curveGridStep(double low, double high);
ORVEX_APP_EXPORT double curveX(double years);

ORVEX_APP_EXPORT std::optional<QString> dxyCaption(
    std::optional<double> price, const QList<IndexClosePoint> &points);
ORVEX_APP_EXPORT std::optional<QString> monthAbbrev(const QString &date);
ORVEX_APP_EXPORT std::optional<QString> usSessionChip(const std::optional<MarketStatus> &status);
ORVEX_APP_EXPORT std::optional<QString> internationalSessionChip(
    const std::optional<MarketStatus> &status);

} // namespace orvex
