#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_account_fingerprint.h"
#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_observation_state.h"
#include "app/research/orvex_research_read_problem.h"
#include "base/clock.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvex {

struct OrvexResearchValidatedEventFrame;

// Follows the one research run selected on the research page: loads it, keeps its observation
// up to date from the run's event stream (polling when the stream keeps failing), fetches each
// committed artifact once and keeps one notice of what went wrong. Whatever was loaded stays
// when a later read fails. Completions are matched to the selection and account they started
// under and dropped when either moved on.
class ORVEX_APP_EXPORT OrvexResearchController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kFirstReconnectDelay {1000};
    static constexpr Millis kMaxReconnectDelay {15000};
    static constexpr Millis kRateLimitedReconnectDelay {2000};
    static constexpr Millis kFirstPollInterval {3000};
    static constexpr Millis kMaxPollInterval {30000};
    static constexpr int kArtifactAttempts = 3;
    static constexpr int kMaxReadFailures = 5;

    // `accountSource` is watched for account changes, told apart by `fingerprint`.
    OrvexResearchController(std::shared_ptr<OrvexResearchApi> research, OrvexApi &accountSource,
        std::function<QString()> fingerprint, Clock &clock, QObject *parent = nullptr);
    ~OrvexResearchController() override;

    // Over a research client of `api`, following its account on its clock.
    static std::unique_ptr<OrvexResearchController> fromApi(
        OrvexApi &api, QObject *parent = nullptr);

    // The client this controller reads through, for the run's other controllers to share.
    const std::shared_ptr<OrvexResearchApi> &research() const { return _research; }

    // Follows `runId`; an id that is not a lowercase canonical UUID once trimmed throws
    // OrvexResearchArgumentError before anything changes. Failures end in `problem`.
    QCoro::Task<> selectRun(QString runId);
    // The page's window gained or lost focus; nothing is read while it is inactive.
    void setActive(bool active);
    // Reads everything again now, clearing the notice and the artifacts given up on.
    QCoro::Task<> refresh();
    void clearSelection();
    void clearForAccountChange();
    // Stops for good; the destructor does it too.
    void dispose();

    const std::optional<QString> &selectedRunId() const { return _selectedRunId; }
    const std::optional<OrvexResearchObservationState> &observation() const { return _observation; }
    const QHash<QString, OrvexResearchArtifact> &artifacts() const { return _artifacts; }
    // Artifacts given up after their reads failed; a refresh asks for them again.
    QSet<QString> failedArtifactIds() const
    {
        return QSet<QString>(_givenUpArtifacts.keyBegin(), _givenUpArtifacts.keyEnd());
    }
    bool isLoading() const { return _isLoading; }
    const std::optional<OrvexResearchReadProblem> &problem() const { return _problem; }
    const std::optional<QString> &problemMessage() const { return _problemMessage; }
    bool isActive() const { return _isActive; }
    bool isDisposed() const { return _isDisposed; }
    qint64 accountEpoch() const { return _accountEpoch; }
    qint64 selectionEpoch() const { return _selectionEpoch; }
    int readFailures() const { return _readFailures; }
    Millis reconnectDelay() const { return _reconnectDelay; }
    Millis pollInterval() const { return _pollInterval; }
    // None until a run is observed.
    std::optional<std::chrono::milliseconds> elapsedTime() const;

Q_SIGNALS:
    void changed();

private:
    // The selection and account a piece of work started under.
    struct Epochs {
        qint64 selection = 0;
        qint64 account = 0;
    };
    // What a stream callback was opened under.
    struct StreamTicket {
        quint64 token = 0;
        qint64 observationEpoch = 0;
        Epochs epochs;
    };

    Epochs epochs() const { return {_selectionEpoch, _accountEpoch}; }
    bool epochsHold(const Epochs &started) const;
    // Not disposed, the same selection and account, and a run observed.
    bool isCurrent(const Epochs &started) const;
    bool isCurrent(const StreamTicket &ticket) const;
    bool isTerminal() const;
    void notify();
    void accountSourceChanged();
    void resetRunState(std::optional<QString> runId);
    void setProblem(OrvexResearchReadProblem problem, std::optional<QString> message = {});
    void clearProblem();
    void setConnection(OrvexResearchConnectionMode mode);
    void connectionChanged(OrvexResearchConnectionChange change);
    void owe(const QList<OrvexResearchQueuedArtifact> &artifacts, bool snapshot, bool stages);
    void cancelTimers();
    void pump();

    // orvex_research_controller_stream.cpp
    void syncStream();
    void openStream();
    void closeStream();
    void frameArrived(const StreamTicket &ticket, const OrvexResearchStreamFrame &frame);
    void controlArrived(const StreamTicket &ticket, const OrvexResearchStreamFrame &frame);
    void eventArrived(const StreamTicket &ticket, const OrvexResearchValidatedEventFrame &event);
    void malformedFrame(const StreamTicket &ticket);
    void streamFailed(const StreamTicket &ticket, std::exception_ptr error);
    void streamEnded(const StreamTicket &ticket);
    void scheduleReconnect(bool rateLimited = false);
    void schedulePoll();

    // orvex_research_controller_reads.cpp
    void fetchPendingWork();
    QCoro::Task<> readSnapshot(Epochs started, qint64 observationEpoch, QString runId);
    QCoro::Task<> readStages(Epochs started, qint64 observationEpoch, qint64 cursor, QString runId);
    QCoro::Task<> readArtifact(Epochs started, QString runId, OrvexResearchQueuedArtifact item);
    void artifactFailed(const OrvexResearchQueuedArtifact &item, std::exception_ptr error);
    void readFailed(std::exception_ptr error, const QList<OrvexResearchQueuedArtifact> &artifacts,
        bool snapshot, bool stages);
    void applyReadError(std::exception_ptr error);

    std::shared_ptr<OrvexResearchApi> _research;
    Clock &_clock;
    QMetaObject::Connection _accountWatch;

    std::optional<QString> _selectedRunId;
    std::optional<OrvexResearchObservationState> _observation;
    QHash<QString, OrvexResearchArtifact> _artifacts;
    QHash<QString, OrvexResearchQueuedArtifact> _givenUpArtifacts;
    bool _isLoading = false;
    std::optional<OrvexResearchReadProblem> _problem;
    std::optional<QString> _problemMessage;
    bool _isActive = true;
    bool _isDisposed = false;
    OrvexResearchAccountFingerprint _account;
    qint64 _accountEpoch = 0;
    qint64 _selectionEpoch = 0;
    QHash<QString, int> _artifactFailureCounts;
    bool _snapshotInFlight = false;
    bool _stagesInFlight = false;
    QSet<QString> _artifactsInFlight;
    int _readFailures = 0;
    quint64 _streamToken = 0; // 0: no stream open
    quint64 _lastStreamToken = 0;
    std::optional<qint64> _streamEpoch;
    std::optional<OrvexResearchEventStream> _eventStream;
    std::unique_ptr<ClockTimer> _reconnectTimer;
    std::unique_ptr<ClockTimer> _pollTimer;
    Millis _reconnectDelay = kFirstReconnectDelay;
    Millis _pollInterval = kFirstPollInterval;
};

} // namespace orvex
