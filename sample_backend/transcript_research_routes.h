#pragma once

#include "sample_backend/transcript_research_script.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QWebSocket;

namespace orvex::sample {

class SampleBackend;

// What tests ask a run's stream to do wrong.
struct TranscriptResearchFaults {
    // The next live event is not sent (a gap the client must close by reconnecting).
    bool gapOnce = false;
    // The next live event is sent twice.
    bool duplicateOnce = false;
    // A snapshot older than the client's sequence goes first on the next connection.
    bool staleSnapshot = false;
    // The connections close after the next live event.
    bool closeMidRun = false;
    // Connections with "after" above 0 get no replay, only later events.
    bool neverReplay = false;
    // The run fails when it reaches the report.
    bool failRun = false;
    // The upgrade is refused with this status (401, 403) while set.
    int refuseStatus = 0;
};

// Transcript research runs, one per account and call, following a scripted run:
// GET and POST "/api/v1/transcript-research/{symbol}/{year}/{quarter}" (the call's run; a new
// one per "request_id", the same run again for a repeated one), POST ".../runs/{run_id}/messages"
// (a follow-up, idempotent per "request_id", answered by "message.delta" events) and
// ".../runs/{run_id}/messages/{message_id}/stop". The events WebSocket at
// "/api/v1/transcript-research/runs/{run_id}/events?after=<n>" sends a snapshot when "after" is 0,
// else the events after it, then every new event and a ping every keep-alive interval, all in
// envelope version 1. Runs "run-fixed" (three events, then the end), "run-forbidden" (403),
// "run-bad-accept" (a wrong accept value) and "run-mixed" (a list, a binary message and a text
// that is not JSON) exercise the socket itself.
class SampleTranscriptResearch : public QObject {
    Q_OBJECT
public:
    static SampleTranscriptResearch &of(SampleBackend &backend);

    // 0 stops the pace: tests move runs with `advance`.
    void setStepInterval(int ms);
    void setKeepAliveInterval(int ms);
    // Runs up to `steps` steps of the run's script and of its replies being written.
    void advance(const QString &runId, int steps = 1);
    TranscriptResearchFaults &faults(const QString &runId) { return _faults[runId]; }
    // The run's event counter; -1 for an unknown run.
    qint64 sequence(const QString &runId) const;
    int openStreams(const QString &runId) const;

private:
    struct Run {
        QString owner;
        QString callKey;
        boost::json::object state;
        std::unique_ptr<TranscriptResearchScript> script;
        QList<QByteArray> events; // event n at index n - 1
        QList<QPointer<QWebSocket>> sockets;
        QHash<QString, QString> replyOfRequest; // follow-up request id -> assistant message id
        QHash<QString, QStringList> pendingDeltas; // assistant message id -> pieces to send
    };
    friend struct TranscriptResearchRouteSet;

    explicit SampleTranscriptResearch(SampleBackend &backend);

    Run *find(const QString &runId);
    void emitEvent(Run &run, const std::string &type, const boost::json::object &payload);
    void stepAll();
    void stepReplies(Run &run);
    void openSocket(std::unique_ptr<QWebSocket> socket);

    SampleBackend &_backend;
    QHash<QString, std::shared_ptr<Run>> _runs; // by run id
    QHash<QString, QString> _runOfCall; // "user/SYMBOL/year/quarter" -> run id
    QHash<QString, QString> _runOfRequest; // "user/request id" -> run id
    QHash<QString, TranscriptResearchFaults> _faults;
    int _nextRun = 1;
    int _nextMessage = 1;
    int _keepAliveMs = 15000;
    QTimer _pace;
};

void installTranscriptResearchRoutes(SampleBackend &backend);

} // namespace orvex::sample
