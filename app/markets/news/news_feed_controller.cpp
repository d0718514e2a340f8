/*
 * Builds a paged news list from a loader, dropping repeated stories and merging quotes by key.
 * ensureStarted, refresh, loadMore and retryMore decide whether a request may run and then share
 * load, which alone writes the stories and the paging state. _generation marks which requests are
 * current: refresh raises it, and an answer from an earlier generation is dropped. loadMore does
 * nothing until ensureStarted or refresh has been called.
 */
#include "app/markets/news/news_feed_controller.h"

#include "app/core/api_failure.h"

#include <QPointer>

namespace orvex {

namespace {

NewsQuote combined(const NewsQuote &stored, const NewsQuote &incoming)
{
    // Only fields present in incoming replace stored ones: price 10 and change 1, updated with
    // price 11 alone, become 11 and 1.
    return {incoming.price ? incoming.price : stored.price,
        incoming.change ? incoming.change : stored.change,
        incoming.changePercent ? incoming.changePercent : stored.changePercent};
}

} // namespace

QString newsStoryKey(const NewsArticle &story)
{
    // The prefix keeps a story known only by its title from matching another story's address.
    return story.url().isEmpty() ? QStringLiteral("title:") + story.title() : story.url();
}

bool isConflictFailure(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status() == 409;
    } catch (...) {
        return false;
    }
}

NewsFeedController::NewsFeedController(PageLoader loader, QObject *parent)
    : QObject(parent), _loader(std::move(loader))
{
}

NewsFeedController::~NewsFeedController() = default;

QStringList NewsFeedController::tickers() const
{
    QStringList symbols;
    QSet<QString> seen;
    for (const NewsArticle &story : _stories)
        for (const QString &ticker : story.tickers())
            if (!seen.contains(ticker)) {
                seen.insert(ticker);
                symbols.append(ticker);
            }
    return symbols;
}

bool NewsFeedController::feedExpired() const
{
    return isConflictFailure(_moreError);
}

bool NewsFeedController::loadingFirst() const
{
    return _loading && _resetting && _stories.isEmpty() && !_error;
}

bool NewsFeedController::loadingMore() const
{
    // Also true while a refresh runs over stories already in the list.
    return _loading && !(_resetting && _stories.isEmpty());
}

QCoro::Task<> NewsFeedController::ensureStarted()
{
    if (_started)
        co_return;
    // Set before the await so a second call during the load returns at once; a failed first load
    // is repeated through refresh, not here.
    _started = true;
    co_await load(true);
}

QCoro::Task<> NewsFeedController::refresh()
{
    _started = true;
    ++_generation;
    _loading = false;
    co_await load(true);
}

QCoro::Task<> NewsFeedController::loadMore()
{
    // A failed page stops paging until retryMore clears the error or a refresh succeeds.
    if (!_started || _loading || !_hasMore || _error || _moreError)
        co_return;
    co_await load(false);
}

QCoro::Task<> NewsFeedController::retryMore()
{
    if (_loading || !_hasMore || !_moreError || feedExpired())
        co_return;
    _moreError = nullptr;
    co_await load(false);
}

bool NewsFeedController::mergeQuotes(const NewsQuotes &incoming)
{
    const bool anyChange = absorbQuotes(incoming);
    if (anyChange)
        notify();
    return anyChange;
}

bool NewsFeedController::absorbQuotes(const NewsQuotes &incoming)
{
    bool anyChange = false;
    for (auto it = incoming.cbegin(); it != incoming.cend(); ++it) {
        const auto stored = _quotes.constFind(it.key());
        const NewsQuote merged
            = stored == _quotes.cend() ? it.value() : combined(stored.value(), it.value());
        if (stored != _quotes.cend() && stored.value() == merged)
            continue;
        _quotes.insert(it.key(), merged);
        anyChange = true;
    }
    if (anyChange)
        ++_quotesVersion;
    return anyChange;
}

void NewsFeedController::dispose()
{
    _disposed = true;
    disconnect(this, &NewsFeedController::changed, nullptr, nullptr);
}

void NewsFeedController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

QCoro::Task<> NewsFeedController::load(bool reset)
{
    const quint64 generation = _generation;
    const qint64 offset = reset ? 0 : _nextOffset;
    const std::optional<QString> cursor = reset ? std::nullopt : _cursor;
    _loading = true;
    _resetting = reset;
    if (reset) {
        _error = nullptr;
        _refreshError = nullptr;
    }
    notify();

    QPointer<NewsFeedController> self(this);
    std::optional<NewsPage> page;
    std::exception_ptr failure;
    try {
        auto request = _loader(offset, kPageSize, cursor);
        page = co_await request;
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, as the controller may be gone after the await. An outdated answer
    // leaves _loading alone because the flag now belongs to the newer load.
    if (!self || _disposed || generation != _generation)
        co_return;

    if (page) {
        if (reset) {
            // The old list is cleared only once the new page is here, so a failed refresh leaves
            // it in place.
            _stories.clear();
            _seenKeys.clear();
            _quotes.clear();
            ++_quotesVersion;
        }
        const qint64 carried = page->news().size();
        // The page is ours alone: its stories move into the list.
        for (NewsArticle &story : std::move(*page).news()) {
            const qsizetype seen = _seenKeys.size();
            _seenKeys.insert(newsStoryKey(story));
            if (_seenKeys.size() != seen)
                _stories.append(std::move(story));
        }
        absorbQuotes(page->quotes());
        // A page that neither moves the offset nor carries stories ends paging even if it claims
        // more; otherwise the same request could repeat without end.
        _hasMore = page->hasMore() && (page->nextOffset() > offset || carried > 0);
        // carried counts repeats too: at offset 20, a page of 20 stories with 3 repeats and a next
        // offset of 20 leads to 40.
        _nextOffset = page->nextOffset() > offset ? page->nextOffset() : offset + carried;
        _filterLawFirmNews = page->filterLawFirmNews();
        _cursor = page->cursor();
        _error = nullptr;
        _moreError = nullptr;
        _refreshError = nullptr;
    } else if (!reset) {
        _moreError = failure;
    } else if (_stories.isEmpty()) {
        _error = failure;
    } else {
        // With stories still in the list the failure is kept apart from _error, which would block
        // loadMore.
        _refreshError = failure;
    }
    _loading = false;
    notify();
}

} // namespace orvex

#include "moc_news_feed_controller.cpp"
