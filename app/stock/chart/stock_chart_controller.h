#pragma once

#include "app/app_export.h"
#include "app/models/chart_overlays.h"
#include "app/models/price_point.h"
#include "app/models/technical_indicators.h"
#include "app/stock/chart/price_painter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <boost/json/value.hpp>

#include <functional>
#include <map>
#include <optional>

namespace orvex {

class OrvexApi;

// A fixed configuration: the chart shows it and keeps no preferences.
struct ORVEX_APP_EXPORT StockChartRecipe {
    QString range;
    ChartOverlayPrefs overlays;

    bool sameAs(const StockChartRecipe &other) const;
};

// The ranges the user picked, kept on this machine per symbol and as the last one used.
struct ChartRangeMemory {
    std::function<std::optional<QString>(const QString &symbol)> tickerRange;
    std::function<std::optional<QString>()> globalRange;
    // Also makes it the global range.
    std::function<void(const QString &symbol, const QString &range)> setTickerRange;
};

// The price chart's data: the range and its raced loads (only the newest load's answers land),
// the availability of each range, overlays, indicators, benchmarks and up to three
// comparisons, and where each choice is saved.
class ORVEX_APP_EXPORT StockChartController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxComparisons = 3;

    StockChartController(OrvexApi &api, QString symbol, std::optional<StockChartRecipe> recipe,
        ChartRangeMemory memory = {}, QObject *parent = nullptr);

    // The first load, the availability probe and, without a recipe, the server preferences.
    void start();
    // A new symbol or recipe from the host.
    void update(const QString &symbol, std::optional<StockChartRecipe> recipe);
    // Starts a load; with `preservePrices` the shown prices stay while extra series arrive.
    void load(bool preservePrices = false);
    void selectRange(const QString &range);
    // Flips one switch by its preference key ("chart_show_sma_50", …).
    void toggleOverlay(const QString &key);
    void addComparison(const QString &symbol);
    void removeComparison(const QString &symbol);
    void setHoverIndex(std::optional<int> index);

    const QString &symbol() const { return _symbol; }
    const QString &range() const { return _range; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const QList<PricePoint> &prices() const { return _prices; }
    std::optional<double> previousClose() const { return _previousClose; }
    const std::optional<QDateTime> &firstDataDate() const { return _firstDataDate; }
    const ChartOverlayPrefs &overlays() const { return _overlays; }
    const TechnicalIndicatorsData &indicators() const { return _indicators; }
    const QList<PricePoint> &sp500Series() const { return _sp500; }
    const QList<PricePoint> &nasdaqSeries() const { return _nasdaq; }
    const chart::NamedSeries &compareSeries() const { return _compare; }
    std::optional<int> hoverIndex() const { return _hoverIndex; }
    bool isIntraday() const;
    bool isCompareMode() const;
    bool isRangeAvailable(const QString &range) const;
    int loadGeneration() const { return _loadGeneration; }
    // Whether the switch of a preference key is on.
    bool overlayOn(const QString &key) const;

    // What the painter draws now, in `lineColor`.
    chart::PriceChartData paintData(const QColor &lineColor) const;

Q_SIGNALS:
    void changed();
    // Only the hovered point moved.
    void hoverChanged();

private:
    QCoro::Task<> runLoad(bool preservePrices);
    QCoro::Task<> initAndLoad();
    QCoro::Task<> determineAvailability(QString symbol);
    QCoro::Task<> syncTickerRangePreference(QString symbol);
    void savePref(const QString &key, boost::json::value value);
    QCoro::Task<> writePrefs(QString key);
    void saveComparisons(QStringList symbols);
    QString initialRange() const;
    QDate today() const;

    QPointer<OrvexApi> _api;
    QString _symbol;
    std::optional<StockChartRecipe> _recipe;
    ChartRangeMemory _memory;
    QString _range = QStringLiteral("1Y");
    int _loadGeneration = 0;
    std::optional<int> _hoverIndex;
    bool _loading = true;
    std::optional<QString> _error;
    QList<PricePoint> _prices;
    std::optional<double> _previousClose;
    std::optional<QDateTime> _firstDataDate;
    ChartOverlayPrefs _overlays = defaultChartOverlayPrefs();
    TechnicalIndicatorsData _indicators;
    QList<PricePoint> _sp500;
    QList<PricePoint> _nasdaq;
    chart::NamedSeries _compare;
    // A preference being written, with the value to write after it, if any.
    std::map<QString, std::optional<boost::json::value>> _prefWrites;
};

// The overlay switches in the drop-down's order: label and preference key.
struct OverlaySwitch {
    QString label;
    QString key;
};
ORVEX_APP_EXPORT const QList<OverlaySwitch> &overlaySwitches();

} // namespace orvex
