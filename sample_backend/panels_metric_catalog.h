#pragma once

#include <QString>
#include <boost/json.hpp>

#include <vector>

namespace orvex::sample {

// One metric the sample backend computes for panel tables, with how its values look.
struct SampleMetric {
    std::string id;
    std::string label;
    std::string group;
    std::vector<std::string> aliases;
    std::string kind = "number"; // "number" or "text"
    std::string format = "number"; // "integer", "percent", "multiple", "currency", "date", …
    std::string unit;
    std::string tool; // the source tool that computes it
    std::vector<std::string> path; // where in the tool's answer it sits
    double low = 0; // values range from low to high
    double high = 1;
};

// About 120 metrics in groups, the same on every run.
const std::vector<SampleMetric> &sampleMetrics();
const SampleMetric *sampleMetric(const std::string &id);
// {"metrics": [{"id", "label", "group", "aliases"}, ...]}
boost::json::object metricCatalogAnswer();

} // namespace orvex::sample
