#pragma once

namespace orvex::sample {

class SampleBackend;

// Installs every feature area's routes on `backend`.
void installRoutes(SampleBackend &backend);

} // namespace orvex::sample
