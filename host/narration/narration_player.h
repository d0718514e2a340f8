#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace orvex::host {

// Plays narration audio from a web address for the UI program on "orvextolvin/narration_audio"
// and reports its position every 0.25 s, its end and its load failures.
class NarrationPlayer : public QObject {
    Q_OBJECT
public:
    explicit NarrationPlayer(engine::BinaryMessenger &messenger);
    ~NarrationPlayer() override;

    // The address when `text` parses and its scheme, as written, is exactly "http" or "https".
    static std::optional<QUrl> narrationUrl(const QString &text);

private:
    QCoro::Task<QVariant> handle(engine::MethodCall call);
    void load(const QUrl &url);
    void unload();
    void reloadIfEnded();
    void seek(double seconds);
    void sendPosition();
    void send(const QString &method, const QVariant &arguments = {});

    engine::BinaryMessenger &_messenger;
    engine::MethodChannel _channel;
    std::unique_ptr<QAudioOutput> _output;
    std::unique_ptr<QMediaPlayer> _player;
    std::optional<QUrl> _loadedUrl;
    // A seek asked for before the media could take it.
    std::optional<qint64> _pendingSeekMs;
    QTimer _positionTimer;
    // Belongs to the bridge: survives loads and stops.
    float _rate = 1.0f;
};

} // namespace orvex::host
