#pragma once

#include <boost/json.hpp>

namespace orvex::sample {

// Adds the single-company analyses an account may put in a panel: working capital stands in for
// earnings quality, and one stock section is switched off.
void addTemplateCapabilities(boost::json::object &capabilities);

} // namespace orvex::sample
