/*
 * Measures one voice session: events open, feed and close turns, and snapshot() turns the state
 * into a report that toJson() writes and fromRecord() reads back under checks. One turn at most is
 * open. Speech or a tool batch opens it; interrupt(), generationComplete() or end() closes it, but
 * the first two leave it alone while a batch is pending. Outcomes gather in the turn as bits, and
 * the strongest is picked when it is recorded. Changes set a dirty flag, which consumeDirty()
 * reads and clears. Once the session has ended, the feeding methods do nothing.
 */
#include "app/voice/vaun_measurement.h"

#include "app/core/json_read.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace orvex {

namespace {

// These tables serve both directions. A new enum value needs a row, or it is written as an empty
// string that cannot be read back; changing a string makes records already written with it
// unreadable.
constexpr std::array kOutcomeWires {
    std::pair {VaunTurnOutcome::commandApplied, "command_applied"},
    std::pair {VaunTurnOutcome::commandClarified, "command_clarified"},
    std::pair {VaunTurnOutcome::commandUnsupported, "command_unsupported"},
    std::pair {VaunTurnOutcome::commandFailed, "command_failed"},
    std::pair {VaunTurnOutcome::commandBlocked, "command_blocked"},
    std::pair {VaunTurnOutcome::toolFulfilled, "tool_fulfilled"},
    std::pair {VaunTurnOutcome::toolFailed, "tool_failed"},
    std::pair {VaunTurnOutcome::outOfScope, "out_of_scope"},
    std::pair {VaunTurnOutcome::unfulfilled, "unfulfilled"},
    std::pair {VaunTurnOutcome::interrupted, "interrupted"},
    std::pair {VaunTurnOutcome::cancelled, "cancelled"},
    std::pair {VaunTurnOutcome::short_, "short"},
};

constexpr std::array kReasonWires {
    std::pair {VaunEndReason::userStopped, "user_stopped"},
    std::pair {VaunEndReason::goodbye, "goodbye"},
    std::pair {VaunEndReason::idle, "idle"},
    std::pair {VaunEndReason::timeLimit, "time_limit"},
    std::pair {VaunEndReason::sleep, "sleep"},
    std::pair {VaunEndReason::inactive, "inactive"},
    std::pair {VaunEndReason::dropped, "dropped"},
    std::pair {VaunEndReason::audioError, "audio_error"},
    std::pair {VaunEndReason::connectTimeout, "connect_timeout"},
    std::pair {VaunEndReason::startFailed, "start_failed"},
    std::pair {VaunEndReason::accountChanged, "account_changed"},
    std::pair {VaunEndReason::appQuit, "app_quit"},
    std::pair {VaunEndReason::unknown, "unknown"},
};

constexpr std::array kStatusWires {
    std::pair {VaunObservationStatus::ended, "ended"},
    std::pair {VaunObservationStatus::recovered, "recovered"},
};

// Gives a null string for a value without a row.
template<typename Table, typename Enum>
QString wireOf(const Table &table, Enum value)
{
    for (const auto &[member, wire] : table)
        if (member == value)
            return QString::fromLatin1(wire);
    return {};
}

// The match is exact and case-sensitive; a value that is not a string gives nothing, just like an
// unknown one.
template<typename Table>
auto fromWire(const Table &table, const boost::json::value &value)
    -> std::optional<typename Table::value_type::first_type>
{
    if (!value.is_string())
        return std::nullopt;
    for (const auto &[member, wire] : table)
        if (value.as_string() == wire)
            return member;
    return std::nullopt;
}

// Outcomes that a turn's tools or gaps collected, the strongest first.
constexpr std::array kOutcomeRank {VaunTurnOutcome::commandFailed, VaunTurnOutcome::outOfScope,
    VaunTurnOutcome::commandBlocked, VaunTurnOutcome::commandUnsupported,
    VaunTurnOutcome::toolFailed, VaunTurnOutcome::commandClarified, VaunTurnOutcome::commandApplied,
    VaunTurnOutcome::toolFulfilled};

// Takes a pointer so that the null from a failed if_contains() can be passed in directly and fails
// the check.
bool validMode(const boost::json::value *value)
{
    return value && value->is_string()
        && (value->as_string() == "ptt" || value->as_string() == "hf");
}

// Reads a count leniently: with a max of 100, 250 gives 100, 3.9 gives 3, and a negative, missing
// or non-numeric value gives 0.
int bounded(const boost::json::value *value, int max)
{
    if (!value || !value->is_number())
        return 0;
    const double number = value->to_number<double>();
    if (!std::isfinite(number) || number <= 0)
        return 0;
    // The comparison is made as a double, before the cast, because casting a double that does not
    // fit an int is undefined.
    return number >= max ? max : static_cast<int>(number);
}

// Counters stop at the cap instead of growing past it, which keeps them within what fromRecord()
// accepts unchanged.
void bump(int &count, int by = 1)
{
    count = std::min(count + by, VaunObservation::kCountCap);
}

} // namespace

