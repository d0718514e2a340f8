#pragma once

#include <boost/json.hpp>

#include <vector>

namespace orvex::sample {

class SampleBackend;

// The batches that "/api/v1/client-events" accepted, in arrival order.
using ClientEventsLog = std::vector<boost::json::array>;

// POST "/api/v1/client-events": accepts {"events": [...]} with 1 to 100 events of known names,
// each {"name": text, "props": object}, in at most 8,192 bytes; anything else is a 400.
void installClientEventsRoutes(SampleBackend &backend, ClientEventsLog *log = nullptr);

} // namespace orvex::sample
