#pragma once

#include "app/app_export.h"
#include "app/models/dividend.h"
#include "app/models/valuation.h"

#include <QString>

namespace orvex {

enum class DetailVerdictTone { positive, neutral, warning, negative };

// The verdict chip of a detail window and the date its footer shows.
struct ORVEX_APP_EXPORT DetailCardSummary {
    QString label;
    DetailVerdictTone tone = DetailVerdictTone::neutral;
    QString asOf;

    static DetailCardSummary fromOrvexVal(const OrvexValData &data);
    static DetailCardSummary fromDividend(const DividendData &data);
    friend bool operator==(const DetailCardSummary &, const DetailCardSummary &) = default;
};

} // namespace orvex
