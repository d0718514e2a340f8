#pragma once

namespace orvex::sample {

class SampleBackend;

// The Ask thread of a panel widget: GET "/api/v1/panels/tabs/{tab_id}/widgets/{widget_id}/ask"
// and POST ".../ask/turns/{turn_id}/cancel". Every widget's thread starts with a finished turn
// "turn-1" and a running turn "turn-2"; cancelling a running turn answers "cancelled", a turn
// that already ended answers its own status.
void installPanelAskRoutes(SampleBackend &backend);

} // namespace orvex::sample
