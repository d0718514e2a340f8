#pragma once

namespace orvex::sample {

class SampleBackend;

// The panels server: GET "/api/v1/panels/state" (with ETag), POST "/api/v1/panels/commands"
// and ".../commands/{command_id}/undo", PATCH "/api/v1/panels/active-tab", the conversation,
// capabilities and ticker search. A command id seen before is answered from its record before
// "expected_revision" is checked, so a repeated transmission is never applied twice.
void installPanelsRoutes(SampleBackend &backend);

} // namespace orvex::sample
