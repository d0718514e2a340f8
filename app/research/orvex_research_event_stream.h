#pragma once

#include "app/app_export.h"
#include "app/core/event_stream.h"
#include "app/core/guarded_byte_stream.h"
#include "app/research/orvex_research_stream_frame.h"

#include <exception>
#include <functional>

namespace orvex {

// The frames of one run's event stream. It ends once: at the end of the bytes, after its one
// error (always an OrvexResearchApiException or a session failure of the backend client), or
// by `abort`/`cancel`, each of which aborts the HTTP call; `abort` may be called any number of
// times and always returns the first call's completion.
using OrvexResearchEventStream = EventStream<OrvexResearchStreamFrame>;

// Reads `bytes` (an event-stream body) into frames. `sessionCurrent` is asked before each chunk
// and each event: once it says no, the stream fails with the account-changed error. Nothing is
// sent until the frame stream is listened to.
ORVEX_APP_EXPORT OrvexResearchEventStream orvexResearchEventStreamFromBytes(
    OrvexGuardedByteStream bytes, std::function<bool()> sessionCurrent);

// The error a failure of the byte stream becomes on the frame stream: the account-changed
// error once the session is gone; a refused answer as a research error with its status and
// the body's code; session expiry, update required, stalls and research errors unchanged.
ORVEX_APP_EXPORT std::exception_ptr mapOrvexResearchStreamError(
    std::exception_ptr error, bool sessionCurrent = true);

} // namespace orvex
