#include "app/stock/financials/financial_history.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

namespace orvex {

const QStringList FinancialHistoryController::kRanges {
    QStringLiteral("5Y"), QStringLiteral("10Y"), QStringLiteral("ALL"), QStringLiteral("8Q")};
const QStringList FinancialHistoryController::kSeries {QStringLiteral("revenue"),
    QStringLiteral("net_income"), QStringLiteral("total_debt"), QStringLiteral("book_value")};

FinancialHistoryController::FinancialHistoryController(
    OrvexApi &api, QString symbol, FinancialHistoryMemory memory, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _memory(std::move(memory)),
      _visibleSeries(kSeries)
{
    _range = _memory.range ? _memory.range() : QString();
    if (!kRanges.contains(_range))
        _range = QStringLiteral("5Y");
    _chartStyle = _memory.chartStyle ? _memory.chartStyle() : QString();
    if (_chartStyle != QLatin1String("lines"))
        _chartStyle = QStringLiteral("bars");
    _flipped = _memory.flipped && _memory.flipped();
}

void FinancialHistoryController::setSymbol(const QString &symbol)
{
    if (symbol == _symbol)
        return;
    _symbol = symbol;
    ++_generation;
    _answers.clear();
    _errors.clear();
    _inFlight.clear();
    _hoverRow.reset();
    _pinnedRow.reset();
    fetch();
    Q_EMIT changed();
}

void FinancialHistoryController::setRange(const QString &range)
{
    if (range == _range || !kRanges.contains(range))
        return;
    _range = range;
    _hoverRow.reset();
    _pinnedRow.reset();
    if (_memory.setRange)
        _memory.setRange(range);
    fetch();
    Q_EMIT changed();
}

void FinancialHistoryController::setChartStyle(const QString &style)
{
    if (style == _chartStyle)
        return;
    _chartStyle = style;
    if (_memory.setChartStyle)
        _memory.setChartStyle(style);
    Q_EMIT changed();
}

void FinancialHistoryController::toggleFlipped()
{
    _flipped = !_flipped;
    if (_memory.setFlipped)
        _memory.setFlipped(_flipped);
    Q_EMIT changed();
}

void FinancialHistoryController::fetch()
{
    if (_answers.contains(_range) || _inFlight.contains(_range) || !_api)
        return;
    _inFlight.insert(_range);
    _errors.remove(_range);
    spawn(this, load(_range), [](std::exception_ptr) {});
    Q_EMIT changed();
}

QCoro::Task<> FinancialHistoryController::load(QString range)
{
    QPointer<FinancialHistoryController> alive(this);
    const int generation = _generation;
    try {
        // Built before it is awaited: GCC 12 may destroy temporaries of an awaited expression
        // twice.
        QCoro::Task<json::Object> request = endpoints::financialsHistory(*_api, _symbol, range);
        json::Object answer = co_await std::move(request);
        if (!alive || generation != _generation)
            co_return;
        _answers.insert(range, std::move(answer));
    } catch (...) {
        if (!alive || generation != _generation)
            co_return;
        _errors.insert(range, failureText(std::current_exception()));
    }
    _inFlight.remove(range);
    Q_EMIT changed();
}

std::optional<QString> FinancialHistoryController::error() const
{
    if (_answers.contains(_range) || !_errors.contains(_range))
        return std::nullopt;
    return _errors.value(_range);
}

QList<FinancialPeriod> FinancialHistoryController::periods() const
{
    const auto found = _answers.constFind(_range);
    return found == _answers.cend() ? QList<FinancialPeriod> {}
                                    : history::keptPeriods(*found, _range);
}

QHash<QString, double> FinancialHistoryController::growth() const
{
    const auto found = _answers.constFind(_range);
    return found == _answers.cend() ? QHash<QString, double> {}
                                    : history::growthRates(*found, periods(), _range);
}

void FinancialHistoryController::setHoverRow(std::optional<int> row)
{
    if (row == _hoverRow)
        return;
    _hoverRow = row;
    Q_EMIT rowsChanged();
}

void FinancialHistoryController::togglePinnedRow(int row)
{
    _pinnedRow = _pinnedRow == row ? std::nullopt : std::optional<int>(row);
    Q_EMIT rowsChanged();
}

void FinancialHistoryController::toggleSeries(const QString &key)
{
    if (_visibleSeries.contains(key)) {
        if (_visibleSeries.size() == 1)
            return;
        _visibleSeries.removeOne(key);
    } else if (kSeries.contains(key)) {
        QStringList next;
        for (const QString &series : kSeries) {
            if (series == key || _visibleSeries.contains(series))
                next.append(series);
        }
        _visibleSeries = next;
    }
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_financial_history.cpp"
