#pragma once

namespace orvex::sample {

class SampleBackend;

// The sample funds: each one's overview (quote record, profile, first holdings, sectors,
// countries, favourite flag) and its further holdings pages. The total market fund lists 500
// holdings; the first quote of the technology fund answers with a warning. Every route needs a
// session.
void installFundRoutes(SampleBackend &backend);

} // namespace orvex::sample
