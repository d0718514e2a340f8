#pragma once

namespace orvex::sample {

class SampleBackend;

// The signed-in user's alerts inbox about companies of the sample universe: pages newest first,
// the unread count and read marks.
void installInboxRoutes(SampleBackend &backend);

} // namespace orvex::sample
