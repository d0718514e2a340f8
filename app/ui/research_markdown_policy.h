#pragma once

#include "app/app_export.h"

#include <QString>
#include <QUrl>

namespace orvex {

// What tapping a link of a research text does.
struct ORVEX_APP_EXPORT ResearchLinkAction {
    enum class Kind { ignore, stock, source, web };
    Kind kind = Kind::ignore;
    // The symbol, the source reference or the web address.
    QString value;

    bool operator==(const ResearchLinkAction &) const = default;
};

// Stock links (stock/SYM) and source links go back to the caller; web links with a host and
// without user info need the user's confirmation; anything else is ignored.
ORVEX_APP_EXPORT ResearchLinkAction researchLinkAction(const QString &target);

// Pictures load only from plain public https hosts: no user info, a dotted name that is not local
// and not an address literal.
ORVEX_APP_EXPORT bool isSafeResearchImage(const QUrl &address);

} // namespace orvex
