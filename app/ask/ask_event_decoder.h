#pragma once

#include "app/app_export.h"
#include "app/ask/ask_models.h"
#include "app/core/sse.h"

#include <optional>

namespace orvex {

// One server-sent event of an Ask stream as an Ask event, checked against the request it
// answers; nothing for an event name outside the protocol. Raises AskProtocolFailure, or
// AskTurnBusy for a replayed turn that is still running.
ORVEX_APP_EXPORT std::optional<AskEvent> decodeAskEvent(
    const AskRequest &request, const SseEvent &event);

} // namespace orvex
