#pragma once

#include "app/app_export.h"
#include "app/models/market_indices.h"

#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace orvex {

// What the explainer says about one index; fixed texts, nothing fetched.
struct IndexExplainer {
    QString title;
    QString symbol;
    QString description;
    QList<std::pair<QString, QString>> rows;
};

// The fixed content of the three well-known symbols (matched exactly), else a generic line.
ORVEX_APP_EXPORT IndexExplainer indexExplainer(const MarketIndexQuote &quote);
// A modal dialog over `parent`; returns when it is closed.
ORVEX_APP_EXPORT void showIndexExplainer(QWidget *parent, const MarketIndexQuote &quote);

} // namespace orvex
