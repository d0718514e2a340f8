#pragma once

namespace orvex::sample {

class SampleBackend;

// The Ask of a panel widget, under "/api/v1/panels/tabs/{tab_id}/widgets/{widget_id}/ask":
// GET answers {"turn", "messages"}; POST ".../turns" {"turn_id", "message",
// "use_current_panel"} streams a new turn (a finished turn's id answers its JSON replay, a
// running one's the replay of a running turn, another turn while one runs 409 {code,
// status}); POST ".../turns/{turn_id}/retry" {"expected_attempt", ...} streams the next attempt;
// POST ".../turns/{turn_id}/cancel" cancels a pending or running turn. An Ask widget starts
// with a pending turn of its question; one held by an answer board as its narrative starts
// answered.
void installPanelAskRoutes(SampleBackend &backend);

} // namespace orvex::sample
