#pragma once

namespace orvex::sample {

class SampleBackend;

// Symbol search over the companies and funds of the sample universe.
void installSearchRoutes(SampleBackend &backend);

} // namespace orvex::sample
