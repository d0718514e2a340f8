#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <boost/json.hpp>

#include "sample_backend/research_run_json.h"

#include <optional>

namespace orvex::sample {

class SampleBackend;
struct HttpResponse;

// What a test asks of one run's routes. Counted faults are used up as they act.
struct SampleResearchFaults {
    // The next event stream closes after sending this many events.
    int cutAfterEvents = -1;
    // The next event stream leaves out the first event it would send.
    bool skipSequence = false;
    // The next event stream sends this control ("snapshot_required", "auth_required",
    // "stream_unavailable") instead of events and closes.
    QString control;
    // The next this many event streams are refused with 429.
    int tooManyRequests = 0;
    // The next event stream sends its headers and then nothing at all.
    bool stall = false;
    // Each artifact of the run fails this many times (500) before it is served.
    int artifactFailures = 0;
    // Every artifact of the run is refused (403).
    bool artifactsForbidden = false;
    // The next run read answers with another run's snapshot.
    bool foreignSnapshot = false;
};

// How a scripted run's research goes. A hold runs the short graph; the others run the whole
// graph, with debate and risk rounds, and end in a published buy, a published abstention, or a
// candidate report that failed to publish.
enum class SampleResearchScript { hold, publishedBuy, abstained, publishFailed };

// "buy" or "hold", what the script's research recommends; empty when it abstains.
const char *sampleResearchRecommendation(SampleResearchScript script);

// One research run of the sample service, advanced step by step through a fixed script: the
// run is created, each stage of its graph starts and commits its artifact, and the run
// finishes. Events are kept by sequence (1 first); stages and artifacts follow them.
struct SampleResearchRun {
    QString id;
    QString userId;
    QString symbol;
    QString status; // "queued" ... "expired"
    QString terminalCategory;
    SampleResearchScript script = SampleResearchScript::hold;
    qint64 generation = 1;
    QList<boost::json::object> events; // the stream's data objects, sequence = index + 1
    QList<boost::json::object> stages;
    QHash<QString, boost::json::object> artifacts; // id -> artifact
    QStringList artifactOrder;
    // What the run was asked for (preset, horizon and the rest) and how its evidence was taken.
    boost::json::object config;
    QString inputMode = QStringLiteral("refresh");
    std::optional<QString> parentRunId;
    std::optional<QDateTime> evidenceCutoff; // the creation time unless it reused saved inputs
    QDateTime createdAt;
    // The creation time as the service wrote it, when not in UTC.
    std::optional<QString> createdAtText;
    QDateTime updatedAt;
    std::optional<QDateTime> completedAt;
    int nextStep = 0; // index into the script
    bool cancelRequested = false;

    qint64 revision() const { return events.size(); }
    bool terminal() const;
    std::span<const SampleResearchStagePlan> plans() const
    {
        return script == SampleResearchScript::hold ? sampleResearchStagePlans()
                                                    : sampleResearchPublishedStagePlans();
    }
};

// The research service's runs for every account: a set per sample account with one run of each
// status, and the runs tests start. Runs that are neither finished nor stopped advance every
// step interval (never while it is 0).
class SampleResearchRuns : public QObject {
    Q_OBJECT
public:
    static SampleResearchRuns &of(SampleBackend &backend);

    // 0 stops the pace: tests advance runs with `advance`. 0 unless set.
    void setStepInterval(int ms);
    // Time between keep-alive comments on an open event stream; 15 s unless shortened.
    void setKeepAliveInterval(int ms) { _keepAliveMs = ms; }
    int keepAliveInterval() const { return _keepAliveMs; }

    // A new queued run of `symbol` for `userId`, with only its "run.created" event.
    QString startRun(const QString &userId, const QString &symbol);
    // Applies up to `steps` steps of the run's script; false when it had already finished.
    bool advance(const QString &runId, int steps = 1);
    // Fails the run at its current stage (a provider outage).
    void failRun(const QString &runId);
    // Raises the run's generation (as a recovery made elsewhere) with its event.
    void bumpGeneration(const QString &runId);

    // The run when it belongs to `userId`.
    SampleResearchRun *find(const QString &runId, const QString &userId);
    SampleResearchRun *find(const QString &runId);
    // The runs of `userId`, newest first.
    QList<const SampleResearchRun *> runsOf(const QString &userId);
    // The runs made for `userId` on first sight: one of each status, the finished one a
    // published buy through the whole graph.
    void ensureSampleRuns(const QString &userId);
    // A longer saved history behind those runs: the ordinary account gets 45 runs in all over
    // eight companies and every status, among them one started at 23:30 west of Greenwich, a
    // clone on saved inputs with its parent and one without, an abstention, a report that failed
    // to publish and one whose id is not a canonical UUID; the administrator gets a few more.
    // Done once.
    void seedSavedHistory();

    SampleResearchFaults &faults(const QString &runId) { return _faults[runId]; }
    int artifactRequests(const QString &artifactId) const
    {
        return _artifactRequests.value(artifactId);
    }
    void countArtifactRequest(const QString &artifactId) { ++_artifactRequests[artifactId]; }

    // Cancel: the answer, or 409 when the run already finished or is cancelling.
    HttpResponse cancel(SampleResearchRun &run);
    // Recover with an Idempotency-Key: a repeated key replays its first answer; 409 when the
    // run is not failed or the expected generation is not the run's.
    HttpResponse recover(SampleResearchRun &run, const QString &key, qint64 expectedGeneration);
    // The backend's clock.
    QDateTime now() const;

    // How many recover requests carried `key`.
    int idempotencyKeyRequests(const QString &key) const { return _keyRequests.value(key); }

signals:
    // A run gained events; open streams send them.
    void runChanged(const QString &runId);

private:
    explicit SampleResearchRuns(QObject *parent);
    SampleResearchRun &create(const QString &userId, const QString &symbol, const QDateTime &at,
        SampleResearchScript script = SampleResearchScript::hold);
    // A run created at `at` and taken through its script to `status` ("queued" ... "expired").
    SampleResearchRun &createWithStatus(const QString &userId, const QString &symbol,
        const QDateTime &at, const QString &status,
        SampleResearchScript script = SampleResearchScript::hold);
    // research_saved_history.cpp
    QStringList seedHistoryOf(const QString &userId, int count);
    void append(SampleResearchRun &run, const QString &type, const QString &nodeKey = {},
        const QString &artifactId = {}, boost::json::object payload = {});
    void finish(SampleResearchRun &run, const QString &status, const QString &category = {});
    void advanceLiveRuns();

    SampleBackend &_backend;
    QHash<QString, SampleResearchRun> _runs;
    QHash<QString, QStringList> _byUser; // oldest first
    QHash<QString, SampleResearchFaults> _faults;
    QHash<QString, int> _artifactRequests;
    struct KeyedAnswer {
        QString runId;
        int status;
        QByteArray body;
    };
    QHash<QString, KeyedAnswer> _keyedAnswers;
    QHash<QString, int> _keyRequests;
    QTimer _pace;
    int _keepAliveMs = 15000;
    int _created = 0;
    bool _historySeeded = false;
};

// A lowercase canonical UUID made from `seed`, the same for the same seed.
QString sampleResearchUuid(const QString &seed);

} // namespace orvex::sample
