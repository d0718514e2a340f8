#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

#include <span>

namespace orvex::sample {

struct SampleResearchRun;

// One stage of every sample run's graph, in the order the script runs them.
struct SampleResearchStagePlan {
    const char *nodeKey;
    const char *role; // nullptr for the evidence stage
    const char *artifactKind;
    int round;
};
inline constexpr int kSampleResearchStageCount = 11;
std::span<const SampleResearchStagePlan> sampleResearchStagePlans();

// Times as the research service writes them: UTC with "Z".
std::string researchTime(const QDateTime &utc);

// The run configuration every sample run was asked for, for `symbol`.
boost::json::object sampleResearchConfig(const QString &symbol);
// The stage records of a new run (all queued).
boost::json::array newSampleResearchStages(const QString &runId, const QDateTime &at);

// The answers of the read routes.
boost::json::object researchRunJson(const SampleResearchRun &run);
boost::json::object researchRunSummaryJson(const SampleResearchRun &run);
boost::json::object researchStagesJson(const SampleResearchRun &run);

} // namespace orvex::sample
