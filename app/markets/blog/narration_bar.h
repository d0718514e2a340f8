#pragma once

#include "app/app_export.h"
#include "app/markets/blog/narration_audio.h"

#include <QWidget>

#include <functional>
#include <optional>

class QSlider;

namespace orvex {

class KitButton;
class KitIconButton;
class StyledText;

// Makes the player a bar drives; the bar owns it.
using NarrationAudioFactory = std::function<NarrationAudio *()>;

// The narration of a blog article: play and pause, 10-second skips, a scrubber with elapsed and
// total time, and the speed. The audio plays in the host; leaving the bar stops it.
class ORVEX_APP_EXPORT NarrationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 180;

    NarrationBar(const QString &audioFilename, qint64 durationSeconds, const QString &origin,
        const NarrationAudioFactory &createAudio, QWidget *parent = nullptr);

    const QString &audioFilename() const { return _audioFilename; }
    bool playing() const { return _playing; }
    double position() const { return _position; }
    double rate() const { return _rate; }
    const std::optional<QString> &error() const { return _error; }
    // The host's duration in whole seconds when it knows one, else the article's, else 180.
    int totalSeconds() const;
    QString audioUrl() const;
    // "m:ss" of `seconds` held within 0 … `total`.
    static QString formatClock(double seconds, int total);

    void togglePlayPause();
    void rewind();
    void fastForward();
    void cycleSpeed();
    void seekTo(double seconds);
    // The scrubber: reports do not move it while it is held.
    void startDrag();
    void dragTo(double seconds);
    void endDrag(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onStatus(const NarrationAudioStatus &status);
    void refresh();

    QString _audioFilename;
    qint64 _durationSeconds;
    QString _origin;
    NarrationAudio *_audio;
    bool _playing = false;
    double _position = 0;
    double _rate = 1.0;
    std::optional<double> _duration;
    std::optional<QString> _error;
    bool _dragging = false;

    KitButton *_speed;
    KitButton *_playPause;
    StyledText *_elapsed;
    QSlider *_scrubber;
    StyledText *_total;
    StyledText *_errorText;
};

} // namespace orvex
