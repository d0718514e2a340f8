/*
 * Counts the tokens of the running voice session in memory, copies its changes to the store and
 * sends the totals when the session ends. begin() opens the entry, addGeneration() and
 * observationChanged() update it, and flush() detaches it and passes it through finish() to
 * deliverOnce(), which recoverPending() also feeds with records left in the store. A record goes
 * once its parts are sent or refused for good, or when it is malformed or too old; otherwise it
 * waits for a later recovery. _saveTail puts the saves in order, while _finishing and _delivering
 * keep recovery away from a session already being handled.
 */
#include "app/voice/vaun_usage_ledger.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/voice/vaun_diagnostics.h"
#include "app/voice/vaun_measurement.h"
#include "base/clock.h"
#include "base/task_runner.h"

#include <QPointer>

#include <cmath>

namespace orvex {

namespace {

// The server refused the report for good: a client error that is not a time-out or a limit.
bool refusedForGood(std::exception_ptr failure)
{
    // The first matching handler wins, so an expired session keeps the report whatever status it
    // may carry.
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpired &) {
        return false;
    } catch (const ApiFailure &api) {
        // A failure without a status counts as 0 and is kept for another try. 400 and 404 give
        // true; 408, 429 and 503 give false.
        const int status = api.status().value_or(0);
        return status >= 400 && status < 500 && status != 408 && status != 429;
    } catch (...) {
        return false;
    }
}

std::optional<double> finiteNumber(const boost::json::object &record, std::string_view key)
{
    const auto *value = record.if_contains(key);
    if (!value || !value->is_number())
        return std::nullopt;
    // JSON integers are converted as well, so 5 and 5.0 read alike. Infinity and NaN are turned
    // away below, because callers cast the result to an integer.
    const double number = value->to_number<double>();
    return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Missing, unreadable and negative counts become 0, and a fraction is cut off: 12.9 gives 12.
qint64 tokenCount(const boost::json::object &record, std::string_view key)
{
    const auto number = finiteNumber(record, key);
    return number && *number > 0 ? static_cast<qint64>(*number) : 0;
}

// An end time the record holds as a number; a present value of another kind spoils the record.
struct EndTime {
    std::optional<qint64> ms;
    bool malformed = false;
};

// Tells an absent time from an unreadable one: without the key both fields stay empty, while a
// string or a null sets the flag.
EndTime endTime(const boost::json::object &record, std::string_view key)
{
    const auto *value = record.if_contains(key);
    if (!value)
        return {};
    const auto number = finiteNumber(record, key);
    if (!number)
        return {std::nullopt, true};
    return {static_cast<qint64>(*number), false};
}

} // namespace

VaunUsageLedger::VaunUsageLedger(std::unique_ptr<VaunUsageStore> store, UsageSender sendUsage,
    ObservationSender sendObservation, CurrentOwner currentOwner, Clock &clock, QObject *parent)
    : QObject(parent),
      _store(std::move(store)),
      _sendUsage(std::move(sendUsage)),
      _sendObservation(std::move(sendObservation)),
      _currentOwner(std::move(currentOwner)),
      _clock(clock),
      _idle(std::make_shared<SharedResult<>>())
{
    // Both start finished, since nothing is being saved or delivered yet. The first save waits on
    // _saveTail and would hang on an unfinished one.
    _saveTail.setDone();
    _idle->setDone();
}

VaunUsageLedger::~VaunUsageLedger() = default;

qint64 VaunUsageLedger::nowMs() const
{
    return _clock.now().toMSecsSinceEpoch();
}

// 1499 ms gives 1 and 1500 ms gives 2. An end before the start, as after the clock was set back,
// gives 0.
qint64 VaunUsageLedger::durationSeconds(qint64 fromMs, qint64 toMs)
{
    const double seconds = std::round(double(toMs - fromMs) / 1000.0);
    return seconds > 0 ? static_cast<qint64>(seconds) : 0;
}

void VaunUsageLedger::begin(
    QString sessionRef, int maxDurationSeconds, std::shared_ptr<VaunObservation> observation)
{
    // A session still open is ended first. QCoro tasks run at once up to their first wait, so
    // flush() has taken the old entry out of _running before the new one is put there.
    if (_running)
        spawn(this, flush(), ignoreFailure);
    auto entry = std::make_shared<Running>();
    entry->sessionRef = std::move(sessionRef);
    entry->mintedAtMs = nowMs();
    // The owner is fixed at the start, so an account change during the session does not move its
    // usage to the new account; deliver() compares the two.
    entry->ownerId = _currentOwner();
    entry->maxDurationSeconds = maxDurationSeconds;
    // Without a sender no observation is kept, and the record is then written as version 2 without
    // "obs".
    if (_sendObservation)
        entry->observation = std::move(observation);
    // Nothing is stored here; the first write comes with the first change or with finish().
    _running = std::move(entry);
}

void VaunUsageLedger::addGeneration(const LiveUsage &usage)
{
    // Counts that arrive before begin() or after flush() belong to no entry and are ignored.
    if (!_running)
        return;
    _running->input += usage.input;
    _running->textInput += usage.textInput;
    _running->output += usage.output;
    _running->reasoning += usage.thinking;
    _running->updatedAtMs = nowMs();
    save();
}

// The entry shares the observation object, so this stamps the time and saves what toRecord() gives
// at that moment.
void VaunUsageLedger::observationChanged()
{
    if (!_running || !_running->observation)
        return;
    _running->updatedAtMs = nowMs();
    save();
}

// Lays out the record that recoverOne() reads back after a restart, so key names and versions must
// agree in both places.
boost::json::object VaunUsageLedger::recordOf(const Running &entry) const
{
    boost::json::object record;
    record["v"] = entry.observation ? 3 : 2;
    record["owner_id"] = entry.ownerId ? boost::json::value(json::toStdString(*entry.ownerId))
                                       : boost::json::value(nullptr);
    record["session_ref"] = json::toStdString(entry.sessionRef);
    record["minted_at_ms"] = entry.mintedAtMs;
    record["max_duration_seconds"] = entry.maxDurationSeconds;
    record["input_tokens"] = entry.input;
    record["input_text_tokens"] = entry.textInput;
    record["output_tokens"] = entry.output;
    record["reasoning_tokens"] = entry.reasoning;
    // Before the first change the start time stands in, which recovery turns into a duration of 0
    // if no end time was stored.
    record["updated_at_ms"] = entry.updatedAtMs.value_or(entry.mintedAtMs);
    if (entry.observation)
        record["obs"] = entry.observation->toRecord();
    return record;
}

// The end time is passed in so that the report sent now and one rebuilt from the stored
// "ended_at_ms" give the same duration.
VaunUsageReport VaunUsageLedger::reportOf(const Running &entry, qint64 endMs) const
{
    return VaunUsageReport {entry.sessionRef, entry.ownerId, entry.input, entry.textInput,
        entry.output, entry.reasoning, durationSeconds(entry.mintedAtMs, endMs)};
}

void VaunUsageLedger::save()
{
    // Each save takes the present tail as its predecessor and leaves its own result as the new
    // tail, so the writes follow call order. The record is built now, and later counts do not
    // change it. _running must be set.
    SharedResult<> previous = _saveTail;
    SharedResult<> done;
    _saveTail = done;
    spawn(
        this, saveAfter(previous, _running->sessionRef, recordOf(*_running), done), ignoreFailure);
}

QCoro::Task<> VaunUsageLedger::saveAfter(
    SharedResult<> previous, QString ref, boost::json::object record, SharedResult<> done)
{
    co_await previous;
    try {
        co_await _store->write(ref, std::move(record));
    } catch (...) {
        vaunDiagnostic(QStringLiteral("Vaun usage could not be saved: ")
            + failureText(std::current_exception()));
    }
    // Set after a failed write too; otherwise the saves behind it and finish() would wait forever.
    done.setDone();
}

// Counts a task as in flight until it returns or throws, so that drain() can wait for it. The
// first task opens a new _idle and the last one completes it: with two running, the count goes
// from 2 to 1 to 0, and the second end sets the result.
template<typename T>
QCoro::Task<T> VaunUsageLedger::tracked(QCoro::Task<T> task)
{
    if (_inFlight++ == 0)
        _idle = std::make_shared<SharedResult<>>();
    auto idle = _idle;
    // The task may end after the ledger is gone; the count is then left alone.
    QPointer<VaunUsageLedger> self(this);
    auto settle = [self, idle] {
        if (self && --self->_inFlight == 0)
            idle->setDone();
    };
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            settle();
        } else {
            T result = co_await std::move(task);
            settle();
            co_return result;
        }
    } catch (...) {
        settle();
        throw;
    }
}

