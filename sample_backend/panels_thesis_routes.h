#pragma once

#include <QDate>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// Private notes per account and symbol.
void installThesisRoutes(SampleBackend &backend);
// The alert catalog's thesis metrics (kill criteria), windows up to 500 days.
boost::json::array thesisAlertMetrics();

// The evaluated kill criteria or placed risks of a thesis widget; none for other widgets.
std::optional<boost::json::object> thesisWidgetEvidence(
    const boost::json::object &widget, QDate day);

} // namespace orvex::sample
