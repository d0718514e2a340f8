#pragma once

#include "app/app_export.h"
#include "app/shared/wall_cards.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the wall cards show, worked out without a window.
namespace orvex {

// Whether the quote tile's change is drawn in the negative colour: the percent decides when
// given, else the change; nothing at all reads as a rise.
ORVEX_APP_EXPORT bool quoteChangeFalls(
    std::optional<double> change, std::optional<double> changePercent);

// "AAPL · Reuters · 3h ago": the non-empty ones of symbol, source and age.
ORVEX_APP_EXPORT QString newsMetaLine(const std::optional<QString> &symbol, const QString &source,
    const std::optional<QDateTime> &published, const QDateTime &now);

// The date card's tag, upper-cased: the given badge, else "EARNINGS" or "EVENT" by kind.
ORVEX_APP_EXPORT QString dateCardBadge(DateCardKind kind, const std::optional<QString> &badge);

// "Tomorrow · Before open": the relative day when `now` is given, then the trimmed label.
ORVEX_APP_EXPORT QString dateCardWhen(const QDateTime &date, const std::optional<QDateTime> &now,
    const std::optional<QString> &label);

} // namespace orvex
