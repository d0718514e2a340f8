#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "host/updates/updater.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvex::host {

// The host side of software updates. It stands in for the updater's windows: every prompt of the
// updater becomes an event on "orvextolvin/updates/events", and the UI program's update
// controller answers through "orvextolvin/updates". It never checks or downloads on its own.
class UpdateBridge : public QObject, private UpdateUserDriver {
    Q_OBJECT
public:
    struct Setup {
        // The settings file with the build's channel, feed and signing key.
        QString settingsFile;
        // This build's number; 0 (a development build) has no updates.
        qint64 buildNumber = 0;
        UpdaterFactory makeUpdater;
    };

    // This build over its installed settings, with the appcast updater.
    explicit UpdateBridge(engine::BinaryMessenger &messenger);
    UpdateBridge(engine::BinaryMessenger &messenger, Setup setup);
    ~UpdateBridge() override;

    // The kind of an updater error as the UI program knows it: "network", "verification",
    // "installation" or "unknown".
    static QString kind(const UpdaterError &error);

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    void startUpdaterIfAllowed();
    void check();
    void emitEvent(const QVariantMap &event);
    QVariantMap candidate(const QString &type) const;
    static void take(std::optional<ChoiceReply> &pending, UpdateChoice choice);

    void showUpdateFound(const AppcastItem &item, UpdateStage stage, ChoiceReply reply) override;
    void showUpdateNotFound() override;
    void showUpdaterError(const UpdaterError &error) override;
    void showDownloadInitiated(std::function<void()> cancel) override;
    void showDownloadExpectedContentLength(quint64 length) override;
    void showDownloadReceivedData(quint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showReadyToInstallAndRelaunch(ChoiceReply reply) override;
    void showInstallingUpdate() override;
    void dismissUpdateInstallation() override;
    QSet<QString> allowedChannels() const override;

    Setup _setup;
    engine::MethodChannel _methods;
    engine::EventChannel _events;
    engine::EventSink _sink;
    std::unique_ptr<Updater> _updater;
    QString _channel = QStringLiteral("stable");
    std::optional<ChoiceReply> _foundReply;
    std::optional<ChoiceReply> _readyReply;
    std::function<void()> _cancelDownload;
    std::optional<AppcastItem> _item;
    bool _installWhenFound = false;
    quint64 _expectedBytes = 0;
    quint64 _receivedBytes = 0;
    int _lastPercent = -1;
};

} // namespace orvex::host
