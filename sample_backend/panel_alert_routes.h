#pragma once

#include <boost/json.hpp>

#include <QString>

namespace orvex::sample {

class SampleBackend;
struct PanelsWorkspace;

// The account's alert rules and fired events, the metric catalog, the preview of a rule against
// sample data and marking events read.
void installPanelAlertRoutes(SampleBackend &backend);
// Rules on the seeded panels' symbols (one against a benchmark, one deleted), and events in the
// app and by e-mail.
void seedPanelAlerts(PanelsWorkspace &workspace);
// The stored rule of a "create_alert" operation: its "rule_json" text decoded, or the operation
// as sent when it carries none.
boost::json::object panelAlertRuleFrom(const boost::json::object &operation, const QString &id);

} // namespace orvex::sample
