#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/stock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// One section of the stock page as the tab bar, the palette, focus requests and panels know it.
struct ORVEX_APP_EXPORT StockSectionItem {
    QString id;
    QString title;
    QString shortLabel;
    QString group;
    char32_t icon = 0;
    std::optional<QString> badge;
    QString description;
    QStringList keywords;

    // An empty or blank query matches; otherwise the title, group, description, badge or a
    // keyword must contain it (the id and the short label are not searched).
    bool matches(const QString &query) const;
    // Everything `matches` searches, lower-cased, one field a line.
    QString searchText() const;
};

// The fourteen sections in tab order, with the badges of the shown stock and overview.
ORVEX_APP_EXPORT QList<StockSectionItem> stockSections(
    const Stock &stock, const json::Object &overview);

// The card grid: rows of one or two card ids ("scores" has no section of its own).
ORVEX_APP_EXPORT const QList<QStringList> &stockGridRows();
// The ids in the order one column stacks them.
ORVEX_APP_EXPORT QStringList stockGridOrder();
// The panel section id of a card, or none ("scores").
ORVEX_APP_EXPORT std::optional<QString> panelSectionId(const QString &cardId);

inline constexpr int kTwoColumnGridWidth = 996;

} // namespace orvex
