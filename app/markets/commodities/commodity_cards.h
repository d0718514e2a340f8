#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodities_view.h"
#include "app/markets/commodities/commodity_widgets.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The benchmarks, key-spreads and movers cards of the commodities page. Each updates its
// widgets in place when the page applies new data.
namespace orvex {

using OpenQuote = std::function<void(const CommodityQuote &quote)>;

class BenchmarkCell;
class MoverRow;

class ORVEX_APP_EXPORT BenchmarksCard : public CommodityCardFrame {
    Q_OBJECT
public:
    BenchmarksCard(OpenQuote open, std::function<void(BenchmarkPeriod)> onPeriodChanged,
        QWidget *parent = nullptr);
    void apply(const QList<BenchmarkCellData> &cells, BenchmarkPeriod period);

private:
    OpenQuote _open;
    std::function<void(BenchmarkPeriod)> _onPeriodChanged;
    std::optional<BenchmarkPeriod> _period;
    QList<BenchmarkCell *> _cells;
    QWidget *_grid = nullptr;
};

class ORVEX_APP_EXPORT SpreadsCard : public CommodityCardFrame {
    Q_OBJECT
public:
    explicit SpreadsCard(QWidget *parent = nullptr);
    void apply(const CommoditySpreads &spreads);

private:
    QVBoxLayout *_content;
    QWidget *_body;
    QList<class StyledText *> _tiles;
};

class ORVEX_APP_EXPORT MoversCard : public CommodityCardFrame {
    Q_OBJECT
public:
    explicit MoversCard(OpenQuote open, QWidget *parent = nullptr);
    void apply(const QList<CommodityQuote> &movers, const QString &subtitle);

private:
    OpenQuote _open;
    QVBoxLayout *_rows;
    QHash<QString, QPointer<MoverRow>> _bySymbol;
};

// The dialog that says how each spread is computed.
ORVEX_APP_EXPORT void openSpreadsExplanation(QWidget *context);

} // namespace orvex
