#pragma once

#include "app/app_export.h"
#include "app/core/event_stream.h"
#include "app/core/sse.h"

#include <QString>
#include <boost/json.hpp>

namespace orvex {

class OrvexApi;

// The events of an answer that the backend writes as server-sent events, with an abort.
using SseStream = EventStream<SseEvent>;

// POSTs `body` as JSON to `path` and streams the answer's events. A JSON answer marked
// "replay" comes as one event named "replay". Nothing is sent until the stream is listened to.
ORVEX_APP_EXPORT SseStream postEventStream(OrvexApi &api, QString path, boost::json::value body);
// As postEventStream, bound to the account signed in now: events stop with "Research account
// changed. Reopen the session." once it changes.
ORVEX_APP_EXPORT SseStream postCompassEventStream(
    OrvexApi &api, QString path, boost::json::value body);

} // namespace orvex
