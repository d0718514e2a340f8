#pragma once

#include "app/app_export.h"
#include "app/core/event_stream.h"
#include "app/core/orvex_api.h"
#include "app/stock/transcripts/research/research_run.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

namespace orvex {

// The research run of one earnings call: reads the saved run, starts one, follows its events
// over the live stream with sequence checks and reconnection, and sends and stops follow-ups.
class ORVEX_APP_EXPORT TranscriptResearchController : public QObject {
    Q_OBJECT
public:
    TranscriptResearchController(
        OrvexApi &api, QString symbol, int year, int quarter, QObject *parent = nullptr);
    ~TranscriptResearchController() override;

    const std::optional<json::Object> &run() const { return _run; }
    bool allowed() const;
    bool loading() const { return _loading; }
    bool starting() const { return _starting; }
    bool sending() const { return _sending; }
    const QString &error() const { return _error; }
    const QString &messageError() const { return _messageError; }
    const QString &connectionStatus() const { return _connectionStatus; }
    const QString &question() const { return _question; }
    qint64 lastSequence() const { return _lastSequence; }
    int reconnectAttempts() const { return _reconnectAttempts; }
    int taskRevision() const { return _taskRevision; }
    int revealCount() const { return _revealCount; }
    const QSet<QString> &justCompleted() const { return _justCompleted; }
    const std::optional<QString> &pendingStartId() const { return _pendingStartId; }
    const std::optional<QString> &pendingMessageId() const { return _pendingMessageId; }
    const QString &symbol() const { return _symbol; }
    int year() const { return _year; }
    int quarter() const { return _quarter; }
    OrvexApi &api() const { return *_api; }

    void load();
    void start();
    void connectStream();
    // The given text, or the question field's, trimmed.
    void send(const std::optional<QString> &text = std::nullopt);
    void stop();
    void setQuestion(const QString &text);
    // Summary, a blank line and the body of the report.
    QString reportText() const;

    // Applies one envelope of the live stream (the stream's listener calls it).
    void applyEnvelope(const json::Object &envelope);

signals:
    void changed();
    // Around every applied event, so that the discussion can keep to its latest message.
    void aboutToApply();
    void applied();
    // A follow-up went out: the discussion jumps to its end.
    void sent();

private:
    QCoro::Task<> loadTask();
    QCoro::Task<> startTask(QString requestId);
    QCoro::Task<> sendTask(QString runId, QString text, QString requestId);
    QCoro::Task<> stopTask(QString runId, QString messageId);
    void disconnected(int generation);
    void dropStream();
    void accountChanged();
    void replaceRun(const json::Object &given);
    void applyEvent(const QString &type, const json::Object &payload);

    QPointer<OrvexApi> _api;
    QString _symbol;
    int _year;
    int _quarter;
    std::optional<json::Object> _run;
    bool _loading = true;
    bool _starting = false;
    bool _sending = false;
    QString _error;
    QString _messageError;
    std::optional<QString> _pendingStartId;
    std::optional<QString> _pendingMessageId;
    std::optional<QString> _pendingMessageText;
    QString _connectionStatus;
    QString _question;
    qint64 _lastSequence = 0;
    int _reconnectAttempts = 0;
    int _generation = 0;
    int _taskRevision = 0;
    int _revealCount = 0;
    QSet<QString> _justCompleted;
    // Whether an event was applied since the last gap; a second gap without one waits like a
    // failed connection, so a server that cannot replay never makes a tight loop.
    bool _appliedSinceGap = true;
    std::optional<EventStream<json::Object>> _subscription;
    std::unique_ptr<ClockTimer> _reconnectTimer;
};

} // namespace orvex
