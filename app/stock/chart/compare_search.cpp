/*
 * Turns typed text into a filtered list of stocks to compare with. setText() numbers each text and
 * starts the debounce timer; when that fires, run() asks the search endpoint and stores what
 * remains after removing the current symbol and those already compared. Results, failure and
 * searching flag are shared state that listeners read again on changed().
 */
#include "app/stock/chart/compare_search.h"

#include "app/core/endpoints/search_endpoints.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

namespace orvex {

CompareSearch::CompareSearch(
    OrvexApi &api, QString currentSymbol, QStringList existing, QObject *parent)
    : QObject(parent),
      _api(&api),
      _currentSymbol(std::move(currentSymbol).toUpper()),
      _existing(std::move(existing))
{
}

CompareSearch::~CompareSearch() = default;

void CompareSearch::setText(const QString &text)
{
    _text = text;
    _debounce.reset();
    // Any answer still on its way is for an older text now.
    const int request = ++_request;
    if (text.trimmed().isEmpty()) {
        _results.clear();
        _searching = false;
        _failure.reset();
        Q_EMIT changed();
        return;
    }
    _debounce = _api->clock().singleShot(kDebounce, this,
        [this, text, request] { spawn(this, run(text, request), [](std::exception_ptr) {}); });
}

QCoro::Task<> CompareSearch::run(QString text, int request)
{
    // The object may be destroyed during the co_await, so this guard is tested before the members:
    // reading _request first would touch a dead object.
    QPointer<CompareSearch> self(this);
    _searching = true;
    _failure.reset();
    Q_EMIT changed();
    try {
        const QList<Stock> found = co_await endpoints::search(*_api, text);
        if (!self || request != _request)
            co_return;
        QList<Stock> kept;
        for (const Stock &stock : found) {
            const QString symbol = stock.symbol().toUpper();
            if (symbol != _currentSymbol && !_existing.contains(symbol, Qt::CaseInsensitive))
                kept.append(stock);
        }
        _results = kept;
    } catch (...) {
        // A failure of an outdated request is dropped too, or it would wipe the newer text's
        // results.
        if (!self || request != _request)
            co_return;
        _results.clear();
        _failure = QStringLiteral("Search failed. ") + failureText(std::current_exception());
    }
    _searching = false;
    Q_EMIT changed();
}

QString CompareSearch::emptyText() const
{
    if (_failure)
        return *_failure;
    return _text.trimmed().isEmpty() ? QStringLiteral("Type a symbol to compare")
                                     : QStringLiteral("No matching stocks found");
}

} // namespace orvex

#include "moc_compare_search.cpp"
