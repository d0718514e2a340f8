#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QString>

#include <optional>

namespace orvex {

// A counter or amount with its exact decimal text; the text also carries values beyond 64 bits,
// for which `value` is nothing.
struct ORVEX_APP_EXPORT OrvexResearchIntegerView {
    std::optional<qint64> value;
    QString exact = QStringLiteral("0");

    // "value" (else "tokens") and "exact" (else "exact_value", else "exact_tokens").
    static OrvexResearchIntegerView fromJson(const json::Object &object);
    // An object as fromJson reads it; a number or integer text as its value, a text kept whole as
    // the exact text. nullptr reads as no value and exact "0".
    static OrvexResearchIntegerView fromDynamic(const json::Value *value);
    // The view of a known integer.
    static OrvexResearchIntegerView of(qint64 value);

    // The value; else, for an integer text beyond 64 bits, the nearest 64-bit limit; else
    // `fallback`.
    qint64 saturated(qint64 fallback = 0) const;

    json::Object toJson() const;

    bool operator==(const OrvexResearchIntegerView &) const = default;
};

} // namespace orvex
