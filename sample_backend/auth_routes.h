#pragma once

namespace orvex::sample {

class SampleBackend;

// Sign-in, session, CSRF, client-version and client-flag routes, and the gates every request
// passes (426 for an old client, 403 "csrf" for a write without a valid token).
void installAuthRoutes(SampleBackend &backend);

} // namespace orvex::sample
