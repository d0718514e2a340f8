/*
 * Checks usage events against a fixed allow-list, queues them in memory and sends them in batches
 * for the account they were recorded under. Recording and flushing both compare the account first,
 * and a change empties the queue. All flush triggers share one running drain, which takes batches
 * from the front of the queue and tries each at most twice. An account change or disposal raises
 * _generation, which stops that drain before its next attempt. Separately, WidgetAppearance
 * decides from repeated samples when a widget counts as viewed.
 */
#include "app/core/client_events.h"

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>

#include <map>
#include <set>

namespace orvex {

namespace {

using Check = bool (*)(const boost::json::value &);
using Names = std::set<std::string_view>;

bool oneOf(const boost::json::value &value, const Names &names)
{
    return value.is_string() && names.contains(std::string_view(value.as_string()));
}

// Accepts whole numbers from 0 to 86400000, the milliseconds of 24 hours; a double such as 5.0 is
// refused. Unsigned values are compared before the cast, so that a huge one can't turn into a
// negative number.
bool dayOfMilliseconds(const boost::json::value &value)
{
    std::optional<std::int64_t> number;
    if (value.is_int64())
        number = value.as_int64();
    else if (value.is_uint64() && value.as_uint64() <= 86400000u)
        number = std::int64_t(value.as_uint64());
    return number && *number >= 0 && *number <= 86400000;
}

bool lowerCaseUuid(const boost::json::value &value)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return value.is_string()
        && uuid.match(QString::fromUtf8(value.as_string().data(), value.as_string().size()))
               .hasMatch();
}

const Names &widgetKinds()
{
    static const Names kinds {"company", "table", "metric_grid", "screen_definition",
        "stock_section", "stock_chart", "ask", "answer_board", "kill_criteria", "risk_matrix",
        "unknown", "earnings_quality", "working_capital", "share_buybacks", "solvency_stress",
        "beat_miss_estimates", "catalyst_timeline", "kpi_guidance_tracker", "call_digest",
        "revenue_mix", "competitive_landscape", "management_governance", "insider_activity",
        "why_it_moved", "stock_tldr", "multiples_bands", "relative_value_scatter",
        "operating_profile", "event_study", "yearly_metric_comparison", "guru_tables",
        "benchmark_strip", "factor_profile", "macro_sensitivity", "special_situation",
        "bridge_waterfall", "sum_of_parts", "thesis_scenarios", "implied_expectations",
        "sensitivity_grid"};
    return kinds;
}

bool widgetKind(const boost::json::value &value)
{
    return oneOf(value, widgetKinds());
}

// Each property named in allowList() needs an entry here, because allowed() looks it up with at(),
// which throws for a missing key.
const std::map<std::string_view, Check> &propertyChecks()
{
    static const std::map<std::string_view, Check> checks {
        {"kind", widgetKind},
        {"visible_ms", dayOfMilliseconds},
        {"duration_ms", dayOfMilliseconds},
        {"commands", dayOfMilliseconds},
        {"command", lowerCaseUuid},
        {"source",
            [](const boost::json::value &v) {
                return oneOf(v, {"tab_switch", "initial"});
            }},
        {"template",
            [](const boost::json::value &v) {
                return oneOf(v, {"screen", "compare", "thesis", "blank"});
            }},
        {"failure",
            [](const boost::json::value &v) {
                return oneOf(v, {"timeout", "offline"});
            }},
        {"via",
            [](const boost::json::value &v) {
                return oneOf(v, {"manual", "template", "prompt", "voice", "pin"});
            }},
    };
    return checks;
}

const std::map<QString, Names> &allowList()
{
    static const std::map<QString, Names> events {
        {QStringLiteral("widget_viewed"), {"kind", "visible_ms"}},
        {QStringLiteral("panel_opened"), {"source"}},
        {QStringLiteral("template_used"), {"template"}},
        {QStringLiteral("evidence_pinned"), {"kind"}},
        {QStringLiteral("vaun_session"), {"duration_ms", "commands"}},
        {QStringLiteral("command_transport_failed"), {"command", "failure", "via"}},
    };
    return events;
}

// Marks an expired wait. It is not an ApiFailure, so drain() handles it in its general handler and
// tries again.
struct TimedOut { };

// Passes the outcome of `task` on to `result`. Both are held by value in this coroutine's frame,
// so the task can go on after within() has stopped waiting.
QCoro::Task<> relay(QCoro::Task<> task, SharedResult<> result)
{
    try {
        co_await task;
        result.setDone();
    } catch (...) {
        result.setFailure(std::current_exception());
    }
}

// Waits for `task` at most `limit`; the task itself runs on to its end.
QCoro::Task<> within(QCoro::Task<> task, Clock &clock, Millis limit)
{
    SharedResult<> result;
    auto timer = clock.singleShot(limit, nullptr,
        [result]() mutable { result.setFailure(std::make_exception_ptr(TimedOut {})); });
    spawn(relay(std::move(task), result), [](std::exception_ptr) {});
    co_await result;
}

// These four statuses end the attempts for a batch. A failure without a status counts as 0 and is
// tried again, as is a 500.
bool notRetried(const ApiFailure &failure)
{
    const int status = failure.status().value_or(0);
    return status == 400 || status == 401 || status == 403 || status == 404;
}

} // namespace

