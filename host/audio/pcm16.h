#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <span>
#include <vector>

// The sample work of live voice audio. All PCM here is signed 16-bit little-endian mono; a 16-bit
// value v stands for the float v / 32768.
namespace orvex::host {

// Cuts a byte stream into frames of exactly `frameBytes`; the tail waits for the next append.
struct PCMFrameChunker {
    int frameBytes = 1280;
    QByteArray buffer;

    QList<QByteArray> append(const QByteArray &bytes);

    // 20 ms of 16-bit mono at `inputRate`, rounded down to whole samples.
    static int frameBytesFor(int inputRate);
};

// Keeps 16-bit samples whole when a stream arrives split at odd bytes: an odd last byte waits
// for the next chunk.
struct PCM16Reassembler {
    std::optional<char> carry;

    QByteArray push(const QByteArray &bytes);
};

namespace PCM16 {
// Scaled RMS of the samples, at most 1.0; 0.0 for fewer than 2 bytes.
double level(QByteArrayView pcm, double gain);
} // namespace PCM16

// Loudness of scheduled playback in windows of `windowFrames`, so the level at the player's
// position can be looked up while it plays.
struct OutputLevelTimeline {
    int windowFrames = 800;
    double gain = 6.0;
    std::vector<double> levels;
    double sumSquares = 0.0;
    int counted = 0;

    void append(std::span<const float> samples);
    // Empties the levels (keeping their storage) and the incomplete window.
    void clear();
    // The level at `position` frames into the burst; 0.0 before it or past the known windows.
    double levelAt(qint64 position) const;

    // 1/30 s at `outputRate`, at least one frame.
    static int windowFramesFor(int outputRate);
};

// Float samples for the player from 16-bit bytes; none for fewer than 2 bytes.
std::optional<std::vector<float>> makePlaybackBuffer(QByteArrayView pcm);

} // namespace orvex::host
