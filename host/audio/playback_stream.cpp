/*
 * Feeds an audio sink without end: enqueue() adds samples, readData() hands them out and fills the
 * rest with zeros. _written counts both, so burstStart() lies on the same clock as the sink's
 * played time.
 */
#include "host/audio/playback_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvex::host {

PlaybackStream::PlaybackStream()
{
    // Unbuffered, so QIODevice reads nothing ahead that _written would count before the sink takes
    // it.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PlaybackStream::enqueue(const std::vector<float> &samples)
{
    if (!_inBurst) {
        _inBurst = true;
        _burstStart = _written;
    }
    // Compact before growing, so the queue holds only what is still to be played.
    if (_readAt > 0 && _readAt >= _queue.size() / 2) {
        // Erasing only once half is consumed keeps the moves cheap on average.
        _queue.erase(_queue.begin(), _queue.begin() + std::ptrdiff_t(_readAt));
        _readAt = 0;
    }
    _queue.insert(_queue.end(), samples.begin(), samples.end());
}

void PlaybackStream::clear()
{
    _queue.clear();
    _readAt = 0;
    _inBurst = false;
}

qint64 PlaybackStream::bytesAvailable() const
{
    // Large at any time, since silence can always be supplied.
    return std::numeric_limits<int>::max();
}

qint64 PlaybackStream::readData(char *data, qint64 maxSize)
{
    const auto frames = std::size_t(maxSize / qint64(sizeof(float)));
    const std::size_t queued = std::min(frames, _queue.size() - _readAt);
    if (queued > 0)
        std::memcpy(data, _queue.data() + _readAt, queued * sizeof(float));
    std::memset(data + queued * sizeof(float), 0, (frames - queued) * sizeof(float));
    _readAt += queued;
    _written += qint64(frames);
    return qint64(frames * sizeof(float));
}

qint64 PlaybackStream::writeData(const char *, qint64)
{
    return -1;
}

} // namespace orvex::host