QCoro::Task<> sendClientEvents(OrvexApi &api, boost::json::array events)
{
    const auto user = api.user();
    // Without a user or an "id" this is JSON null.
    const boost::json::value id = user && user->contains("id") ? user->at("id") : nullptr;
    const QMap<QString, QString> cookies = api.cookieJar().values();
    const quint64 epoch = api.sessionEpoch();
    QPointer<OrvexApi> client(&api);
    // The epoch, not the map's identity: an edit of the same account's names keeps the session.
    const auto sameAccount = [client, user, id, epoch, cookies] {
        // The guarded pointer reads as null once the API object is gone, which counts as a changed
        // account. Cookies are compared as a whole, so one added, altered or removed cookie is
        // enough to fail the check.
        const auto held = client ? client->user() : nullptr;
        return user && held && client->sessionEpoch() == epoch && held->contains("id")
            && held->at("id") == id && client->cookieJar().values() == cookies;
    };
    QCoro::Task<boost::json::object> sending = api.post(QStringLiteral("/api/v1/client-events"),
        {.body = boost::json::object {{"events", std::move(events)}},
            .timeout = ClientEventsReporter::kSendLimit,
            .sessionCurrent = sameAccount});
    co_await std::move(sending);
}

std::unique_ptr<ClientEventsReporter> ClientEventsReporter::forApi(OrvexApi &api)
{
    // Both callbacks reach the API through this guarded pointer. Once it is null, the account
    // reads as signed out and sending throws a 401, which drain() doesn't retry.
    QPointer<OrvexApi> client(&api);
    auto reporter = std::make_unique<ClientEventsReporter>(
        [client]() -> std::optional<boost::json::value> {
            const auto user = client ? client->user() : nullptr;
            if (!user || !user->contains("id"))
                return std::nullopt;
            return user->at("id");
        },
        [client](boost::json::array events) -> QCoro::Task<> {
            if (!client)
                throw ApiFailure(QStringLiteral("Telemetry session changed."), 401);
            return sendClientEvents(*client, std::move(events));
        },
        api.clock(), !engine::Engine::isTestBinding());
    // Without this connection, a sign-out would leave the old account's events queued until the
    // next record or flush.
    connect(&api, &OrvexApi::changed, reporter.get(), &ClientEventsReporter::checkAccount);
    return reporter;
}

ClientEventsReporter::ClientEventsReporter(
    AccountId accountId, SendEvents send, Clock &clock, bool enabled, QObject *parent)
    : QObject(parent),
      _accountId(std::move(accountId)),
      _send(std::move(send)),
      _clock(clock),
      _enabled(enabled)
{
    if (!_enabled)
        return;
    // Read before any event arrives, so that the first checkAccount() has the current account to
    // compare with and doesn't take it for a change.
    _account = _accountId();
    _timer = _clock.repeating(kFlushInterval, this, [this] { startFlush(); });
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ClientEventsReporter::flushBeforeQuit);
}

ClientEventsReporter::~ClientEventsReporter()
{
    dispose();
}

bool ClientEventsReporter::allowed(const QString &name, const boost::json::object &props)
{
    // Equal sizes together with the loop below make the match exact: "widget_viewed" with only
    // "kind" has 1 property against 2 and fails here, and an extra property fails the same way.
    const auto event = allowList().find(name);
    if (event == allowList().end() || props.size() != event->second.size())
        return false;
    for (std::string_view key : event->second) {
        const auto *value = props.if_contains(key);
        if (!value || !propertyChecks().at(key)(*value))
            return false;
    }
    return true;
}

// Signing in, signing out and switching users all count as a change. The new generation stops a
// running drain() before its next attempt; a request already under way is not cancelled here.
void ClientEventsReporter::checkAccount()
{
    auto account = _accountId();
    if (account == _account)
        return;
    _account = std::move(account);
    ++_generation;
    _queue.clear();
}

void ClientEventsReporter::record(const QString &name, const boost::json::object &props)
{
    if (!_enabled || _disposed)
        return;
    // Must come before the push, or an event of the new account would join the old account's
    // queue.
    checkAccount();
    if (!_account || !allowed(name, props))
        return;
    // At 200 waiting events the oldest gives way to the new one.
    if (qsizetype(_queue.size()) >= kQueueLimit)
        _queue.pop_front();
    _queue.push_back(boost::json::object {{"name", name.toStdString()}, {"props", props}});
    // While 50 or more wait, each record gets here again, which is harmless because startFlush()
    // joins a drain that is still running.
    if (qsizetype(_queue.size()) >= kFlushAt)
        startFlush();
}

SharedResult<> ClientEventsReporter::startFlush()
{
    if (_enabled && !_disposed)
        checkAccount();
    // A disabled or disposed reporter answers with a finished result, so awaiting a flush returns
    // without sending.
    if (!_enabled || _disposed) {
        SharedResult<> done;
        done.setDone();
        return done;
    }
    // Two drains at once would send batches side by side. A caller who arrives during a drain gets
    // its result instead, and the drain also picks up events queued in the meantime.
    if (!_drain || _drain->isDone())
        _drain = SharedResult<>::fromTask(drain());
    return *_drain;
}

