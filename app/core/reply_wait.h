#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace orvex {

enum class ReplyProgress { Headers, Finished, TimedOut, Gone };

// Waits until the reply has its headers (or has finished), at most `limit` on `clock`.
ORVEX_APP_EXPORT QCoro::Task<ReplyProgress> waitForHeaders(
    QNetworkReply *reply, Clock &clock, Millis limit);
// Waits until the reply has finished, at most `limit` on `clock`.
ORVEX_APP_EXPORT QCoro::Task<ReplyProgress> waitForFinished(
    QNetworkReply *reply, Clock &clock, Millis limit);

} // namespace orvex
