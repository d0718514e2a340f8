/*
 * Replaces the audio device in voice tests: public fields decide what the coroutines answer, and
 * each of them finishes without suspending, so a test controls the order of events entirely
 * through fire().
 */
#pragma once

#include "app/voice/vaun_audio.h"

#include <QStringList>

namespace orvex::test {

// The host's live audio as a test drives it: calls are recorded, events fired by hand.
class FakeAudio : public LiveAudio {
public:
    QStringList calls;
    MicPermission permission = MicPermission::granted;
    bool aec = true;
    // When set, start() throws a LiveAudioException built from it, after the call has been
    // recorded; otherwise start() answers with `aec`.
    std::optional<QString> startFailure;
    Listener listener;

    // Permission queries leave no entry in `calls`, so comparisons of the whole list need not
    // allow for them.
    QCoro::Task<MicPermission> permissionStatus() override { co_return permission; }
    QCoro::Task<MicPermission> requestPermission() override { co_return permission; }
    QCoro::Task<bool> start() override
    {
        calls << QStringLiteral("start");
        if (startFailure)
            throw LiveAudioException(*startFailure, QString());
        co_return aec;
    }
    QCoro::Task<> setCapture(bool enabled) override
    {
        calls << (enabled ? QStringLiteral("capture on") : QStringLiteral("capture off"));
        co_return;
    }
    QCoro::Task<> play(QByteArray) override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<> interrupt() override
    {
        calls << QStringLiteral("interrupt");
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        co_return;
    }
    void listen(Listener next) override { listener = std::move(next); }
    void fire(const LiveAudioEvent &event)
    {
        // Events fired before listen() are dropped.
        if (listener)
            listener(event);
    }
    int count(const QString &call) const { return int(calls.count(call)); }
};

} // namespace orvex::test