QCoro::Task<bool> VaunUsageLedger::flush()
{
    if (!_running)
        co_return true;
    // Taking the entry out first lets a new session begin during the delivery. It also makes a
    // second flush() return true at once, though the first may still be sending.
    auto entry = std::exchange(_running, nullptr);
    const QString ref = entry->sessionRef;
    // Covers the time until deliverOnce() sets its own mark in _delivering; without it recovery
    // could pick up the stored record while finish() is still waiting or writing.
    _finishing.insert(ref);
    QPointer<VaunUsageLedger> self(this);
    try {
        const bool done = co_await tracked(finish(entry));
        if (self)
            _finishing.remove(ref);
        co_return done;
    } catch (...) {
        if (self)
            _finishing.remove(ref);
        throw;
    }
}

QCoro::Task<bool> VaunUsageLedger::finish(std::shared_ptr<Running> entry)
{
    // Waits for the saves queued so far, so that an older one cannot overwrite the final record
    // written below. The copy holds on to this tail even if a new session moves _saveTail on.
    co_await SharedResult<>(_saveTail);
    const qint64 endMs = nowMs();
    const VaunUsageReport usage = reportOf(*entry, endMs);
    // With nothing to report, the record that an earlier save may have left is deleted, and the
    // session counts as done.
    if (!usage.hasUsage() && !entry->observation) {
        co_await quietlyRemove(entry->sessionRef);
        co_return true;
    }
    boost::json::object record = recordOf(*entry);
    // Stored before anything is sent, so a crash during delivery leaves a record with its end
    // time.
    record["ended_at_ms"] = endMs;
    // Says that no usage is due. It also spares deliver() another write when the observation then
    // fails, as there is nothing new to mark.
    if (!usage.hasUsage())
        record["usage_done"] = true;
    co_await quietlyWrite(entry->sessionRef, record);
    std::optional<VaunObservationReport> observation;
    if (entry->observation)
        observation = entry->observation->snapshot(entry->ownerId);
    co_return co_await deliverOnce(entry->sessionRef,
        usage.hasUsage() ? std::optional(usage) : std::nullopt, std::move(observation),
        std::move(record));
}

