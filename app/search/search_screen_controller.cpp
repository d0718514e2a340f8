/*
 * Turns edits of the search text into debounced requests and holds the results, failure and recent
 * searches that a view reads after `stateChanged`. An edit enters through `changed`, which clears
 * the last outcome and starts a timer; the timer runs `search`, and its answer counts only while
 * its serial is still the newest. `_history` is a copy for display: local changes re-read it from
 * the store or edit it in place, and `loadHistory` replaces it with the server's list. Writes to
 * the server run detached, so the page does not wait for them.
 */
#include "app/search/search_screen_controller.h"

#include "app/core/endpoints/search_endpoints.h"
#include "app/search/search_screen_view.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// History writes to the server fail quietly; the local history has already changed.
void detach(QObject *context, QCoro::Task<> task)
{
    spawn(context, std::move(task), [](std::exception_ptr) {});
}

} // namespace

SearchScreenController::SearchScreenController(OrvexApi &api, SearchHistoryStore &history,
    Clock &clock, std::function<void(const Stock &)> onSelect, QObject *parent)
    : QObject(parent),
      _api(api),
      _store(history),
      _clock(clock),
      _onSelect(std::move(onSelect)),
      _history(history.getSearchHistory())
{
}

SearchScreenController::~SearchScreenController() = default;

// Without a session the rows read in the constructor stay. A failed request leaves them too,
// because the list is assigned after the await.
void SearchScreenController::loadHistory()
{
    if (!_api.hasSession())
        return;
    QPointer<SearchScreenController> self(this);
    // The coroutine takes its inputs as parameters, which live in its frame; captures would die
    // with the temporary lambda at the first suspension.
    spawn(
        this,
        [](QPointer<SearchScreenController> self, OrvexApi &api,
            SearchHistoryStore &store) -> QCoro::Task<> {
            QCoro::Task<QList<SearchHistoryItem>> loading = endpoints::searchHistory(api, store);
            QList<SearchHistoryItem> items = co_await std::move(loading);
            if (!self)
                co_return;
            self->_history = std::move(items);
            Q_EMIT self->stateChanged();
        }(self, _api, _store),
        [](std::exception_ptr) {});
}

void SearchScreenController::changed(const QString &text)
{
    _debounce.reset();
    // A request already sent is not stopped by dropping the timer. Raising the serial makes
    // `search` discard its answer when it arrives.
    const int serial = ++_requestSerial;
    _text = text;
    _error.reset();
    _results.clear();
    // Text of blanks alone counts as empty: no timer starts and the recent searches are read
    // again.
    _loading = !text.trimmed().isEmpty();
    if (!_loading) {
        refreshHistory();
        return;
    }
    Q_EMIT stateChanged();
    _debounce = _clock.singleShot(kDebounce, this,
        [this, text, serial] { spawn(this, search(text, serial), [](std::exception_ptr) {}); });
}

QCoro::Task<> SearchScreenController::search(QString text, int serial)
{
    const QString query = text.trimmed();
    if (query.isEmpty())
        co_return;
    QPointer<SearchScreenController> self(this);
    QList<Stock> answer;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<Stock>> asking = endpoints::search(_api, query);
        answer = co_await std::move(asking);
    } catch (...) {
        // The failure is held until the check below, so an error for older text is dropped just
        // like an older answer.
        failure = failureText(std::current_exception());
    }
    // An answer for older text is dropped without a trace.
    if (!self || serial != _requestSerial)
        co_return;
    if (failure) {
        _error = failure;
    } else {
        _results = answer;
        const Stock *first = answer.isEmpty() ? nullptr : &answer.first();
        detach(this,
            endpoints::recordSearchHistory(_api, _store, query,
                first ? std::optional(first->name()) : std::nullopt,
                first ? std::optional(first->symbol()) : std::nullopt,
                searchResultTypeText(first ? first->kind() : std::nullopt)));
        // Read after the recording has started, so that the list can include the query just
        // recorded.
        _history = _store.getSearchHistory();
    }
    _loading = false;
    Q_EMIT stateChanged();
}

void SearchScreenController::openFirstResult()
{
    // While a search for the current text is pending the results are empty: nothing opens.
    if (!_results.isEmpty())
        openResult(_results.first());
}

void SearchScreenController::openResult(const Stock &stock)
{
    // Typing "app" and opening AAPL records "app" with that stock; with a blank field the symbol
    // itself is recorded as the query.
    const QString typed = _text.trimmed();
    detach(this,
        endpoints::recordSearchHistory(_api, _store, typed.isEmpty() ? stock.symbol() : typed,
            stock.name(), stock.symbol(), searchResultTypeText(stock.kind())));
    refreshHistory();
    if (_onSelect)
        _onSelect(stock);
}

void SearchScreenController::selectHistory(const SearchHistoryItem &item)
{
    Q_EMIT textSet(item.query);
    // The query is searched again as if typed, while the row's stock, if it yields one, opens at
    // once without waiting for the answer.
    changed(item.query);
    if (const std::optional<Stock> stock = searchHistoryStock(item); stock && _onSelect)
        _onSelect(*stock);
}

void SearchScreenController::removeItem(const SearchHistoryItem &item)
{
    // Queries match without regard to case, so removing "Apple" also drops a row for "apple".
    const QString query = item.query.toLower();
    // Entries the server never numbered share the empty id; only a real id names one entry.
    _history.removeIf([&](const SearchHistoryItem &shown) {
        return (!item.id.isEmpty() && shown.id == item.id) || shown.query.toLower() == query;
    });
    Q_EMIT stateChanged();
    // An entry the server never numbered is known here by its query alone.
    if (item.id.isEmpty())
        _store.removeSearchHistoryItem(item.query);
    else
        detach(this, endpoints::deleteSearchHistoryItem(_api, _store, item.id));
}

void SearchScreenController::clearHistory()
{
    _history.clear();
    Q_EMIT stateChanged();
    detach(this, endpoints::clearSearchHistory(_api, _store));
}

void SearchScreenController::refreshHistory()
{
    _history = _store.getSearchHistory();
    Q_EMIT stateChanged();
}

} // namespace orvex

#include "moc_search_screen_controller.cpp"
