#pragma once

#include "app/app_export.h"
#include "app/core/api_connection.h"
#include "app/core/http_method.h"
#include "app/core/raw_http_response.h"
#include "app/research/orvex_research_event_stream.h"
#include "app/research/orvex_research_viewer_access.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class OrvexSessionGuard;

// What the research client needs of the backend: guarded exchanges and event streams under a
// session guard, the guard itself and the viewer's access. Paths are absolute
// ("/api/v1/orvex-research/...").
class ORVEX_APP_EXPORT OrvexResearchTransport {
public:
    virtual ~OrvexResearchTransport() = default;

    // One request; the raw answer for every status the backend client does not turn into its
    // own failure. A failure while the guard no longer holds becomes the account-changed error.
    virtual QCoro::Task<OrvexRawHttpResponse> send(HttpMethod method, QString path,
        std::shared_ptr<OrvexSessionGuard> guard, QueryItems query = {},
        std::optional<QString> rawBody = std::nullopt, QMap<QByteArray, QByteArray> headers = {})
        = 0;
    // The run's event stream from cursor `after` (checked by the caller); `lastEventId` goes
    // out as "Last-Event-ID" when given.
    virtual OrvexResearchEventStream openEventStream(QString path, qint64 after,
        std::optional<QString> lastEventId, std::shared_ptr<OrvexSessionGuard> guard)
        = 0;
    virtual std::shared_ptr<OrvexSessionGuard> captureSessionGuard() = 0;
    virtual OrvexResearchViewerAccess viewerAccess() const = 0;
};

// The transport over the app's backend client, whose session every research call shares.
class ORVEX_APP_EXPORT OrvexApiResearchTransport : public OrvexResearchTransport {
public:
    explicit OrvexApiResearchTransport(OrvexApi &api);

    QCoro::Task<OrvexRawHttpResponse> send(HttpMethod method, QString path,
        std::shared_ptr<OrvexSessionGuard> guard, QueryItems query = {},
        std::optional<QString> rawBody = std::nullopt,
        QMap<QByteArray, QByteArray> headers = {}) override;
    OrvexResearchEventStream openEventStream(QString path, qint64 after,
        std::optional<QString> lastEventId, std::shared_ptr<OrvexSessionGuard> guard) override;
    std::shared_ptr<OrvexSessionGuard> captureSessionGuard() override;
    OrvexResearchViewerAccess viewerAccess() const override;

private:
    QPointer<OrvexApi> _api;
};

// Session expiry, a required update and administrator re-authentication: the backend client's
// own failures, which every research call passes on unchanged.
ORVEX_APP_EXPORT bool isBackendSessionFailure(std::exception_ptr failure);

} // namespace orvex
