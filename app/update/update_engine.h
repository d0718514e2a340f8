#pragma once

#include "app/app_export.h"
#include "app/update/update_types.h"

#include <QObject>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace orvex {

namespace engine {
class BinaryMessenger;
class EventChannel;
class EventSubscription;
class MethodChannel;
} // namespace engine

struct UpdateFound {
    UpdateCandidate candidate;
    bool operator==(const UpdateFound &) const = default;
};
struct UpdateNotFound {
    bool operator==(const UpdateNotFound &) const = default;
};
struct UpdateDownloadProgress {
    // 0.0 … 1.0; none while the size is not known.
    std::optional<double> fraction;
    bool operator==(const UpdateDownloadProgress &) const = default;
};
struct UpdateReady {
    UpdateCandidate candidate;
    bool operator==(const UpdateReady &) const = default;
};
struct UpdateInstallStarted {
    bool operator==(const UpdateInstallStarted &) const = default;
};
struct UpdateFailed {
    UpdateErrorKind kind = UpdateErrorKind::unknown;
    std::optional<qint64> build;
    bool operator==(const UpdateFailed &) const = default;
};

using UpdateEngineEvent = std::variant<UpdateFound, UpdateNotFound, UpdateDownloadProgress,
    UpdateReady, UpdateInstallStarted, UpdateFailed>;

// One event map of the host as an engine event; nothing for a malformed or unknown event. A
// "kind" or "channel" that is present but not text is the host's mistake: the event is dropped
// and a warning logged.
ORVEX_APP_EXPORT std::optional<UpdateEngineEvent> decodeUpdateEvent(const QVariant &raw);

// Whatever installs updates, as the update controller drives it. Commands complete when the
// host has answered and throw its error.
class ORVEX_APP_EXPORT UpdateEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<> configure(UpdateChannel channel) = 0;
    virtual QCoro::Task<> check() = 0;
    virtual QCoro::Task<> download() = 0;
    virtual QCoro::Task<> decline(bool skip) = 0;
    virtual QCoro::Task<> installOnQuit() = 0;
    virtual QCoro::Task<> installAndRelaunch() = 0;
    virtual QCoro::Task<> discard() = 0;

Q_SIGNALS:
    // The host's events in the order it sent them; listening starts with the first command.
    void eventArrived(const orvex::UpdateEngineEvent &event);
};

// The engine over the host's "orvextolvin/updates" and "orvextolvin/updates/events" channels.
class ORVEX_APP_EXPORT MacUpdateEngine : public UpdateEngine {
    Q_OBJECT
public:
    static const QString kMethodChannel;
    static const QString kEventChannel;

    explicit MacUpdateEngine(engine::BinaryMessenger &messenger, QObject *parent = nullptr);
    ~MacUpdateEngine() override;

    QCoro::Task<> configure(UpdateChannel channel) override;
    QCoro::Task<> check() override;
    QCoro::Task<> download() override;
    QCoro::Task<> decline(bool skip) override;
    QCoro::Task<> installOnQuit() override;
    QCoro::Task<> installAndRelaunch() override;
    QCoro::Task<> discard() override;

private:
    QCoro::Task<> send(QString method, QVariant arguments = {});
    void listen();

    engine::BinaryMessenger &_messenger;
    std::unique_ptr<engine::MethodChannel> _methods;
    std::unique_ptr<engine::EventChannel> _eventChannel;
    engine::EventSubscription *_events = nullptr;
};

} // namespace orvex

Q_DECLARE_METATYPE(orvex::UpdateEngineEvent)
