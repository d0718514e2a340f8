#pragma once

#include "engine/engine_export.h"

namespace orvex::engine {

// The web engine draws through one global shared context. Qt makes that context while it starts
// only when asked to, and making it loads the whole graphics stack, which would double the memory
// of a start-up that shows no web page: so it is made here, just before the web engine first
// loads, the way Qt itself would have made it. Later calls do nothing.
ORVEX_ENGINE_EXPORT void prepareGraphicsForWebEngine();

} // namespace orvex::engine
