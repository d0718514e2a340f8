#pragma once

#include "app/app_export.h"
#include "app/core/guarded_byte_stream.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

namespace orvex::endpoints {

// Silence after which the quote stream counts as dropped.
inline constexpr Millis quoteStreamStallTimeout {45 * 1000};

// The live quote stream of `symbols` (GET "/api/v1/quotes/stream"), bound to the account
// signed in now.
ORVEX_APP_EXPORT OrvexGuardedByteStream openQuoteStream(OrvexApi &api, const QStringList &symbols);

// Replaces the symbols of the open stream `streamId`; throws the request core's failures.
ORVEX_APP_EXPORT QCoro::Task<> updateQuoteStream(
    OrvexApi &api, QString streamId, QStringList symbols);

} // namespace orvex::endpoints
