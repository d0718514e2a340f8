/*
 * Fetches the index snapshot, keeps the last good one as a shared immutable book and announces
 * changes through changed(). Foreground loads pass through the loading state and report failures,
 * while background polls touch the view only when they have something to publish. Both run as
 * coroutines on the same members, so after waiting they check what happened meanwhile before
 * writing.
 */
#include "app/markets/indices/indices_controller.h"

#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/core/json_read.h"
#include "app/core/market_aware_poller.h"
#include "app/core/market_status_source.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

QList<MarketIndexCategory> parseIndexCategories(const boost::json::object &answer)
{
    QList<MarketIndexCategory> categories;
    const boost::json::value *list = answer.if_contains("categories");
    // A missing or null list gives an empty result, which the page shows as its empty view; a
    // wrong type throws, which a load turns into failure text and a poll swallows.
    if (!list || list->is_null())
        return categories;
    if (!list->is_array())
        throw json::JsonTypeError("categories", "list");
    for (const boost::json::value &entry : list->get_array()) {
        if (!entry.is_object())
            throw json::JsonTypeError("categories", "list of objects");
        MarketIndexCategory category = MarketIndexCategory::fromJson(entry.get_object());
        if (!category.indices.isEmpty())
            categories.append(std::move(category));
    }
    return categories;
}

IndicesController::IndicesController(
    OrvexApi &api, MarketStatusSource &marketStatus, IndicesPolling polling, QObject *parent)
    : QObject(parent),
      _api(api),
      _marketStatus(marketStatus),
      _timersAllowed(polling.timersAllowed),
      _poller(std::make_unique<MarketAwarePoller>(
          marketStatus, [this] { poll(); }, polling.open, polling.closed)),
      _book(std::make_shared<const IndexBook>())
{
    connect(
        &marketStatus, &MarketStatusSource::changed, this, &IndicesController::marketStatusChanged);
    marketStatus.refresh();
    load();
}

// Defined here because the header only forward-declares MarketAwarePoller, and the unique_ptr
// needs the full type to delete it.
IndicesController::~IndicesController() = default;

const std::optional<MarketStatus> &IndicesController::marketStatus() const
{
    return _marketStatus.status();
}

bool IndicesController::polling() const
{
    return _poller->isRunning();
}

void IndicesController::setActive(bool active)
{
    // Kept apart from the timer: with timers disallowed the poller isn't started, yet a direct
    // call to poll() still needs the controller to count as active.
    _active = active;
    if (active && _timersAllowed)
        _poller->start();
    else
        _poller->stop();
}

void IndicesController::load()
{
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    spawn(this, runLoad(++_generation), ignoreFailure);
}

QCoro::Task<> IndicesController::runLoad(int generation)
{
    const QPointer<IndicesController> alive(this);
    std::optional<QList<MarketIndexCategory>> categories;
    std::optional<QString> failure;
    std::string text;
    try {
        auto fetch = endpoints::marketIndices(_api);
        const boost::json::object answer = co_await fetch;
        categories = parseIndexCategories(answer);
        text = boost::json::serialize(answer);
    } catch (const std::exception &) {
        failure = failureText(std::current_exception());
    }
    // The controller may be gone, or a newer load may have started, during the wait. With the
    // first load at generation 1 and a refresh at 2, the answer to 1 is dropped and the loading
    // state stays until 2 ends.
    if (!alive || generation != _generation)
        co_return;
    if (categories) {
        _book = std::make_shared<const IndexBook>(std::move(*categories));
        _shownText = std::move(text);
    }
    _error = failure;
    _loading = false;
    Q_EMIT changed();
}

void IndicesController::poll()
{
    if (!_active || _loading || _polling)
        return;
    _polling = true;
    spawn(this, runPoll(), ignoreFailure);
}

QCoro::Task<> IndicesController::runPoll()
{
    const QPointer<IndicesController> alive(this);
    std::optional<QList<MarketIndexCategory>> categories;
    std::string text;
    try {
        auto fetch = endpoints::marketIndices(_api, true);
        const boost::json::object answer = co_await fetch;
        text = boost::json::serialize(answer);
        // An equal text skips parsing and redrawing, except after a failed load: then even the
        // same data has to be published, since that clears the error.
        if (text != _shownText || _error)
            categories = parseIndexCategories(answer);
    } catch (const std::exception &) {
        // The last snapshot stays; the next tick tries again.
    }
    if (!alive)
        co_return;
    // Reset before the early return below; otherwise a poll that brought nothing new would block
    // the ones after it.
    _polling = false;
    // A load started meanwhile owns what is shown.
    if (!categories || _loading)
        co_return;
    _book = std::make_shared<const IndexBook>(std::move(*categories));
    _shownText = std::move(text);
    // Fresh data replaces a failure of the last load rather than hiding under it.
    _error.reset();
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_indices_controller.cpp"
