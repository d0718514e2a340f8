#pragma once

namespace orvex::sample {

class SampleBackend;

// The signed-in user's favourites (companies and funds of the sample universe) and their quotes.
void installFavoritesRoutes(SampleBackend &backend);

} // namespace orvex::sample
