#pragma once

#include "app/app_export.h"
#include "app/panels/panel_state.h"

#include <QStringList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The companies' data of a tab for `fields`. Widgets of one tab that ask for the same fields of
// the same tab revision while a request runs share it; the table of running requests is the
// client's own, so windows never share.
ORVEX_APP_EXPORT QCoro::Task<boost::json::object> readPanelCompanyBatch(
    OrvexApi &api, PanelTabRef tab, QStringList fields);

} // namespace orvex
