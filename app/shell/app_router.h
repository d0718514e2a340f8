#pragma once

#include "app/app_export.h"
#include "app/shared/deep_link_targets.h"

namespace orvex {

// An in-app address ("/stock/AAPL#peers") as what it opens; anything else is external.
ORVEX_APP_EXPORT DeepLinkTarget parseDeepLink(const QString &link);
// The page a link to one of its items opens (research, checklists, an article).
AppPage pageOpenedBy(const DeepLinkTarget &target);

} // namespace orvex
