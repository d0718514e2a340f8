#pragma once

#include "app/app_export.h"
#include "app/core/clock.h"
#include "app/core/event_stream.h"

#include <QNetworkRequest>
#include <boost/json.hpp>

namespace orvex {

class OrvexApi;

// A stream of the JSON objects that a WebSocket endpoint sends. The upgrade is made on a
// connection of its own (TLS with the request's certificate checks for an https address) with
// every header of `request` (identification, cookies) plus "Origin" `origin`, and is accepted
// only when the answer proves it (101, the accept value, "upgrade").
// A refused upgrade fails with "Live updates could not connect (<status>)." and that status.
// Nothing connects until the stream is listened to; the stream never reconnects.
ORVEX_APP_EXPORT EventStream<boost::json::object> openWebSocketEvents(
    QNetworkRequest request, QString origin, Clock &clock);

// The events of a transcript-research run after event number `after`, over a WebSocket that
// carries the client's session cookies and identification headers.
ORVEX_APP_EXPORT EventStream<boost::json::object> transcriptResearchEvents(
    OrvexApi &api, const QString &runId, qint64 after);

} // namespace orvex
