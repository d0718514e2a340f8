#include "host/runtime_bridges.h"
#include "host/updates/update_bridge.h"

namespace orvex::host {

namespace {

// The update bridge over the network and signature libraries, which the first frame does not
// need.
class UpdateBridges : public RuntimeBridges {
public:
    explicit UpdateBridges(engine::BinaryMessenger &messenger) : _updates(messenger) { }

private:
    UpdateBridge _updates;
};

} // namespace

} // namespace orvex::host

extern "C" Q_DECL_EXPORT orvex::host::RuntimeBridges *orvex_create_update_bridges(
    orvex::engine::BinaryMessenger &messenger)
{
    return new orvex::host::UpdateBridges(messenger);
}
