/*
 * Shares one catalog request among the callers of a client by keeping its result on a child object
 * of that client. The first call creates the holder and starts the request; later calls await the
 * same result until a failure clears it.
 */
#include "app/panels/tables/metric_catalog_loader.h"

#include "app/core/orvex_api.h"
#include "app/core/shared_result.h"
#include "app/panels/panels_api.h"

#include <QPointer>

#include <memory>

namespace orvex {

namespace {

// Lives as a child of the client, so the catalog goes with it.
class PanelMetricCatalog : public QObject {
public:
    explicit PanelMetricCatalog(OrvexApi &api) : QObject(&api)
    {
        setObjectName(QStringLiteral("PanelMetricCatalog"));
    }
    std::shared_ptr<SharedResult<QList<PanelMetricEntry>>> pending;
};

QCoro::Task<QList<PanelMetricEntry>> requestCatalog(OrvexApi &api)
{
    // Lives in the coroutine's frame, so it lasts through the await below.
    PanelsApi panels(api);
    const boost::json::object answer = co_await panels.panelsMetrics();
    co_return parseMetricCatalog(answer);
}

PanelMetricCatalog &catalogOf(OrvexApi &api)
{
    // The holder class has no Q_OBJECT of its own, so the object name is what singles it out among
    // the client's children.
    if (auto *catalog = api.findChild<PanelMetricCatalog *>(
            QStringLiteral("PanelMetricCatalog"), Qt::FindDirectChildrenOnly))
        return *catalog;
    return *new PanelMetricCatalog(api);
}

} // namespace

QCoro::Task<QList<PanelMetricEntry>> loadPanelMetricCatalog(OrvexApi &api)
{
    QPointer<PanelMetricCatalog> catalog(&catalogOf(api));
    if (!catalog->pending)
        catalog->pending = std::make_shared<SharedResult<QList<PanelMetricEntry>>>(
            SharedResult<QList<PanelMetricEntry>>::fromTask(requestCatalog(api)));
    // This copy keeps the result alive across the await, even if the client and its holder are
    // destroyed or another caller clears the slot.
    const std::shared_ptr<SharedResult<QList<PanelMetricEntry>>> request = catalog->pending;
    try {
        co_return co_await *request;
    } catch (...) {
        // Forget only this request: a newer one may have started meanwhile.
        if (catalog && catalog->pending == request)
            catalog->pending.reset();
        throw;
    }
}

} // namespace orvex