QCoro::Task<> ClientEventsReporter::flush()
{
    co_await startFlush();
}

QCoro::Task<> ClientEventsReporter::flushOnExit()
{
    try {
        // A batch whose two attempts both time out takes 2 x 1000 ms, the whole exit limit, so
        // later batches may not get their turn.
        co_await within(flush(), _clock, kExitLimit);
    } catch (...) {
    }
}

void ClientEventsReporter::flushBeforeQuit()
{
    // The flush needs timers and replies to be delivered while the application is quitting, so a
    // nested loop runs until it ends. The references handed to `wait` stay valid because this
    // method doesn't return before that.
    QEventLoop loop;
    bool finished = false;
    auto wait
        = [](ClientEventsReporter *reporter, bool &finished, QEventLoop &loop) -> QCoro::Task<> {
        co_await reporter->flushOnExit();
        finished = true;
        loop.quit();
    };
    auto task = wait(this, finished, loop);
    // With an empty queue the task can finish before this line. Its quit() then came before exec()
    // and had no effect, so entering the loop would block for good.
    if (!finished)
        loop.exec();
}

std::optional<boost::json::array> ClientEventsReporter::takeBatch()
{
    // Size of {"events":[...]} in compact JSON: 13 bytes around the events and their commas.
    qsizetype bytes = 13;
    boost::json::array batch;
    // Goes round again only after dropping a front event that is too large by itself; otherwise
    // the first pass returns a batch.
    while (!_queue.empty()) {
        qsizetype count = 0;
        for (const auto &event : _queue) {
            if (count == kBatchEvents)
                break;
            // Each event after the first also pays for its comma: events of 100 and 120 bytes give
            // 13 + 100 + 121 = 234.
            const qsizetype size
                = qsizetype(boost::json::serialize(event).size()) + (count ? 1 : 0);
            // A single event may therefore take at most 8192 - 13 = 8179 bytes.
            if (bytes + size > kBatchBytes)
                break;
            bytes += size;
            ++count;
        }
        if (count == 0) {
            _queue.pop_front(); // too large to ever be sent
            continue;
        }
        for (qsizetype i = 0; i < count; ++i) {
            batch.push_back(std::move(_queue.front()));
            _queue.pop_front();
        }
        return batch;
    }
    return std::nullopt;
}

QCoro::Task<> ClientEventsReporter::drain()
{
    QPointer<ClientEventsReporter> self(this);
    const quint64 generation = _generation;
    // `self` must be tested first, because the other two are read through `this`, which may have
    // been destroyed during a wait.
    auto stopped = [&] { return !self || _disposed || _generation != generation; };
    while (!stopped()) {
        // The batch leaves the queue before it is sent, so it is lost when both attempts fail.
        auto batch = takeBatch();
        if (!batch)
            co_return;
        for (int attempt = 0; attempt < 2 && !stopped(); ++attempt) {
            try {
                // Passed as a copy, so that the second attempt still has the events.
                co_await within(_send(*batch), _clock, kSendLimit);
                break;
            } catch (const ApiFailure &failure) {
                // Leaves only the attempt loop; the next batch is still tried.
                if (notRetried(failure))
                    break;
            } catch (...) {
            }
        }
    }
}

void ClientEventsReporter::dispose()
{
    // The destructor calls this again after an explicit dispose(), so a second call must do
    // nothing.
    if (_disposed)
        return;
    _disposed = true;
    ++_generation;
    _timer.reset();
    _queue.clear();
    if (auto *app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
}

QString viewedWidgetKind(const QString &type)
{
    // Kept in a variable because the string_view below points into its bytes.
    const QByteArray utf8 = type.toUtf8();
    return widgetKinds().contains(std::string_view(utf8.constData(), std::size_t(utf8.size())))
        ? type
        : QStringLiteral("unknown");
}

std::optional<qint64> WidgetAppearance::sample(
    const QRectF &widget, const QRectF &viewport, qint64 nowMs)
{
    const double area = widget.width() * widget.height();
    const QRectF seen = widget.intersected(viewport);
    // A 400 x 300 widget with 400 x 150 in view has exactly half and counts; at 400 x 149 the
    // appearance ends and its time starts over.
    if (area <= 0 || seen.isEmpty() || seen.width() * seen.height() < 0.5 * area) {
        reset();
        return std::nullopt;
    }
    if (!_visibleSince)
        _visibleSince = nowMs;
    if (_reported)
        return std::nullopt;
    // Time is measured between samples, so the caller has to keep sampling. Visible samples at
    // 10000, 12000 and 13500 give nothing, nothing and 3500; later ones give nothing until a
    // reset.
    const qint64 visible = nowMs - *_visibleSince;
    if (visible < 3000)
        return std::nullopt;
    _reported = true;
    return visible;
}

void WidgetAppearance::reset()
{
    _visibleSince.reset();
    _reported = false;
}

} // namespace orvex

#include "moc_client_events.cpp"
