#pragma once

#include "app/app_export.h"
#include "app/core/event_stream_calls.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The quote source's way to the backend.
class ORVEX_APP_EXPORT QuoteStreamTransport {
public:
    virtual ~QuoteStreamTransport() = default;
    // The events of a new quote stream of the sorted `symbols`.
    virtual SseStream open(const QStringList &symbols) = 0;
    // True when the backend accepted `symbols` as the stream's new subscription.
    virtual QCoro::Task<bool> update(QString streamId, QStringList symbols) = 0;
};

// The quote stream of a client: its byte stream read as server-sent events. An over-long
// event fails the stream.
class ORVEX_APP_EXPORT ApiQuoteStreamTransport : public QuoteStreamTransport {
public:
    explicit ApiQuoteStreamTransport(OrvexApi &api);
    SseStream open(const QStringList &symbols) override;
    QCoro::Task<bool> update(QString streamId, QStringList symbols) override;

private:
    QPointer<OrvexApi> _api;
};

} // namespace orvex
