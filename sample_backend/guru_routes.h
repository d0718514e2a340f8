#pragma once

namespace orvex::sample {

class SampleBackend;

// The sample investors (gurus): the list, each one's page of holdings and their consensus,
// over the companies of the sample universe. Every route needs a session.
void installGuruRoutes(SampleBackend &backend);

} // namespace orvex::sample
