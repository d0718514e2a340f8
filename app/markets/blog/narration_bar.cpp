/*
 * Keeps the playing state, position, rate and error of one audio file and draws the controls from
 * them. A command changes that state first, redraws through refresh and only then goes to the
 * player, so the bar never waits for the host to answer. Reports arrive in onStatus, which
 * corrects the same state and redraws it. A reported position is taken over only while the audio
 * plays and the scrubber is not held, so a late report cannot undo a pause or a drag.
 */
#include "app/markets/blog/narration_bar.h"

#include "app/markets/blog/orvex_blog_controller.h"
#include "app/markets/blog/orvex_blog_glyphs.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace orvex {

using namespace blog_glyphs;

namespace {

constexpr double kSkipSeconds = 10;
// The scrubber counts hundredths of a second.
constexpr int kScrubberSteps = 100;

QString rateLabel(double rate)
{
    // 1.0x, 1.25x, 1.5x, 2.0x.
    QString text = QString::number(rate, 'g', 3);
    // The 'g' format drops trailing zeros, so 2.0 arrives here as "2" and gets its ".0" back,
    // while 1.25 passes unchanged.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text + u'x';
}

} // namespace

NarrationBar::NarrationBar(const QString &audioFilename, qint64 durationSeconds,
    const QString &origin, const NarrationAudioFactory &createAudio, QWidget *parent)
    : QWidget(parent),
      _audioFilename(audioFilename),
      _durationSeconds(durationSeconds),
      _origin(origin),
      _audio(createAudio())
{
    setObjectName(QStringLiteral("orvexblog-audio-bar"));
    // As parent, the bar destroys the player with itself. The factory has to return a player,
    // because it is used from here on.
    _audio->setParent(this);
    connect(_audio, &NarrationAudio::status, this, &NarrationBar::onStatus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new IconGlyph(kNarrationGlyph, 16, &accent));
    top->addWidget(new StyledText(QStringLiteral("Audio Narration"), {13, 700}, &ink));
    auto *path
        = new StyledText(QStringLiteral("/orvexblog/audio/") + audioFilename, {11, 400}, &muted);
    path->setObjectName(QStringLiteral("orvexblog-audio-path"));
    top->addWidget(path, 1);
    _speed = new KitButton(KitButton::Kind::text, rateLabel(_rate));
    _speed->setObjectName(QStringLiteral("orvexblog-audio-speed"));
    _speed->setForeground(&accent);
    connect(_speed, &QAbstractButton::clicked, this, &NarrationBar::cycleSpeed);
    top->addWidget(_speed);
    column->addLayout(top);
    column->addSpacing(10);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(0);
    auto *back = new KitIconButton(kRewindGlyph, &ink);
    back->setObjectName(QStringLiteral("orvexblog-audio-rewind"));
    back->setToolTip(QStringLiteral("Rewind 10s"));
    back->setMinimumSize(32, 32);
    connect(back, &QAbstractButton::clicked, this, &NarrationBar::rewind);
    controls->addWidget(back);
    _playPause = new KitButton(KitButton::Kind::text, QString());
    _playPause->setObjectName(QStringLiteral("orvexblog-audio-play-pause"));
    _playPause->setForeground(&accent);
    _playPause->setFixedButtonHeight(40);
    _playPause->setMinimumWidth(40);
    connect(_playPause, &QAbstractButton::clicked, this, &NarrationBar::togglePlayPause);
    controls->addWidget(_playPause);
    auto *forward = new KitIconButton(kForwardGlyph, &ink);
    forward->setObjectName(QStringLiteral("orvexblog-audio-forward"));
    forward->setToolTip(QStringLiteral("Forward 10s"));
    forward->setMinimumSize(32, 32);
    connect(forward, &QAbstractButton::clicked, this, &NarrationBar::fastForward);
    controls->addWidget(forward);
    controls->addSpacing(8);
    _elapsed = new StyledText({}, {12, 600}, &ink);
    _elapsed->setObjectName(QStringLiteral("orvexblog-audio-elapsed"));
    controls->addWidget(_elapsed);
    controls->addSpacing(8);
    _scrubber = new QSlider(Qt::Horizontal);
    _scrubber->setObjectName(QStringLiteral("orvexblog-audio-scrubber"));
    // Slider values are hundredths of a second, so 1234 reaches dragTo as 12.34; the cast to
    // double keeps the fraction.
    connect(_scrubber, &QSlider::sliderPressed, this, &NarrationBar::startDrag);
    connect(_scrubber, &QSlider::sliderMoved, this,
        [this](int value) { dragTo(double(value) / kScrubberSteps); });
    connect(_scrubber, &QSlider::sliderReleased, this,
        [this] { endDrag(double(_scrubber->value()) / kScrubberSteps); });
    controls->addWidget(_scrubber, 1);
    controls->addSpacing(8);
    _total = new StyledText({}, {12, 500}, &muted);
    _total->setObjectName(QStringLiteral("orvexblog-audio-total"));
    controls->addWidget(_total);
    column->addLayout(controls);
    _errorText = new StyledText({}, {12, 400}, &negative);
    _errorText->setObjectName(QStringLiteral("orvexblog-audio-error"));
    column->addSpacing(6);
    column->addWidget(_errorText);
    // Has to come last, since it writes to the buttons, labels and scrubber created above.
    refresh();
}

