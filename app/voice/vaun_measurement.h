/*
 * Data types for measuring a voice session, and the collector that fills them. VaunObservation
 * takes in session events such as connecting, speech, tool batches, interruptions and gaps, keeps
 * at most one open turn beside the list of turn records, and can give a VaunObservationReport at
 * any time through snapshot(). The wireName() overloads and the FromWire parsers translate the
 * enums to and from their stored form. Reports and turn records turn into JSON and can be read
 * back from it.
 */
#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace orvex {

// OpenTurn::outcomes keeps one bit per value of this enum in a quint32. The 12 values fit; growing
// past 32 would need a wider mask.
enum class VaunTurnOutcome {
    commandApplied,
    commandClarified,
    commandUnsupported,
    commandFailed,
    commandBlocked,
    toolFulfilled,
    toolFailed,
    outOfScope,
    unfulfilled,
    interrupted,
    cancelled,
    // The trailing underscore is needed because short is a C++ keyword.
    short_,
};

enum class VaunEndReason {
    userStopped,
    goodbye,
    idle,
    timeLimit,
    sleep,
    inactive,
    dropped,
    audioError,
    connectTimeout,
    startFailed,
    accountChanged,
    appQuit,
    unknown,
};

enum class VaunObservationStatus { ended, recovered };

ORVEX_APP_EXPORT QString wireName(VaunTurnOutcome outcome);
ORVEX_APP_EXPORT QString wireName(VaunEndReason reason);
ORVEX_APP_EXPORT QString wireName(VaunObservationStatus status);
// The parsers return an optional, so a caller has to deal with the empty result before using the
// value.
ORVEX_APP_EXPORT std::optional<VaunTurnOutcome> turnOutcomeFromWire(const boost::json::value &v);
ORVEX_APP_EXPORT std::optional<VaunEndReason> endReasonFromWire(const boost::json::value &v);
ORVEX_APP_EXPORT std::optional<VaunObservationStatus> observationStatusFromWire(
    const boost::json::value &v);

struct ORVEX_APP_EXPORT VaunTurnContext {
    QString sessionRef;
    QString turnRef;
    bool operator==(const VaunTurnContext &) const = default;
    QString toString() const;
};

struct VaunToolObservation {
    QString name;
    boost::json::object response;
    bool cancelled = false;
};

struct ORVEX_APP_EXPORT VaunTurnRecord {
    int seq = 1;
    QString ref;
    QString mode;
    VaunTurnOutcome outcome = VaunTurnOutcome::short_;
    int tools = 0;
    bool command = false;

    bool operator==(const VaunTurnRecord &) const = default;
    boost::json::object toJson() const;
    static std::optional<VaunTurnRecord> fromJson(const boost::json::value &value);
};

struct ORVEX_APP_EXPORT VaunObservationReport {
    QString sessionRef;
    // Never serialised: decides whether the report may be sent now.
    std::optional<QString> ownerId;
    // Starts as recovered, as VaunObservation's own status does, so ended has to be set
    // explicitly.
    VaunObservationStatus status = VaunObservationStatus::recovered;
    VaunEndReason endReason = VaunEndReason::unknown;
    bool connected = false;
    bool spoke = false;
    QString startMode;
    int modeChanges = 0;
    int turnsObserved = 0;
    int usageGenerations = 0;
    int gapsAttempted = 0;
    int gapsSkipped = 0;
    QList<VaunTurnRecord> turns;

    // Not defaulted here, unlike the comparison of VaunTurnRecord: look at its definition when
    // adding a field.
    bool operator==(const VaunObservationReport &other) const;
    boost::json::object toJson() const;
    QString toString() const;
    // The owner comes in beside the record because the JSON does not carry it.
    static std::optional<VaunObservationReport> fromRecord(
        const boost::json::value &record, std::optional<QString> ownerId);
};

// How a tool's answer counts for its turn.
ORVEX_APP_EXPORT VaunTurnOutcome vaunToolOutcome(
    const QString &name, const boost::json::object &answer);

// Counts, codes and opaque references of one voice session's turns; never spoken text.
class ORVEX_APP_EXPORT VaunObservation {
public:
    static constexpr int kTurnCap = 100;
    static constexpr int kCountCap = 1000;
    using SuffixMaker = std::function<QString()>;

    // The default suffix is an empty std::function, which throws when called, so it has to be
    // tested or replaced before use.
    VaunObservation(QString sessionRef, QString startMode, SuffixMaker suffix = {});

    const QString &sessionRef() const { return _sessionRef; }
    bool ended() const { return _status == VaunObservationStatus::ended; }

    void markConnected();
    void speechActivity();
    void usageGeneration();
    // The returned number is the batch that contextFor() and finishToolBatch() take; the result
    // may be empty and must be checked first.
    std::optional<int> beginToolBatch(const QStringList &names);
    std::optional<VaunTurnContext> contextFor(int batch) const;
    std::optional<VaunTurnContext> openTurn() const;
    void finishToolBatch(int batch, const QList<VaunToolObservation> &observations);
    void interrupt();
    void generationComplete(bool unfulfilled = false);
    void gapReported(const QString &kindWire, bool attempted);
    void end(VaunEndReason reason, bool unfulfilled = false);
    bool consumeDirty();

    // The observation stores no owner itself, so the caller supplies it for each report.
    VaunObservationReport snapshot(std::optional<QString> ownerId = std::nullopt) const;
    boost::json::object toRecord(std::optional<QString> ownerId = std::nullopt) const;

private:
    struct OpenTurn {
        int seq = 0;
        QString ref;
        QString mode;
        int tools = 0;
        bool command = false;
        int pending = 0;
        // One bit per VaunTurnOutcome collected from tool answers and gaps.
        quint32 outcomes = 0;
    };

    void beginTurn();
    void close(VaunTurnOutcome fallback);
    VaunTurnRecord record(const OpenTurn &turn, VaunTurnOutcome fallback) const;
    // Static because the result depends on nothing but the turn and the fallback passed in.
    static VaunTurnOutcome outcomeOf(const OpenTurn &turn, VaunTurnOutcome fallback);

    QString _sessionRef;
    QString _startMode;
    QString _mode;
    SuffixMaker _suffix;
    bool _connected = false;
    bool _spoke = false;
    int _modeChanges = 0;
    int _turnsObserved = 0;
    int _usageGenerations = 0;
    int _gapsAttempted = 0;
    int _gapsSkipped = 0;
    bool _dirty = false;
    QList<VaunTurnRecord> _turns;
    // Empty while no turn is open.
    std::optional<OpenTurn> _open;
    VaunObservationStatus _status = VaunObservationStatus::recovered;
    VaunEndReason _endReason = VaunEndReason::unknown;
};

// 8 lowercase hexadecimal digits from the secure random source.
ORVEX_APP_EXPORT QString vaunRandomSuffix();

} // namespace orvex
