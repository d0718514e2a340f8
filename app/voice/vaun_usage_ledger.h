#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/voice/live_events.h"
#include "app/voice/vaun_api.h"
#include "app/voice/vaun_usage_store.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class Clock;
class VaunObservation;

// Makes every voice session's usage and observation reach the backend exactly once: counts are
// written to disk after every change, sent when the session ends and resent after a failure,
// an account change or a crash.
class ORVEX_APP_EXPORT VaunUsageLedger : public QObject {
    Q_OBJECT
public:
    using UsageSender = std::function<QCoro::Task<>(VaunUsageReport)>;
    using ObservationSender = std::function<QCoro::Task<>(VaunObservationReport)>;
    using CurrentOwner = std::function<std::optional<QString>()>;
    static constexpr Millis kExitGrace {2000};
    static constexpr qint64 kStaleAfterSeconds = 600;

    VaunUsageLedger(std::unique_ptr<VaunUsageStore> store, UsageSender sendUsage,
        ObservationSender sendObservation, CurrentOwner currentOwner, Clock &clock,
        QObject *parent = nullptr);
    ~VaunUsageLedger() override;

    void begin(
        QString sessionRef, int maxDurationSeconds, std::shared_ptr<VaunObservation> observation);
    void addGeneration(const LiveUsage &usage);
    void observationChanged();
    QCoro::Task<bool> flush();
    QCoro::Task<int> recoverPending();
    QCoro::Task<> drain();
    // Flushes and gives deliveries up to two seconds; then the application may quit.
    QCoro::Task<> onExitRequested();

    // The duration rule of a usage report: whole seconds, halves away from zero, never below 0.
    static qint64 durationSeconds(qint64 fromMs, qint64 toMs);

private:
    struct Running {
        QString sessionRef;
        qint64 mintedAtMs = 0;
        std::optional<QString> ownerId;
        int maxDurationSeconds = 0;
        std::shared_ptr<VaunObservation> observation;
        qint64 input = 0;
        qint64 textInput = 0;
        qint64 output = 0;
        qint64 reasoning = 0;
        std::optional<qint64> updatedAtMs;
    };

    boost::json::object recordOf(const Running &entry) const;
    VaunUsageReport reportOf(const Running &entry, qint64 endMs) const;
    void save();
    QCoro::Task<> saveAfter(
        SharedResult<> previous, QString ref, boost::json::object record, SharedResult<> done);
    QCoro::Task<bool> finish(std::shared_ptr<Running> entry);
    QCoro::Task<bool> deliverOnce(QString ref, std::optional<VaunUsageReport> usage,
        std::optional<VaunObservationReport> observation, boost::json::object record);
    QCoro::Task<bool> deliver(QString ref, std::optional<VaunUsageReport> usage,
        std::optional<VaunObservationReport> observation, boost::json::object record);
    QCoro::Task<bool> sendUsage(VaunUsageReport report);
    QCoro::Task<bool> sendObservation(VaunObservationReport report);
    QCoro::Task<int> recover();
    QCoro::Task<bool> recoverOne(QString ref, boost::json::object record);
    QCoro::Task<> quietlyWrite(QString ref, boost::json::object record);
    QCoro::Task<> quietlyRemove(QString ref);
    template<typename T>
    QCoro::Task<T> tracked(QCoro::Task<T> task);
    qint64 nowMs() const;

    std::unique_ptr<VaunUsageStore> _store;
    UsageSender _sendUsage;
    ObservationSender _sendObservation;
    CurrentOwner _currentOwner;
    Clock &_clock;
    std::shared_ptr<Running> _running;
    SharedResult<> _saveTail;
    int _inFlight = 0;
    std::shared_ptr<SharedResult<>> _idle;
    QSet<QString> _delivering;
    QSet<QString> _finishing;
};

} // namespace orvex
