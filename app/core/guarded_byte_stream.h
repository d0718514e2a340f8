#pragma once

#include "app/app_export.h"
#include "app/core/event_stream.h"
#include "base/clock.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class OrvexSessionGuard;

// The body of a long GET, chunk by chunk as it arrives, with an abort.
using OrvexGuardedByteStream = EventStream<QByteArray>;

// Streams the "text/event-stream" body of GET `path` under the account signed in now (or
// `guard`): a change of account stops it with "Research account changed. Reopen the session.",
// and `stallTimeout` without a byte stops it with StreamStalled. Nothing is sent until the
// stream is listened to.
ORVEX_APP_EXPORT OrvexGuardedByteStream openGuardedGetByteStream(OrvexApi &api, QString path,
    std::optional<Millis> stallTimeout = std::nullopt, QList<QPair<QString, QString>> query = {},
    QMap<QByteArray, QByteArray> headers = {}, std::shared_ptr<OrvexSessionGuard> guard = nullptr);

} // namespace orvex
