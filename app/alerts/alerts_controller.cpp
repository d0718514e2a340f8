#include "app/alerts/alerts_controller.h"

#include "app/alerts/inbox_merge.h"
#include "app/core/api_failure_status.h"
#include "app/core/endpoints/inbox_endpoints.h"
#include "app/core/market_polling.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QSet>

namespace orvex {

namespace {

qint64 firstId(const QList<InboxAlert> &items)
{
    return items.isEmpty() ? 0 : items.first().id;
}

} // namespace

AlertsController::AlertsController(OrvexApi &api, QObject *parent)
    : QObject(parent), _api(&api), _clock(api.clock())
{
    connect(&api, &OrvexApi::changed, this, &AlertsController::sessionChanged);
    sessionChanged();
}

AlertsController::~AlertsController() = default;

std::optional<qint64> AlertsController::knownUnreadCount() const
{
    return _countLoaded ? std::optional<qint64>(_unreadCount) : std::nullopt;
}

void AlertsController::sessionChanged()
{
    const bool signedIn = _api && _api->authenticated();
    if (signedIn == _signedIn)
        return;
    _signedIn = signedIn;
    if (signedIn) {
        startPolling();
        spawnRefreshCount();
    } else {
        _pollTimer.reset();
        clear();
    }
}

void AlertsController::clear()
{
    ++_generation;
    _pendingMarks = 0;
    _unreadCount = _newestId = 0;
    _countLoaded = _countFailed = _pageLoaded = _loading = _loadingMore = false;
    _items.clear();
    _nextBefore.reset();
    _error.reset();
    _errorStatus.reset();
    _loadMoreError.reset();
    Q_EMIT changed();
}

void AlertsController::startPolling()
{
    _pollTimer.reset();
    if (pollingTimersAllowed())
        _pollTimer = _clock.repeating(kPollInterval, this, [this] { spawnRefreshCount(); });
}

void AlertsController::spawnRefreshCount()
{
    spawn(this, refreshCount(), [](std::exception_ptr) {});
}

void AlertsController::spawnQuietReload()
{
    spawn(this, loadFirstPage(true), [](std::exception_ptr) {});
}

void AlertsController::onAppResumed()
{
    if (_signedIn)
        spawnRefreshCount();
}

QCoro::Task<> AlertsController::refreshCount()
{
    if (!_signedIn || _pendingMarks > 0 || !_api)
        co_return;
    QPointer<AlertsController> self(this);
    const int generation = _generation;
    std::optional<InboxUnread> answer;
    try {
        answer = co_await endpoints::inboxUnreadCount(*_api);
    } catch (...) {
    }
    if (!self || _generation != generation)
        co_return;
    if (!answer) {
        if (!_countFailed) {
            _countFailed = true;
            Q_EMIT changed();
        }
        co_return;
    }
    if (_pendingMarks > 0)
        co_return;
    const bool changedCount = answer->count != _unreadCount || answer->newestId != _newestId
        || _countFailed || !_countLoaded;
    const bool reload
        = _pageLoaded && (answer->newestId != firstId(_items) || answer->count != _unreadCount);
    _unreadCount = answer->count;
    _newestId = answer->newestId;
    _countFailed = false;
    _countLoaded = true;
    if (changedCount)
        Q_EMIT changed();
    if (reload)
        spawnQuietReload();
}

QCoro::Task<> AlertsController::loadFirstPage(bool quiet)
{
    if (!_signedIn || _loading || !_api)
        co_return;
    QPointer<AlertsController> self(this);
    const int generation = _generation;
    _loading = true;
    if (!quiet) {
        _error.reset();
        _errorStatus.reset();
        Q_EMIT changed();
    }
    std::optional<InboxPage> page;
    std::exception_ptr failure;
    try {
        page = co_await endpoints::inbox(*_api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _generation != generation)
        co_return;
    if (page) {
        if (!quiet || _items.isEmpty() || !page->nextBefore) {
            _items = page->items;
            _nextBefore = page->nextBefore;
        } else {
            // A quiet reload keeps the older alerts the new page does not reach.
            InboxMerge merge = mergeNewestPage(std::move(_items), *page);
            if (!merge.keepsCursor)
                _nextBefore = page->nextBefore;
            _items = std::move(merge.items);
        }
        _pageLoaded = true;
        _error.reset();
        _errorStatus.reset();
        _loadMoreError.reset();
    } else if (!quiet) {
        _error = failureText(failure);
        _errorStatus = apiFailureStatus(failure);
    }
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> AlertsController::loadMore()
{
    if (!_signedIn || !_nextBefore || _loadingMore || !_api)
        co_return;
    QPointer<AlertsController> self(this);
    const int generation = _generation;
    _loadingMore = true;
    _loadMoreError.reset();
    Q_EMIT changed();
    std::optional<InboxPage> page;
    QString failure;
    try {
        page = co_await endpoints::inbox(*_api, _nextBefore);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || _generation != generation)
        co_return;
    if (page) {
        QSet<qint64> loaded;
        for (const InboxAlert &alert : std::as_const(_items))
            loaded.insert(alert.id);
        for (const InboxAlert &alert : std::as_const(page->items)) {
            if (!loaded.contains(alert.id))
                _items.append(alert);
        }
        _nextBefore = page->nextBefore;
    } else {
        _loadMoreError = failure;
    }
    _loadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<bool> AlertsController::markRead(InboxAlert alert)
{
    const auto index = std::find_if(_items.cbegin(), _items.cend(), [&](const InboxAlert &item) {
        return item.id == alert.id;
    }) - _items.cbegin();
    if (index >= _items.size() || !_api)
        co_return false;
    if (_items.at(index).readAt)
        co_return true;
    const InboxAlert previous = _items.at(index);
    _items[index] = previous.asRead(_clock.now());
    if (_unreadCount > 0)
        --_unreadCount;
    endpoints::InboxReadMarks marks;
    marks.ids.append(alert.id);
    // Named, not a temporary of the co_await: GCC destroys such temporaries twice.
    std::function<void()> rollBack = [this, previous] {
        for (InboxAlert &item : _items) {
            if (item.id == previous.id) {
                item = previous;
                ++_unreadCount;
            }
        }
    };
    const bool marked = co_await sendMarks(std::move(marks), std::move(rollBack));
    co_return marked;
}

QCoro::Task<bool> AlertsController::markAllRead()
{
    const qint64 upTo = std::max(_newestId, firstId(_items));
    if (upTo <= 0 || !_api)
        co_return true;
    const bool anyUnreadLoaded = std::any_of(_items.cbegin(), _items.cend(),
        [](const InboxAlert &item) { return !item.readAt.has_value(); });
    if ((_countFailed || _unreadCount == 0) && !anyUnreadLoaded)
        co_return true;
    const QList<InboxAlert> previousItems = _items;
    const qint64 previousCount = _unreadCount;
    const QDateTime now = _clock.now();
    for (InboxAlert &item : _items) {
        if (!item.readAt && item.id <= upTo)
            item = item.asRead(now);
    }
    _unreadCount = 0;
    endpoints::InboxReadMarks marks;
    marks.all = true;
    marks.upToId = upTo;
    std::function<void()> rollBack = [this, previousItems, previousCount] {
        _items = previousItems;
        _unreadCount = previousCount;
    };
    const bool marked = co_await sendMarks(std::move(marks), std::move(rollBack));
    co_return marked;
}

QCoro::Task<bool> AlertsController::sendMarks(
    endpoints::InboxReadMarks marks, std::function<void()> rollBack)
{
    QPointer<AlertsController> self(this);
    const int generation = _generation;
    ++_pendingMarks;
    Q_EMIT changed();
    bool marked = true;
    try {
        co_await endpoints::markInboxRead(*_api, marks);
    } catch (...) {
        marked = false;
    }
    if (!self)
        co_return marked;
    if (!marked && _generation == generation) {
        rollBack();
        Q_EMIT changed();
    }
    if (_generation == generation) {
        --_pendingMarks;
        spawnRefreshCount();
    }
    co_return marked;
}

} // namespace orvex

#include "moc_alerts_controller.cpp"