QCoro::Task<bool> VaunUsageLedger::deliverOnce(QString ref, std::optional<VaunUsageReport> usage,
    std::optional<VaunObservationReport> observation, boost::json::object record)
{
    // A second caller gets false and leaves the record to the delivery already under way.
    if (_delivering.contains(ref))
        co_return false;
    _delivering.insert(ref);
    QPointer<VaunUsageLedger> self(this);
    bool done = false;
    try {
        done = co_await deliver(ref, std::move(usage), std::move(observation), std::move(record));
    } catch (...) {
        // The mark goes after a failure too, or recovery would skip this reference as long as the
        // ledger lives.
        if (self)
            _delivering.remove(ref);
        throw;
    }
    if (self)
        _delivering.remove(ref);
    co_return done;
}

QCoro::Task<bool> VaunUsageLedger::deliver(QString ref, std::optional<VaunUsageReport> usage,
    std::optional<VaunObservationReport> observation, boost::json::object record)
{
    // Either report can name the owner, as both carry the one of the same session. When nobody or
    // another account is signed in, the record stays stored until a recovery runs under its owner.
    const auto owner = usage ? usage->ownerId : observation ? observation->ownerId : std::nullopt;
    if (!owner || owner != _currentOwner())
        co_return false;
    QPointer<VaunUsageLedger> self(this);
    // A part that is absent counts as sent, and so does one the server refused for good; otherwise
    // the record could not be removed.
    const bool usageSent = !usage || co_await sendUsage(std::move(*usage));
    if (!self)
        co_return false;
    const bool observationSent = !observation || co_await sendObservation(std::move(*observation));
    if (!self)
        co_return false;
    if (usageSent && observationSent) {
        co_await quietlyRemove(ref);
        co_return true;
    }
    // Notes which part is through, so that recovery sends just the rest. If the usage went out and
    // the observation failed, "usage_done" is stored and the next attempt carries the observation
    // alone.
    const bool markUsage = usageSent && !json::isTrue(record, "usage_done");
    const bool markObservation = observationSent && !json::isTrue(record, "obs_done");
    if (markUsage || markObservation) {
        if (markUsage)
            record["usage_done"] = true;
        if (markObservation)
            record["obs_done"] = true;
        co_await quietlyWrite(ref, std::move(record));
    }
    co_return false;
}

