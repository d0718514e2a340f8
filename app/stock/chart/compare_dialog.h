#pragma once

#include "app/app_export.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace orvex {

class OrvexApi;

// Opens "Add Comparison Symbol" over `context`'s window; a picked row calls `onSelected` with
// its symbol after the dialog closed.
ORVEX_APP_EXPORT void showCompareSearchDialog(QWidget *context, OrvexApi &api,
    const QString &currentSymbol, const QStringList &existing,
    std::function<void(const QString &symbol)> onSelected);

} // namespace orvex
