#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

namespace orvex {

struct StrategyLabSpecSection {
    QString title;
    QStringList lines;

    bool operator==(const StrategyLabSpecSection &) const = default;
};

// A compiled spec as titled sections of plain sentences, in a fixed order; sections with
// nothing to say are left out and no field is shown as raw JSON.
ORVEX_APP_EXPORT QList<StrategyLabSpecSection> strategyLabSpecSections(
    const boost::json::object &spec);

} // namespace orvex