int NarrationBar::totalSeconds() const
{
    // Rounded to the nearest second: a reported 59.6 gives 60.
    if (_duration && *_duration > 0)
        return int(std::lround(*_duration));
    return _durationSeconds > 0 ? int(_durationSeconds) : kDefaultSeconds;
}

QString NarrationBar::audioUrl() const
{
    // An empty file name has no address and gives an empty string; a name that is already a whole
    // web address comes back as it is.
    return blogFileUrl(_origin, QStringLiteral("audio"), _audioFilename).value_or(QString());
}

QString NarrationBar::formatClock(double seconds, int total)
{
    // The fraction is cut off, not rounded: 75.9 of 180 gives 75, shown as "1:15". Minutes are not
    // split into hours.
    const int whole = int(std::clamp(seconds, 0.0, double(total)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void NarrationBar::togglePlayPause()
{
    if (_playing) {
        _playing = false;
        refresh();
        _audio->pause();
        return;
    }
    _playing = true;
    _error.reset();
    refresh();
    // Play carries the address, position and rate together, so a seek or speed change made while
    // paused still counts when playback starts.
    _audio->play(audioUrl(), _position, _rate);
}

void NarrationBar::seekTo(double seconds)
{
    // Skips rely on this clamp: a rewind at 4 seconds asks for -6 and lands on 0. Clearing the
    // drag flag here is also what ends a drag, as endDrag only calls this method.
    const double clamped = std::clamp(seconds, 0.0, double(totalSeconds()));
    _dragging = false;
    _position = clamped;
    refresh();
    _audio->seek(clamped);
}

void NarrationBar::rewind()
{
    seekTo(_position - kSkipSeconds);
}

void NarrationBar::fastForward()
{
    seekTo(_position + kSkipSeconds);
}

void NarrationBar::cycleSpeed()
{
    // Comparing with == is exact here, since 1.0, 1.25, 1.5 and 2.0 have exact binary forms. After
    // 2.0 the cycle returns to 1.0.
    _rate = _rate == 1.0 ? 1.25 : _rate == 1.25 ? 1.5 : _rate == 1.5 ? 2.0 : 1.0;
    refresh();
    _audio->setRate(_rate);
}

void NarrationBar::startDrag()
{
    _dragging = true;
}

void NarrationBar::dragTo(double seconds)
{
    // Moves only the shown time; the player hears of the new position once, at release.
    _position = seconds;
    refresh();
}

void NarrationBar::endDrag(double seconds)
{
    seekTo(seconds);
}

void NarrationBar::onStatus(const NarrationAudioStatus &status)
{
    // An error outranks the other fields of the report. The position stays, so the next play
    // resumes from there and clears the message.
    if (status.error) {
        _playing = false;
        _error = status.error;
        refresh();
        return;
    }
    if (status.completed) {
        _playing = false;
        // Back to the start, so that the next play repeats the narration instead of starting at
        // its end.
        _position = 0;
        refresh();
        return;
    }
    // A missing, infinite, NaN or non-positive duration keeps the last good one, so the total does
    // not jump back.
    const bool usableDuration
        = status.duration && std::isfinite(*status.duration) && *status.duration > 0;
    const std::optional<double> duration = usableDuration ? status.duration : _duration;
    const double position
        = status.position && std::isfinite(*status.position) ? *status.position : _position;
    if (duration == _duration && position == _position)
        return;
    // The duration is taken even when paused or dragging; only the position depends on those two.
    _duration = duration;
    if (_playing && !_dragging)
        _position = position;
    refresh();
}

void NarrationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), paper(), line(), 4);
}

void NarrationBar::refresh()
{
    const int total = totalSeconds();
    _speed->setText(rateLabel(_rate));
    _playPause->setGlyph(_playing ? kPauseGlyph : kPlayGlyph, 28);
    _playPause->setToolTip(
        _playing ? QStringLiteral("Pause narration") : QStringLiteral("Play narration"));
    _elapsed->setText(formatClock(_position, total));
    _total->setText(formatClock(total, total));
    {
        // While the handle is held, a changed range can shift the value and make the slider emit
        // sliderMoved, which would come back into refresh through dragTo.
        const QSignalBlocker quiet(_scrubber);
        // The range goes first because setValue clamps to it: with 180 seconds it is 0 to 18000,
        // and 12.34 seconds becomes about 1234.
        _scrubber->setRange(0, total * kScrubberSteps);
        if (!_scrubber->isSliderDown())
            _scrubber->setValue(int(std::clamp(_position, 0.0, double(total)) * kScrubberSteps));
    }
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
}

} // namespace orvex

#include "moc_narration_bar.cpp"
