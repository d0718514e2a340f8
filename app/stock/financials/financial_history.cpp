/*
 * Holds the choices and the loaded answers behind a company's financial history. Each range has
 * its own loader and the getters read the one of the current range, so going back to a range with
 * a held answer needs no request. A new symbol or range clears the marked rows, calls fetch() and
 * emits changed(); the other setters only emit. The constructor loads nothing, so the owner has to
 * call fetch() for the first load.
 */
#include "app/stock/financials/financial_history.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"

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
    // shownRange() looks the loader up with at(), which throws for an unknown key. _range
    // therefore has to stay one of kRanges, which the fallback below and the check in setRange()
    // ensure.
    for (const QString &range : kRanges)
        _ranges.try_emplace(
            range, *this, [this] { Q_EMIT changed(); }, RangeLoader::Options {.loading = false});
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
    // Answers requested for the earlier symbol are dropped.
    for (auto &range : _ranges)
        range.second.reset();
    _hoverRow.reset();
    _pinnedRow.reset();
    // The loaders of all ranges were reset, but only the shown range is requested now. The others
    // wait until they are picked.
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
    // With an answer already held this returns at once, and changed() alone brings the range on
    // screen.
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
    // With no answer held and no load running, as after a failed first load, a further call starts
    // a new request. _api turns null once the API object is destroyed.
    if (hasAnswer() || loading() || !_api)
        return;
    // The lambda carries its own copy of the range, so a later setRange() can't redirect it. The
    // symbol is read when the lambda runs.
    _ranges.at(_range).load(
        [this, range = _range] { return endpoints::financialsHistory(*_api, _symbol, range); });
}

std::optional<QString> FinancialHistoryController::error() const
{
    return hasAnswer() ? std::nullopt : shownRange().error();
}

// The list is worked out from the answer on each call, and growth() calls this again, so keep the
// result instead of asking repeatedly.
QList<FinancialPeriod> FinancialHistoryController::periods() const
{
    const std::optional<json::Object> &answer = shownRange().data();
    return answer ? history::keptPeriods(*answer, _range) : QList<FinancialPeriod> {};
}

QHash<QString, double> FinancialHistoryController::growth() const
{
    const std::optional<json::Object> &answer = shownRange().data();
    return answer ? history::growthRates(*answer, periods(), _range) : QHash<QString, double> {};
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
    // An empty optional never equals a row. Toggling row 3 twice pins and unpins it, while row 5
    // after row 3 moves the pin.
    _pinnedRow = _pinnedRow == row ? std::nullopt : std::optional<int>(row);
    Q_EMIT rowsChanged();
}

void FinancialHistoryController::toggleSeries(const QString &key)
{
    if (_visibleSeries.contains(key)) {
        // Refusing to hide the last series keeps the list from becoming empty; no signal is sent,
        // as nothing changed.
        if (_visibleSeries.size() == 1)
            return;
        _visibleSeries.removeOne(key);
    } else if (kSeries.contains(key)) {
        QStringList next;
        // The list is rebuilt in the order of kSeries instead of appending the key: with only
        // "total_debt" shown, adding "revenue" puts revenue first.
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