QString wireName(VaunTurnOutcome outcome)
{
    return wireOf(kOutcomeWires, outcome);
}

QString wireName(VaunEndReason reason)
{
    return wireOf(kReasonWires, reason);
}

QString wireName(VaunObservationStatus status)
{
    return wireOf(kStatusWires, status);
}

std::optional<VaunTurnOutcome> turnOutcomeFromWire(const boost::json::value &v)
{
    return fromWire(kOutcomeWires, v);
}

std::optional<VaunEndReason> endReasonFromWire(const boost::json::value &v)
{
    return fromWire(kReasonWires, v);
}

std::optional<VaunObservationStatus> observationStatusFromWire(const boost::json::value &v)
{
    return fromWire(kStatusWires, v);
}

QString VaunTurnContext::toString() const
{
    return QStringLiteral("VaunTurnContext(%1, %2)").arg(sessionRef, turnRef);
}

boost::json::object VaunTurnRecord::toJson() const
{
    return {{"seq", seq}, {"ref", json::toStdString(ref)}, {"mode", json::toStdString(mode)},
        {"outcome", json::toStdString(wireName(outcome))}, {"tools", tools}, {"command", command}};
}

// A bad seq, ref, mode or outcome rejects the whole turn, while a bad tool count is merely
// corrected by bounded().
std::optional<VaunTurnRecord> VaunTurnRecord::fromJson(const boost::json::value &value)
{
    // Built once and reused. The default refs from beginTurn(), such as "t1-000000ff", fit the
    // pattern.
    static const QRegularExpression opaqueRef(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    const auto *object = value.if_object();
    if (!object)
        return std::nullopt;
    const auto *seq = object->if_contains("seq");
    // The number must be stored as an integer; 1.0 is refused.
    if (!seq || !(seq->is_int64() || seq->is_uint64()))
        return std::nullopt;
    const auto seqValue = seq->to_number<qint64>();
    if (seqValue < 1 || seqValue > 1000)
        return std::nullopt;
    const auto *ref = object->if_contains("ref");
    if (!ref || !ref->is_string() || !opaqueRef.match(json::toQString(ref->as_string())).hasMatch())
        return std::nullopt;
    const auto *mode = object->if_contains("mode");
    if (!validMode(mode))
        return std::nullopt;
    const auto *outcomeValue = object->if_contains("outcome");
    const auto outcome = outcomeValue ? turnOutcomeFromWire(*outcomeValue) : std::nullopt;
    if (!outcome)
        return std::nullopt;
    VaunTurnRecord turn;
    turn.seq = static_cast<int>(seqValue);
    turn.ref = json::toQString(ref->as_string());
    turn.mode = json::toQString(mode->as_string());
    turn.outcome = *outcome;
    turn.tools = bounded(object->if_contains("tools"), 100);
    // A command is itself a tool call, so the flag is dropped when no tools are counted. record()
    // applies the same rule when writing.
    turn.command = json::isTrue(*object, "command") && turn.tools > 0;
    return turn;
}

bool VaunObservationReport::operator==(const VaunObservationReport &other) const
{
    return sessionRef == other.sessionRef && ownerId == other.ownerId && status == other.status
        && endReason == other.endReason && connected == other.connected && spoke == other.spoke
        && startMode == other.startMode && modeChanges == other.modeChanges
        && turnsObserved == other.turnsObserved && usageGenerations == other.usageGenerations
        && gapsAttempted == other.gapsAttempted && gapsSkipped == other.gapsSkipped
        && turns == other.turns;
}

// ownerId is left out of the JSON, which is why fromRecord() takes it as a separate argument.
boost::json::object VaunObservationReport::toJson() const
{
    boost::json::array turnList;
    for (const auto &turn : turns)
        turnList.push_back(turn.toJson());
    return {{"schema", 1}, {"session_ref", json::toStdString(sessionRef)},
        {"status", json::toStdString(wireName(status))},
        {"end_reason", json::toStdString(wireName(endReason))}, {"connected", connected},
        {"spoke", spoke}, {"start_mode", json::toStdString(startMode)},
        {"mode_changes", modeChanges}, {"turns_observed", turnsObserved},
        {"usage_generations", usageGenerations}, {"gaps_attempted", gapsAttempted},
        {"gaps_skipped", gapsSkipped}, {"turns", std::move(turnList)}};
}

QString VaunObservationReport::toString() const
{
    // Built from toJson(), so the owner id does not appear in this text either.
    return QStringLiteral("VaunObservationReport(%1)")
        .arg(json::toQString(boost::json::serialize(toJson())));
}

// Works in two grades. A wrong schema, session ref, status, end reason, start mode or turn rejects
// the record; flags and counts are repaired instead. A record whose "turns" is absent or not an
// array is read as having none.
std::optional<VaunObservationReport> VaunObservationReport::fromRecord(
    const boost::json::value &record, std::optional<QString> ownerId)
{
    const auto *object = record.if_object();
    if (!object)
        return std::nullopt;
    const auto *schema = object->if_contains("schema");
    // Compared as a number, so both 1 and 1.0 pass.
    if (!schema || !schema->is_number() || schema->to_number<double>() != 1.0)
        return std::nullopt;
    const auto *ref = object->if_contains("session_ref");
    if (!ref || !ref->is_string() || ref->as_string().empty())
        return std::nullopt;
    const auto *statusValue = object->if_contains("status");
    const auto *reasonValue = object->if_contains("end_reason");
    const auto status = statusValue ? observationStatusFromWire(*statusValue) : std::nullopt;
    const auto reason = reasonValue ? endReasonFromWire(*reasonValue) : std::nullopt;
    if (!status || !reason)
        return std::nullopt;
    const auto *startMode = object->if_contains("start_mode");
    if (!validMode(startMode))
        return std::nullopt;

    VaunObservationReport report;
    if (const auto *turns = object->if_contains("turns"); turns && turns->is_array()) {
        if (turns->as_array().size() > VaunObservation::kTurnCap)
            return std::nullopt;
        for (const auto &element : turns->as_array()) {
            auto turn = VaunTurnRecord::fromJson(element);
            // Turn numbers must rise strictly, which rules out duplicates and reordering: 1, 2, 5
            // is accepted and 1, 3, 3 is not. Gaps are fine.
            if (!turn || (!report.turns.isEmpty() && turn->seq <= report.turns.last().seq))
                return std::nullopt;
            report.turns.push_back(std::move(*turn));
        }
    }
    report.sessionRef = json::toQString(ref->as_string());
    report.ownerId = std::move(ownerId);
    report.status = *status;
    report.endReason = *reason;
    report.startMode = json::toQString(startMode->as_string());
    // A recorded turn implies speech, and speech implies a connection, so this line has to come
    // before the next one. A record with one turn and both flags false reads as spoken and
    // connected.
    report.spoke = json::isTrue(*object, "spoke") || !report.turns.isEmpty();
    report.connected = json::isTrue(*object, "connected") || report.spoke;
    const int cap = VaunObservation::kCountCap;
    report.modeChanges = bounded(object->if_contains("mode_changes"), cap);
    report.usageGenerations = bounded(object->if_contains("usage_generations"), cap);
    report.gapsAttempted = bounded(object->if_contains("gaps_attempted"), cap);
    report.gapsSkipped = bounded(object->if_contains("gaps_skipped"), cap);
    // The observed count cannot be lower than the number of turns present: a stored 2 beside three
    // turns becomes 3. It may be higher, since close() stops listing turns at the cap.
    report.turnsObserved = std::max(
        bounded(object->if_contains("turns_observed"), cap), static_cast<int>(report.turns.size()));
    return report;
}

// Sorts a tool's answer by the tool's name first and its status or ok field second. The defaults
// differ: an empty answer counts as a failure for the two named tools but as fulfilled for other
// tools, which need an explicit error or a false ok to fail.
VaunTurnOutcome vaunToolOutcome(const QString &name, const boost::json::object &answer)
{
    const auto *statusValue = answer.if_contains("status");
    const QString status = statusValue && statusValue->is_string()
        ? json::toQString(statusValue->as_string())
        : QString();
    const auto *okValue = answer.if_contains("ok");
    // Keeps a missing or non-boolean ok apart from false, since the checks below treat them
    // differently.
    const std::optional<bool> ok
        = okValue && okValue->is_bool() ? std::optional(okValue->as_bool()) : std::nullopt;
    if (name == QLatin1String("run_panel_command")) {
        if (status == QLatin1String("applied"))
            return VaunTurnOutcome::commandApplied;
        if (status == QLatin1String("clarification"))
            return VaunTurnOutcome::commandClarified;
        if (status == QLatin1String("unsupported"))
            return VaunTurnOutcome::commandUnsupported;
        if (status == QLatin1String("conflict") || status == QLatin1String("busy"))
            return VaunTurnOutcome::commandBlocked;
        // Any status not listed above, including a missing one, counts as a failed command.
        return VaunTurnOutcome::commandFailed;
    }
    // An undo needs ok to be present and true. Its failure is reported as a failed tool, not a
    // failed command.
    if (name == QLatin1String("undo_last_change"))
        return ok == true ? VaunTurnOutcome::commandApplied : VaunTurnOutcome::toolFailed;
    if (status == QLatin1String("error") || ok == false)
        return VaunTurnOutcome::toolFailed;
    return VaunTurnOutcome::toolFulfilled;
}

QString vaunRandomSuffix()
{
    const quint32 bits = QRandomGenerator::system()->generate();
    // Padded to eight hexadecimal digits, so 255 gives "000000ff" and the refs built from it keep
    // enough length.
    return QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0'));
}

// _mode copies the member and not the argument, which the move has given away; this needs
// _startMode to be initialised first. An empty suffix maker is replaced by the random one.
VaunObservation::VaunObservation(QString sessionRef, QString startMode, SuffixMaker suffix)
    : _sessionRef(std::move(sessionRef)),
      _startMode(std::move(startMode)),
      _mode(_startMode),
      _suffix(suffix ? std::move(suffix) : SuffixMaker(vaunRandomSuffix))
{
}

void VaunObservation::markConnected()
{
    if (ended() || _connected)
        return;
    _connected = true;
    _dirty = true;
}

void VaunObservation::speechActivity()
{
    // Speech during an open turn belongs to that turn and does not start another.
    if (ended() || _open)
        return;
    beginTurn();
}

void VaunObservation::usageGeneration()
{
    if (ended())
        return;
    bump(_usageGenerations);
    _dirty = true;
}

// Returns the open turn's number as the handle for contextFor() and finishToolBatch(). Two batches
// in one turn share the same handle, and pending counts how many of them are unfinished. Tools
// called without earlier speech open a turn themselves.
std::optional<int> VaunObservation::beginToolBatch(const QStringList &names)
{
    if (ended() || names.isEmpty())
        return std::nullopt;
    if (!_open)
        beginTurn();
    _open->tools = std::min(_open->tools + static_cast<int>(names.size()), kTurnCap);
    if (names.contains(QLatin1String("run_panel_command"))
        || names.contains(QLatin1String("undo_last_change")))
        _open->command = true;
    ++_open->pending;
    _dirty = true;
    return _open->seq;
}

std::optional<VaunTurnContext> VaunObservation::contextFor(int batch) const
{
    // A batch that outlived its turn gets no context, so its work is not credited to the turn that
    // is open now.
    if (!_open || _open->seq != batch)
        return std::nullopt;
    return VaunTurnContext {_sessionRef, _open->ref};
}

std::optional<VaunTurnContext> VaunObservation::openTurn() const
{
    if (!_open)
        return std::nullopt;
    return VaunTurnContext {_sessionRef, _open->ref};
}

// Takes in the results of one batch; one from an earlier turn is ignored. The turn stays open even
// when nothing is pending any more, until a later event closes it.
void VaunObservation::finishToolBatch(int batch, const QList<VaunToolObservation> &observations)
{
    if (ended() || !_open || _open->seq != batch)
        return;
    _open->pending = std::max(0, _open->pending - 1);
    // An outcome sets the bit at its enum value, so repeats count once, and enum values must stay
    // below 32. Cancelled calls leave no bit, which lets outcomeOf() report a turn with nothing
    // but those as cancelled.
    for (const auto &observation : observations)
        if (!observation.cancelled)
            _open->outcomes |= 1u << int(vaunToolOutcome(observation.name, observation.response));
    _dirty = true;
}

void VaunObservation::interrupt()
{
    // While a batch is pending the turn is kept open, so that its results still find it.
    if (ended() || !_open || _open->pending > 0)
        return;
    close(VaunTurnOutcome::interrupted);
}

void VaunObservation::generationComplete(bool unfulfilled)
{
    if (ended() || !_open || _open->pending > 0)
        return;
    // This is merely the fallback: a turn that used tools or collected an outcome is recorded by
    // those instead.
    close(unfulfilled ? VaunTurnOutcome::unfulfilled : VaunTurnOutcome::short_);
}

// The gap is counted with or without an open turn. Two kinds also mark the open turn, whether or
// not the report was attempted; other kinds just count.
void VaunObservation::gapReported(const QString &kindWire, bool attempted)
{
    if (ended())
        return;
    bump(attempted ? _gapsAttempted : _gapsSkipped);
    if (_open) {
        if (kindWire == QLatin1String("out_of_scope"))
            _open->outcomes |= 1u << int(VaunTurnOutcome::outOfScope);
        else if (kindWire == QLatin1String("command_error"))
            _open->outcomes |= 1u << int(VaunTurnOutcome::commandFailed);
    }
    _dirty = true;
}

// The first reason stands, as later calls return at once. Unlike interrupt(), this closes the turn
// even with a batch pending, because results arriving after the end are dropped.
void VaunObservation::end(VaunEndReason reason, bool unfulfilled)
{
    if (ended())
        return;
    if (_open)
        close(unfulfilled ? VaunTurnOutcome::unfulfilled : VaunTurnOutcome::cancelled);
    _status = VaunObservationStatus::ended;
    _endReason = reason;
    _dirty = true;
}

bool VaunObservation::consumeDirty()
{
    return std::exchange(_dirty, false);
}

// Can be taken in mid-session: the open turn is copied in as if it had been closed, with cancelled
// as its fallback, while the real one stays open. A record saved at that point therefore already
// contains it.
VaunObservationReport VaunObservation::snapshot(std::optional<QString> ownerId) const
{
    VaunObservationReport report;
    report.sessionRef = _sessionRef;
    report.ownerId = std::move(ownerId);
    report.status = _status;
    report.endReason = _endReason;
    report.connected = _connected;
    report.spoke = _spoke;
    report.startMode = _startMode;
    report.modeChanges = _modeChanges;
    report.turnsObserved = _turnsObserved;
    report.usageGenerations = _usageGenerations;
    report.gapsAttempted = _gapsAttempted;
    report.gapsSkipped = _gapsSkipped;
    report.turns = _turns;
    if (_open && _turns.size() < kTurnCap)
        report.turns.push_back(record(*_open, VaunTurnOutcome::cancelled));
    return report;
}

boost::json::object VaunObservation::toRecord(std::optional<QString> ownerId) const
{
    return snapshot(std::move(ownerId)).toJson();
}

// The caller must make sure that no turn is open, since an open one would be replaced without
// being recorded. Speech or tools also prove the connection, so markConnected() need not have come
// first.
void VaunObservation::beginTurn()
{
    _connected = true;
    _spoke = true;
    if (_turnsObserved < kCountCap)
        ++_turnsObserved;
    OpenTurn turn;
    turn.seq = _turnsObserved;
    // The first turn gets the number 1 and a ref such as "t1-000000ff".
    turn.ref = QStringLiteral("t%1-%2").arg(turn.seq).arg(_suffix());
    turn.mode = _mode;
    _open = std::move(turn);
    _dirty = true;
}

// Needs an open turn, which the callers check. Past the cap the turn is left out of the list,
// though beginTurn() has already counted it.
void VaunObservation::close(VaunTurnOutcome fallback)
{
    if (_turns.size() < kTurnCap)
        _turns.push_back(record(*_open, fallback));
    _open.reset();
    _dirty = true;
}

VaunTurnRecord VaunObservation::record(const OpenTurn &turn, VaunTurnOutcome fallback) const
{
    const int tools = std::min(turn.tools, kTurnCap);
    return VaunTurnRecord {
        turn.seq, turn.ref, turn.mode, outcomeOf(turn, fallback), tools, turn.command && tools > 0};
}

// Picks the first ranked outcome whose bit is set: with both an applied command and a failed tool,
// the failed tool wins. With no bits set, a turn that called tools is cancelled whatever the
// fallback says, and the fallback applies to turns without tools.
VaunTurnOutcome VaunObservation::outcomeOf(const OpenTurn &turn, VaunTurnOutcome fallback)
{
    for (const auto outcome : kOutcomeRank)
        if (turn.outcomes & (1u << int(outcome)))
            return outcome;
    return turn.tools > 0 ? VaunTurnOutcome::cancelled : fallback;
}

} // namespace orvex
