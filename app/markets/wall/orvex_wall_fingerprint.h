#pragma once

#include "app/app_export.h"

#include <QtGlobal>
#include <boost/json/fwd.hpp>

namespace orvex {

// 128 bits of FNV-1a over the answer's members in the order received, "as_of" and the market's
// "clock_et" left out: two polls that bring nothing new share it, and any other change, a key
// nobody reads included, gives another. Strings carry their lengths and containers their ends,
// so no two answers feed the same bytes.
struct OrvexWallFingerprint {
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const OrvexWallFingerprint &) const = default;
};

ORVEX_APP_EXPORT OrvexWallFingerprint orvexWallFingerprint(const boost::json::object &answer);

} // namespace orvex
