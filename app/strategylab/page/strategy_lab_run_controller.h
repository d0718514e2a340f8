#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_api.h"
#include "app/strategylab/strategy_lab_poller.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// Saves a CSV text under a proposed name: the chosen path, or none when the user cancels.
using StrategyLabSaveCsv
    = std::function<QCoro::Task<std::optional<QString>>(QString fileName, QString csv)>;

// One confirmed run followed from the queue to its result: read while the page is on screen,
// read again every three seconds while the run moves, cancelled or its trades saved on request.
class ORVEX_APP_EXPORT StrategyLabRunController : public QObject {
    Q_OBJECT
public:
    enum class LoadFailure { notFound, gated, other };

    StrategyLabRunController(OrvexApi &api, QString runId, StrategyLabSaveCsv saveCsv, bool active,
        QObject *parent = nullptr);
    ~StrategyLabRunController() override;

    const QString &runId() const { return _runId; }
    const std::optional<StrategyLabRunDetail> &detail() const { return _detail; }
    // Raised each time a different detail is stored; an equal answer leaves it.
    int detailRevision() const { return _detailRevision; }
    const std::optional<LoadFailure> &loadFailure() const { return _loadFailure; }
    const QString &loadError() const { return _loadError; }
    const std::optional<QString> &statusMessage() const { return _statusMessage; }
    bool active() const { return _active; }
    bool hasRead() const { return _hasRead; }
    bool stopped() const { return _stopped; }
    bool cancelling() const { return _cancelling; }
    bool downloading() const { return _downloading; }
    const std::optional<QString> &savedMessage() const { return _savedMessage; }
    const std::optional<QString> &downloadError() const { return _downloadError; }
    const StrategyLabPoller &poller() const { return *_poller; }
    bool pollingDue() const;

    void setActive(bool active);
    void read();
    void cancel();
    void downloadTrades();
    // Stores a read answer; false when it equals the one shown and nothing changed.
    bool applyDetail(StrategyLabRunDetail detail);

Q_SIGNALS:
    void changed();

private:
    void arm();
    QCoro::Task<> readDetail();
    QCoro::Task<> cancelRun();
    QCoro::Task<> saveTrades();

    OrvexApi &_api;
    QString _runId;
    StrategyLabSaveCsv _saveCsv;
    bool _active;
    std::optional<StrategyLabRunDetail> _detail;
    int _detailRevision = 0;
    std::optional<LoadFailure> _loadFailure;
    QString _loadError;
    std::optional<QString> _statusMessage;
    bool _hasRead = false;
    bool _stopped = false;
    bool _cancelling = false;
    bool _downloading = false;
    std::optional<QString> _savedMessage;
    std::optional<QString> _downloadError;
    std::shared_ptr<StrategyLabPoller> _poller;
};

} // namespace orvex