QCoro::Task<bool> VaunUsageLedger::sendUsage(VaunUsageReport report)
{
    try {
        co_await _sendUsage(std::move(report));
        co_return true;
    } catch (...) {
        const auto failure = std::current_exception();
        // The same report would be refused again, so it is reported as handled and does not hold
        // its record in the store.
        if (refusedForGood(failure)) {
            vaunDiagnostic(
                QStringLiteral("Vaun usage was refused and is dropped: ") + failureText(failure));
            co_return true;
        }
        vaunDiagnostic(QStringLiteral("Vaun usage was not sent; it is kept for the next launch."));
        co_return false;
    }
}

QCoro::Task<bool> VaunUsageLedger::sendObservation(VaunObservationReport report)
{
    // Nobody takes observations here, so one must not keep the record waiting.
    if (!_sendObservation)
        co_return true;
    try {
        co_await _sendObservation(std::move(report));
        co_return true;
    } catch (...) {
        const auto failure = std::current_exception();
        if (refusedForGood(failure)) {
            vaunDiagnostic(QStringLiteral("Vaun observation was refused and is dropped: ")
                + failureText(failure));
            co_return true;
        }
        vaunDiagnostic(
            QStringLiteral("Vaun observation was not sent; it is kept for the next launch."));
        co_return false;
    }
}

QCoro::Task<int> VaunUsageLedger::recoverPending()
{
    // Tracked, so that drain() gives a running recovery its grace time as well.
    co_return co_await tracked(recover());
}

QCoro::Task<int> VaunUsageLedger::recover()
{
    VaunUsageRecords records = co_await _store->readAll();
    QPointer<VaunUsageLedger> self(this);
    int delivered = 0;
    for (auto &[ref, record] : records) {
        if (!self)
            co_return delivered;
        // Looked up right before each record's turn, because a session can begin or end while an
        // earlier record is being sent.
        if ((_running && _running->sessionRef == ref) || _delivering.contains(ref)
            || _finishing.contains(ref))
            continue;
        // Records dropped, left in place or sent in part give false and are not counted.
        if (co_await recoverOne(ref, std::move(record)))
            ++delivered;
    }
    co_return delivered;
}

