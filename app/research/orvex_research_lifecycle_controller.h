#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_lifecycle_rules.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// Cancels, recovers and exports the selected run, one action at a time, and keeps the outcome
// of the last one for the action bar. `reset` makes every running action's result stale; after
// `dispose` nothing changes any more. No action throws: every failure becomes an outcome.
class ORVEX_APP_EXPORT OrvexResearchLifecycleController : public QObject {
    Q_OBJECT
public:
    using RefreshRun = std::function<QCoro::Task<>()>;
    using CanWrite = std::function<bool()>;
    using SaveMarkdown = std::function<QCoro::Task<std::optional<QString>>(
        QString suggestedName, QString markdown, CanWrite canWrite)>;
    using NewIdempotencyKey = std::function<QString()>;

    // Saves through the system save panel and makes random recover keys unless replaced.
    OrvexResearchLifecycleController(
        OrvexResearchApi &api, RefreshRun refreshRun, QObject *parent = nullptr);

    void setSaveMarkdown(SaveMarkdown saveMarkdown) { _saveMarkdown = std::move(saveMarkdown); }
    void setNewIdempotencyKey(NewIdempotencyKey make) { _newIdempotencyKey = std::move(make); }

    QCoro::Task<OrvexResearchActionOutcome> cancel(OrvexResearchRunView run);
    QCoro::Task<OrvexResearchActionOutcome> recover(OrvexResearchRunView run);
    QCoro::Task<OrvexResearchActionOutcome> exportMarkdown(OrvexResearchRunView run);

    // Forgets the action in progress, the last outcome and the remembered recover request.
    void reset();
    void dispose();

    bool isDisposed() const { return _disposed; }
    std::optional<OrvexResearchActionKind> busyAction() const { return _busyAction; }
    const std::optional<OrvexResearchActionOutcome> &outcome() const { return _outcome; }
    // The recover request kept while its result is unknown, so a retry repeats it exactly.
    const std::optional<QString> &pendingRecoverRunId() const { return _pendingRecoverRunId; }
    std::optional<qint64> pendingRecoverGeneration() const { return _pendingRecoverGeneration; }
    const std::optional<QString> &pendingRecoverKey() const { return _pendingRecoverKey; }

signals:
    void changed();

private:
    std::optional<OrvexResearchActionOutcome> busyRefusal(OrvexResearchActionKind kind) const;
    int start(OrvexResearchActionKind kind);
    bool isCurrent(int token) const { return !_disposed && token == _operationToken; }
    OrvexResearchActionOutcome set(OrvexResearchActionOutcome outcome);
    void clearPendingRecover();
    void notify();
    // Settles the action started under `token` unless it went stale, then refreshes the run when
    // asked (a failed refresh changes nothing).
    static QCoro::Task<OrvexResearchActionOutcome> finish(
        QPointer<OrvexResearchLifecycleController> self, int token,
        OrvexResearchActionOutcome outcome, bool refresh);
    QCoro::Task<std::optional<QString>> save(
        int token, OrvexResearchMarkdownExport exported, const OrvexResearchRunView &run);

    OrvexResearchApi *_api;
    RefreshRun _refreshRun;
    SaveMarkdown _saveMarkdown;
    NewIdempotencyKey _newIdempotencyKey;
    int _operationToken = 0;
    bool _disposed = false;
    std::optional<OrvexResearchActionKind> _busyAction;
    std::optional<OrvexResearchActionOutcome> _outcome;
    std::optional<QString> _pendingRecoverRunId;
    std::optional<qint64> _pendingRecoverGeneration;
    std::optional<QString> _pendingRecoverKey;
};

} // namespace orvex
