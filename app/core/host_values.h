#pragma once

#include "app/app_export.h"

#include <QVariant>
#include <boost/json/value.hpp>

namespace orvex {

// Values crossing a host channel as the standard codec carries them (null, bool, integers,
// doubles, texts, lists and text-keyed maps), to and from JSON.
ORVEX_APP_EXPORT QVariant variantFromJson(const boost::json::value &value);
// Types the codec does not carry become null.
ORVEX_APP_EXPORT boost::json::value jsonFromVariant(const QVariant &value);

} // namespace orvex
