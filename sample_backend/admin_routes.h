#pragma once

namespace orvex::sample {

class SampleBackend;

// The administration API under "/api/v1/admin/": dashboard, caches, audit log, host metrics,
// model spend, top tickers, users, client flags, prompt gaps and the blog administration.
// Only the sample administrator sees it: other signed-in users get 404 "Not found". An
// administrator's writes need a confirmation (POST "/api/v1/admin/reauth") of the last
// 15 minutes, else 403 "reauth_required".
void installAdminRoutes(SampleBackend &backend);

} // namespace orvex::sample
