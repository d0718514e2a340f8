/*
 * Bundles narration and live audio behind one RuntimeBridges object, made by an exported function
 * with a C name that can be looked up in a library.
 */
#include "host/audio/live_audio_channel.h"
#include "host/narration/narration_player.h"
#include "host/runtime_bridges.h"

namespace orvex::host {

namespace {

// The bridges over Qt Multimedia, which start-up does not need.
class MediaBridges : public RuntimeBridges {
public:
    explicit MediaBridges(engine::BinaryMessenger &messenger)
        : _narration(messenger), _liveAudio(messenger)
    {
    }

    // Narration is not stopped here; its player unloads in its own destructor.
    void shutdown() override { _liveAudio.shutdown(); }

private:
    NarrationPlayer _narration;
    LiveAudioChannel _liveAudio;
};

} // namespace

} // namespace orvex::host

// The caller owns the returned object.
extern "C" Q_DECL_EXPORT orvex::host::RuntimeBridges *orvex_create_media_bridges(
    orvex::engine::BinaryMessenger &messenger)
{
    return new orvex::host::MediaBridges(messenger);
}
