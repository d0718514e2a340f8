#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>

namespace orvex {

enum class GenericFormat {
    text,
    integer,
    number,
    percent,
    percentPoints,
    currency,
    multiple,
    date
};

struct GenericField {
    QString label;
    GenericFormat format = GenericFormat::text;
    bool operator==(const GenericField &) const = default;
};

// The label and format of `key` in evidence of `kind`: the kind's table entry, else the
// humanized key shown as text.
ORVEX_APP_EXPORT GenericField genericField(const QString &kind, const QString &key);

// "ocfToNetIncome" → "Ocf to net income"; the key itself when nothing is left.
ORVEX_APP_EXPORT QString humanizeKey(const QString &key);

// A value as shown in a row or cell: "—" when missing, text unchanged, numbers by format.
ORVEX_APP_EXPORT QString formatGenericValue(const boost::json::value *value, GenericFormat format);

} // namespace orvex
