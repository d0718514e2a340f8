#pragma once

namespace orvex::sample {

class SampleBackend;

// The signed-in user's profile names, server preferences (chart overlays among them) and
// favourites alert rules, kept per user for the backend's lifetime.
void installAccountRoutes(SampleBackend &backend);

} // namespace orvex::sample
