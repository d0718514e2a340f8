#pragma once

#include <QIODevice>

#include <vector>

namespace orvex::host {

// What an audio sink pulls: queued float samples, and silence whenever the queue is empty, so
// the sink never stops and its played time keeps counting. Remembers where in its output the
// current burst began.
class PlaybackStream : public QIODevice {
public:
    PlaybackStream();

    void enqueue(const std::vector<float> &samples);
    // Drops what is queued; the next enqueue starts a new burst.
    void clear();

    bool inBurst() const { return _inBurst; }
    // Frames handed out before the current burst's first frame.
    qint64 burstStart() const { return _burstStart; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    std::vector<float> _queue;
    std::size_t _readAt = 0;
    qint64 _written = 0;
    qint64 _burstStart = 0;
    bool _inBurst = false;
};

} // namespace orvex::host
