#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/palette.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The earnings review's texts: guidance states, claim bases, gap kinds and the one-line summary
// of a computed comparison row. No widgets.
namespace orvex::earnings_review {

// The value's text form, trimmed; "" when absent or null.
ORVEX_APP_EXPORT QString str(const json::Object &object, std::string_view key);
// A JSON number only; numeric text does not count.
ORVEX_APP_EXPORT std::optional<double> number(const json::Object &object, std::string_view key);

struct Look {
    QString label;
    ColorGetter color;
    char32_t icon = 0;
    bool mirrored = false;
};
ORVEX_APP_EXPORT Look stateFor(const QString &status);
ORVEX_APP_EXPORT Look basisLook(const QString &basis);
ORVEX_APP_EXPORT QString gapKindLabel(const QString &kind);

ORVEX_APP_EXPORT QString metricLabel(const QString &metric);
ORVEX_APP_EXPORT QString signedText(double value, const QString &suffix);
ORVEX_APP_EXPORT QString compact(double value, const QString &currency);
ORVEX_APP_EXPORT QString comparisonRowSummary(const json::Object &row);

// "Q<quarter> <year>" when both are JSON numbers.
ORVEX_APP_EXPORT std::optional<QString> subtitle(const json::Object &comparison);
// Row ids to rows; a later row wins a shared id.
ORVEX_APP_EXPORT QHash<QString, json::Object> rowsById(const json::Object &comparison);
// The trimmed, non-empty texts of a "comparison_refs" list.
ORVEX_APP_EXPORT QStringList refs(const json::Object &object);
// The guidance cell's period line: "Stated <p> · Due <p>", parts present only when not empty.
ORVEX_APP_EXPORT QString periodLine(const json::Object &item);
// Whether the guidance table lays out as columns at this width.
ORVEX_APP_EXPORT bool guidanceIsWide(int width);

} // namespace orvex::earnings_review
