#pragma once

#include <QString>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// The commodity routes over the sample universe: the board with its benchmark series, one
// contract's detail, its weekly positioning and its seasonality. Quotes move while the futures
// session trades. Every route needs a session.
void installCommodityRoutes(SampleBackend &backend);

// Puts the named faults on the commodity routes ("snapshot", "detail-404", "cot-500",
// "slow-detail", joined by commas); false, changing nothing, for an unknown name.
bool injectCommodityFaults(SampleBackend &backend, const QString &names);

} // namespace orvex::sample
