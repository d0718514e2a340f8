#pragma once

#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/core/websocket_events.h"

#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

// Earnings-call transcripts, earnings-event coverage and transcript research runs.
namespace orvex::endpoints {

// A company's transcript list; tries the "/api/v1/stock/" root when "/api/v1/stocks/" fails and
// answers {"status": "unavailable", ...} when both fail. Never fails.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> getTranscripts(OrvexApi &api, QString symbol);
// One transcript's text, with the same second root and fallback.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> getTranscriptDetail(
    OrvexApi &api, QString symbol, int year, int quarter);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> getEarningsEventCoverage(
    OrvexApi &api, QString symbol, int year, int quarter);

// The research run of one call, or nothing when there is none.
ORVEX_APP_EXPORT QCoro::Task<std::optional<boost::json::object>> getTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> startTranscriptResearch(
    OrvexApi &api, QString symbol, int year, int quarter, QString requestId);
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> sendTranscriptResearchMessage(
    OrvexApi &api, QString runId, QString content, QString requestId);
ORVEX_APP_EXPORT QCoro::Task<> stopTranscriptResearchMessage(
    OrvexApi &api, QString runId, QString messageId);

// The run's events over the client's own WebSocket (see websocket_events.h).
using orvex::transcriptResearchEvents;

} // namespace orvex::endpoints
