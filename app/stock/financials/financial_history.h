#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/stock/financials/financial_history_format.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace orvex {

class OrvexApi;
class FinancialHistoryChart;
struct StockCardContext;

// Where the history card keeps the user's range, chart style and face; absent getters give the
// defaults and absent setters keep nothing.
struct FinancialHistoryMemory {
    std::function<QString()> range;
    std::function<void(const QString &)> setRange;
    std::function<QString()> chartStyle;
    std::function<void(const QString &)> setChartStyle;
    std::function<bool()> flipped;
    std::function<void(bool)> setFlipped;
};

// The financial history of one company per range: one held answer per range until the symbol
// changes, the load of each range, and the table's pinned and hovered rows. Answers requested
// for an earlier symbol are dropped.
class ORVEX_APP_EXPORT FinancialHistoryController : public QObject {
    Q_OBJECT
public:
    static const QStringList kRanges;
    static const QStringList kSeries;

    FinancialHistoryController(OrvexApi &api, QString symbol, FinancialHistoryMemory memory = {},
        QObject *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setRange(const QString &range);
    void setChartStyle(const QString &style);
    void toggleFlipped();
    // Loads the current range unless its answer is held or already on its way.
    void fetch();
    void setHoverRow(std::optional<int> row);
    void togglePinnedRow(int row);
    // Hides a shown series unless it is the last one shown, or shows a hidden one.
    void toggleSeries(const QString &key);

    const QString &symbol() const { return _symbol; }
    const QString &range() const { return _range; }
    const QString &chartStyle() const { return _chartStyle; }
    bool flipped() const { return _flipped; }
    bool loading() const { return shownRange().loading(); }
    // The failure of the current range's last load while no answer is held for it.
    std::optional<QString> error() const;
    bool hasAnswer() const { return shownRange().data().has_value(); }
    QList<FinancialPeriod> periods() const;
    QHash<QString, double> growth() const;
    std::optional<int> hoverRow() const { return _hoverRow; }
    std::optional<int> pinnedRow() const { return _pinnedRow; }
    const QStringList &visibleSeries() const { return _visibleSeries; }

Q_SIGNALS:
    void changed();
    // Only the pinned or hovered row moved; the table repaints, nothing is rebuilt.
    void rowsChanged();

private:
    using RangeLoader = PageLoader<json::Object>;

    const RangeLoader &shownRange() const { return _ranges.at(_range); }

    QPointer<OrvexApi> _api;
    QString _symbol;
    FinancialHistoryMemory _memory;
    QString _range;
    QString _chartStyle;
    bool _flipped = false;
    std::map<QString, RangeLoader> _ranges;
    std::optional<int> _hoverRow;
    std::optional<int> _pinnedRow;
    QStringList _visibleSeries;
};

// "FINANCIAL HISTORY": the 22-row table by period with its growth column, turning over to the
// chart of four series.
class ORVEX_APP_EXPORT FinancialHistoryCard : public QWidget {
    Q_OBJECT
public:
    // The range, chart style and face are kept in the context's financial history memory.
    FinancialHistoryCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    FinancialHistoryController &controller() const { return *_history; }
    // The chart while the back face shows.
    FinancialHistoryChart *chart() const { return _chart; }
    void setSymbol(const QString &symbol) { _history->setSymbol(symbol); }

private:
    void refresh();
    QWidget *header();
    QWidget *frontFace();
    QWidget *backFace();

    FinancialHistoryController *_history;
    QWidget *_card = nullptr;
    FinancialHistoryChart *_chart = nullptr;
    bool _showsBack = false;
};

} // namespace orvex