QCoro::Task<bool> VaunUsageLedger::recoverOne(QString ref, boost::json::object record)
{
    const auto minted = finiteNumber(record, "minted_at_ms");
    const auto maxDuration = finiteNumber(record, "max_duration_seconds");
    // Without a start and a positive limit the age cannot be worked out, so the record is deleted.
    if (!minted || !maxDuration || *maxDuration <= 0) {
        co_await quietlyRemove(ref);
        co_return false;
    }
    const auto mintedMs = static_cast<qint64>(*minted);
    // With a limit of 900 seconds a record lasts 900 + 600 = 1500 seconds from its start; at
    // exactly 1,500,000 ms it still passes.
    const auto maxSeconds = static_cast<qint64>(*maxDuration);
    // Kept as the protocol asks: a record this old is dropped unsent.
    if (nowMs() - mintedMs > (maxSeconds + kStaleAfterSeconds) * 1000) {
        co_await quietlyRemove(ref);
        co_return false;
    }
    // An unknown version, a missing owner or another account's record is left in place, not
    // deleted. The age check above removes it in time.
    const auto *version = record.if_contains("v");
    const bool knownVersion = version && version->is_number()
        && (version->to_number<double>() == 2 || version->to_number<double>() == 3);
    const auto *ownerValue = record.if_contains("owner_id");
    if (!knownVersion || !ownerValue || !ownerValue->is_string())
        co_return false;
    const QString owner = json::toQString(ownerValue->as_string());
    if (owner != _currentOwner())
        co_return false;

    std::optional<VaunUsageReport> usage;
    if (!json::isTrue(record, "usage_done")) {
        // One record with an unreadable end time is dropped like any malformed record, so it
        // never holds up the records after it.
        const EndTime ended = endTime(record, "ended_at_ms");
        const EndTime updated = endTime(record, "updated_at_ms");
        if (ended.malformed || (!ended.ms && updated.malformed)) {
            co_await quietlyRemove(ref);
            co_return false;
        }
        // A crash leaves no end time, so the last update stands in for it, and the start if that
        // is absent too.
        const qint64 endMs = ended.ms.value_or(updated.ms.value_or(mintedMs));
        usage = VaunUsageReport {ref, owner, tokenCount(record, "input_tokens"),
            tokenCount(record, "input_text_tokens"), tokenCount(record, "output_tokens"),
            tokenCount(record, "reasoning_tokens"), durationSeconds(mintedMs, endMs)};
        // The store key serves as the session reference unless the record names its own.
        if (const auto *sessionRef = record.if_contains("session_ref");
            sessionRef && sessionRef->is_string())
            usage->sessionRef = json::toQString(sessionRef->as_string());
    }
    std::optional<VaunObservationReport> observation;
    if (!json::isTrue(record, "obs_done") && _sendObservation) {
        if (const auto *obs = record.if_contains("obs"))
            observation = VaunObservationReport::fromRecord(*obs, owner);
    }
    // Nothing is left to send, so the record goes; the result is false because nothing was
    // delivered.
    if ((!usage || !usage->hasUsage()) && !observation) {
        co_await quietlyRemove(ref);
        co_return false;
    }
    if (usage && !usage->hasUsage())
        usage.reset();
    co_return co_await deliverOnce(
        std::move(ref), std::move(usage), std::move(observation), std::move(record));
}

QCoro::Task<> VaunUsageLedger::quietlyWrite(QString ref, boost::json::object record)
{
    // A store failure is logged and not thrown, so finish() still sends the report it holds in
    // memory.
    try {
        co_await _store->write(ref, std::move(record));
    } catch (...) {
        vaunDiagnostic(
            QStringLiteral("Vaun usage store failed: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> VaunUsageLedger::quietlyRemove(QString ref)
{
    try {
        co_await _store->remove(ref);
    } catch (...) {
        vaunDiagnostic(
            QStringLiteral("Vaun usage store failed: ") + failureText(std::current_exception()));
    }
}

QCoro::Task<> VaunUsageLedger::drain()
{
    if (_inFlight == 0)
        co_return;
    // The timer and the idle waiter complete the same result, so the wait ends with whichever
    // comes first.
    SharedResult<> over;
    auto timer = _clock.singleShot(kExitGrace, this, [over]() mutable { over.setDone(); });
    // Takes both values as parameters and captures nothing: parameters live in the coroutine's
    // frame, while captures would die with the lambda object during the wait.
    auto waitIdle = [](std::shared_ptr<SharedResult<>> idle, SharedResult<> over) -> QCoro::Task<> {
        co_await *idle;
        over.setDone();
    };
    spawn(waitIdle(_idle, over), ignoreFailure);
    co_await over;
    // When the deliveries ended first, the timer is still pending.
    if (timer)
        timer->cancel();
}

QCoro::Task<> VaunUsageLedger::onExitRequested()
{
    // Not awaited, so a slow server holds up the exit for kExitGrace at most. flush() has run to
    // its first wait before drain() looks at _inFlight, so an unfinished delivery is already
    // counted.
    spawn(this, flush(), ignoreFailure);
    co_await drain();
}

} // namespace orvex

#include "moc_vaun_usage_ledger.cpp"
