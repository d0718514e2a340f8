/*
 * Loads table data on request and on timers, and merges each answer into the last good data.
 * Visibility starts and stops the timers through visibilityChanged() and arm(), and every load
 * passes through fetch(), which refuses a second request of a mode already under way. request()
 * then awaits the server and announces each state change with changed(). A change of query key
 * raises the generation, so answers to older requests are dropped when they arrive.
 */
#include "app/panels/tables/panel_table_feed.h"

#include "app/core/api_failure.h"
#include "app/core/market_polling.h"
#include "app/panels/panels_api.h"
#include "app/panels/widgets/panels_visibility.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

QString feedFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        if (!apiFailure.message().trimmed().isEmpty())
            return apiFailure.message();
    } catch (...) {
    }
    // Reached for any failure that is not an ApiFailure, and for an ApiFailure whose message is
    // blank.
    return QStringLiteral("Table data could not be refreshed.");
}

std::size_t index(TableDataMode mode)
{
    return mode == TableDataMode::full ? 0 : 1;
}

} // namespace

PanelTableFeed::PanelTableFeed(OrvexApi &api, Clock &clock, QString tabId, QString widgetId,
    PanelsVisibility &visibility, Options options, QObject *parent)
    : QObject(parent),
      _api(api),
      _clock(clock),
      _tabId(std::move(tabId)),
      _widgetId(std::move(widgetId)),
      _visibility(visibility),
      _options(std::move(options))
{
}

PanelTableFeed::~PanelTableFeed()
{
    dispose();
}

void PanelTableFeed::attach()
{
    if (_disposed)
        return;
    // Dropping the old connection first keeps a second attach() from delivering each visibility
    // change twice.
    QObject::disconnect(_following);
    _following = connect(
        &_visibility, &PanelsVisibility::changed, this, &PanelTableFeed::visibilityChanged);
    visibilityChanged();
}

void PanelTableFeed::visibilityChanged()
{
    if (_disposed)
        return;
    if (_visibility.shown()) {
        if (_running)
            return;
        _running = true;
        fetch(TableDataMode::full);
        arm();
        return;
    }
    // Hiding only stops the timers: arm() clears them and returns. A request already sent may
    // still land, because the generation is unchanged.
    _running = false;
    arm();
}

void PanelTableFeed::arm()
{
    _fullTimer.reset();
    _quoteTimer.reset();
    _pendingTimer.reset();
    if (!_running || !pollingTimersAllowed())
        return;
    _fullTimer
        = _clock.repeating(_options.fullInterval, this, [this] { fetch(TableDataMode::full); });
    if (!_options.sendMode)
        return;
    _quoteTimer = _clock.repeating(kQuoteInterval, this, [this] {
        if (!_options.quoteColumnIds.isEmpty())
            fetch(TableDataMode::quotes);
    });
    // The flag is read at each tick, so the timers need no new arm() when an answer changes it.
    _pendingTimer = _clock.repeating(kQuoteInterval, this, [this] {
        if (_ownershipPending)
            fetch(TableDataMode::full);
    });
}

void PanelTableFeed::update(const QString &queryKey, const QStringList &quoteColumnIds)
{
    if (_disposed)
        return;
    if (queryKey != _options.queryKey) {
        _options.queryKey = queryKey;
        ++_generation;
        // Clearing the flags lets the new key's request start while the old one still waits for
        // its answer.
        _inFlight = {};
        _loading = false;
        if (_running)
            fetch(TableDataMode::full);
    }
    // The joined text makes order count, so reordered columns also call arm(), which restarts the
    // full interval too.
    if (quoteColumnIds.join(u',') != _options.quoteColumnIds.join(u',')) {
        _options.quoteColumnIds = quoteColumnIds;
        arm();
    }
}

void PanelTableFeed::fetch(TableDataMode mode)
{
    // Quote answers are merged into full data, so they wait until a full load for the present key
    // has landed.
    if (_disposed || _inFlight[index(mode)] || (mode == TableDataMode::quotes && !isCurrent()))
        return;
    spawn(this, request(mode), ignoreFailure);
}

QCoro::Task<> PanelTableFeed::request(TableDataMode mode)
{
    const quint64 generation = _generation;
    const QString key = _options.queryKey;
    const bool full = mode == TableDataMode::full;
    _inFlight[index(mode)] = true;
    if (full) {
        _loading = true;
        Q_EMIT changed();
    }
    QPointer<PanelTableFeed> alive(this);
    std::optional<boost::json::object> answer;
    std::exception_ptr failure;
    try {
        std::optional<QString> modeName;
        if (_options.sendMode)
            modeName = tableDataModeName(mode);
        PanelsApi panels(_api);
        QCoro::Task<boost::json::object> call
            = panels.panelsWidgetData(_tabId, _widgetId, modeName);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // `alive` is tested first, since the feed may have been destroyed during the await. A
    // superseded request also leaves the flags alone: update() has reset them and a newer request
    // may now hold them.
    if (!alive || _disposed || _generation != generation)
        co_return;
    if (answer) {
        const PanelTableData parsed = PanelTableData::fromJson(*answer);
        if (std::optional<PanelTableData> merged = mergeTableData(_data, parsed, mode)) {
            _data = std::move(merged);
            if (full)
                _loadedKey = key;
        }
        if (full)
            _ownershipPending = ownershipTablePending(parsed);
        // A full answer clears an error of either mode, while a quote answer clears only a quote
        // error.
        if (full || (_error && _error->mode == mode))
            _error.reset();
        Q_EMIT changed();
        if (full && _options.onFullLoaded)
            _options.onFullLoaded();
    } else {
        _error = PanelTableFeedError {mode, feedFailureText(failure)};
        // The last data stays on show, marked stale for the mode that failed.
        if (_data)
            _data = markTableStale(*_data, mode, _options.quoteColumnIds);
        Q_EMIT changed();
    }
    // Listeners of changed() and the callback may dispose of the feed or change its key, so the
    // check is repeated before the flags are touched.
    if (!alive || _disposed || _generation != generation)
        co_return;
    _inFlight[index(mode)] = false;
    if (full) {
        _loading = false;
        Q_EMIT changed();
    }
}

void PanelTableFeed::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _running = false;
    _fullTimer.reset();
    _quoteTimer.reset();
    _pendingTimer.reset();
    QObject::disconnect(_following);
}

} // namespace orvex

#include "moc_panel_table_feed.cpp"
