#pragma once

namespace orvex::sample {

class SampleBackend;

// The dashboard: the pinned market pulse and favourites strip, a feed of cards about the
// content day and each user's dismissed cards.
void installDashboardRoutes(SampleBackend &backend);

} // namespace orvex::sample
