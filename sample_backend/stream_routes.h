#pragma once

namespace orvex::sample {

class SampleBackend;

// Scripted server-sent-event streams under "/api/v1/stream-samples/{script}" (GET and POST):
// "events" (named events, comments, multi-line data, mixed line ends), "cut" (the connection
// drops mid-event), "stall" (one event, then silence), "replay" and "json" (JSON answers).
void installStreamRoutes(SampleBackend &backend);

} // namespace orvex::sample
