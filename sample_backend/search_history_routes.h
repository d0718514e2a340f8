#pragma once

namespace orvex::sample {

class SampleBackend;

// The signed-in user's search history: newest first, one entry per query in any letter case.
void installSearchHistoryRoutes(SampleBackend &backend);

} // namespace orvex::sample
