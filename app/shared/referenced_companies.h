#pragma once

#include "app/app_export.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace orvex {

// "REFERENCED COMPANIES": one tile per symbol (mark, symbol, "View company detail"), keyed
// `keyPrefix` + symbol, each opening its company.
ORVEX_APP_EXPORT QWidget *referencedCompaniesCard(const QStringList &symbols,
    const QString &keyPrefix, const std::function<void(const QString &symbol)> &openStock);

} // namespace orvex
