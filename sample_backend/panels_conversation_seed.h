#pragma once

namespace orvex::sample {

struct PanelsWorkspace;

// The compare panel's conversation: a change that was applied, a question back with options,
// a failed request and one that met a changed workspace.
void seedPanelConversations(PanelsWorkspace &workspace);

} // namespace orvex::sample
