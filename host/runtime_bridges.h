#pragma once

#include <QString>

namespace orvex::engine {
class BinaryMessenger;
}

namespace orvex::host {

// Bridges that live in a library of their own, opened only when their channels are first
// called, so that their system libraries stay out of the host's start-up.
class RuntimeBridges {
public:
    virtual ~RuntimeBridges() = default;
    // At termination: ends held work.
    virtual void shutdown() { }
};

using CreateRuntimeBridges = RuntimeBridges *(*)(engine::BinaryMessenger &messenger);

// The library of the narration player and the live audio bridge.
inline constexpr const char kCreateMediaBridgesSymbol[] = "orvex_create_media_bridges";
// The library of the update bridge.
inline constexpr const char kCreateUpdateBridgesSymbol[] = "orvex_create_update_bridges";
// The library of the session store in the system's secret store.
inline constexpr const char kCreateSessionKeychainSymbol[] = "orvex_create_session_keychain";

} // namespace orvex::host
