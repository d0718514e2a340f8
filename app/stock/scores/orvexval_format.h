#pragma once

#include "app/app_export.h"
#include "app/models/valuation.h"

#include <QString>

#include <optional>

// Texts and geometry of the valuation card; the server computes every figure, these only write
// and place them.
namespace orvex::orvexval {

// "network_effects" → "Network Effects": words split at blanks and underscores, first letters
// raised, the rest kept.
ORVEX_APP_EXPORT QString titled(const QString &text);
// 0.123 → "12.3%"; "—" when missing.
ORVEX_APP_EXPORT QString pct(std::optional<double> value);
// As pct with "+" in front of values above 0.
ORVEX_APP_EXPORT QString signedPct(std::optional<double> value);

enum class Tone { muted, positive, negative, warning };

// A scenario's value against the price: "—" without a value or a positive price.
ORVEX_APP_EXPORT QString vsPrice(std::optional<double> value, std::optional<double> price);
ORVEX_APP_EXPORT Tone vsTone(std::optional<double> value, std::optional<double> price);
// The margin-of-safety row's first cell.
ORVEX_APP_EXPORT QString marginCaption(const OrvexValData &data);
ORVEX_APP_EXPORT Tone marginTone(std::optional<double> margin);

// Where the bear-to-bull range, the base and the price sit on a bar; none unless bear and bull
// are both present and bull is above bear.
struct ORVEX_APP_EXPORT RangeBar {
    double low = 0;
    double high = 0;

    static std::optional<RangeBar> of(
        std::optional<double> bear, std::optional<double> bull, std::optional<double> price);
    // Position on a bar `width` wide, clamped to it.
    double x(double value, double width) const;
    // Left edge of a 2-wide tick at `value`.
    double tickLeft(double value, double width) const;
};

// "Price $12.00" with " · above Bull" or " · below Bear" when outside the range.
ORVEX_APP_EXPORT QString priceLegend(double price, double bear, double bull);
// "Revenue Growth -1.0, Margin +0.5".
ORVEX_APP_EXPORT QString deltasText(const OverrideValues &deltas);
// Divisions of a control's slider; none for a continuous one.
ORVEX_APP_EXPORT std::optional<int> sliderDivisions(const OrvexValControl &control);

struct VerdictChip {
    QString label;
    Tone tone;
};
ORVEX_APP_EXPORT VerdictChip verdictChip(const QString &verdict);

} // namespace orvex::orvexval
