#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

namespace engine {
class BinaryMessenger;
} // namespace engine

// One report of the narration player.
struct ORVEX_APP_EXPORT NarrationAudioStatus {
    std::optional<double> position;
    std::optional<double> duration;
    bool completed = false;
    std::optional<QString> error;
};

// A narration player: commands go out without waiting, reports come back as `status`.
// Destroying it stops the playback.
class ORVEX_APP_EXPORT NarrationAudio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void play(const QString &url, double position, double rate) = 0;
    virtual void pause() = 0;
    virtual void seek(double position) = 0;
    virtual void setRate(double rate) = 0;

Q_SIGNALS:
    void status(const orvex::NarrationAudioStatus &status);
};

// The host's player on "orvextolvin/narration_audio". The channel has one handler: the player
// made last receives the host's reports. Without a host, commands are ignored.
class ORVEX_APP_EXPORT ChannelNarrationAudio : public NarrationAudio {
    Q_OBJECT
public:
    static constexpr const char *kChannel = "orvextolvin/narration_audio";

    explicit ChannelNarrationAudio(engine::BinaryMessenger *host, QObject *parent = nullptr);
    ~ChannelNarrationAudio() override;

    void play(const QString &url, double position, double rate) override;
    void pause() override;
    void seek(double position) override;
    void setRate(double rate) override;

private:
    void send(const QString &method, const QVariantMap &arguments = {});
    QCoro::Task<> invoke(QString method, QVariantMap arguments);

    QPointer<engine::BinaryMessenger> _host;
};

// The status a host report carries; none for a method the player does not know.
ORVEX_APP_EXPORT std::optional<NarrationAudioStatus> narrationStatusFromHost(
    const QString &method, const QVariant &arguments);

} // namespace orvex
