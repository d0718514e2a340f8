#pragma once

#include "host/audio/audio_graph.h"

#include <QAudioFormat>

namespace orvex::host {

// Qt Multimedia's default input and output devices: capture through QAudioSource, playback
// through a QAudioSink that pulls from a queue and plays silence between bursts. Linux offers no
// voice processing to an application, so graphs run without echo cancellation.
class QtAudioBackend : public AudioBackend {
public:
    bool hasInputDevice() const override;
    AudioRoute currentRoute() const override;
    std::variant<std::unique_ptr<AudioGraph>, LiveAudioFailure> assemble(
        const LiveAudioConfiguration &configuration, bool useVoiceProcessing,
        AudioGraphCallbacks callbacks) override;
};

// The first channel of captured interleaved frames, as float samples.
std::vector<float> firstChannel(const QByteArray &bytes, const QAudioFormat &format);

} // namespace orvex::host
