#pragma once

#include "app/app_export.h"
#include "app/panels/tables/metric_catalog.h"

#include <QList>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The client's metric catalog: one request per client, shared by every table that asks while
// it runs or after it landed. A failed request is forgotten, so the next call asks again.
ORVEX_APP_EXPORT QCoro::Task<QList<PanelMetricEntry>> loadPanelMetricCatalog(OrvexApi &api);

} // namespace orvex
