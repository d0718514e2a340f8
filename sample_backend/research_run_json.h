#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

#include <span>

namespace orvex::sample {

struct SampleResearchRun;

// One stage of a sample run's graph, in the order the script runs them. A stage waits for every
// stage of the phase before its own.
struct SampleResearchStagePlan {
    const char *nodeKey;
    const char *role; // nullptr for the evidence stage
    const char *artifactKind; // nullptr for the publish stage, which commits the final report
    int phase;
    int round;
};
// The short graph: one debate stage, one chair, one risk stage and the final report.
std::span<const SampleResearchStagePlan> sampleResearchStagePlans();
// The whole graph: two debate rounds of bull and bear turns, the chair's ruling, two rounds of
// three risk reviews, the final report and its publication.
std::span<const SampleResearchStagePlan> sampleResearchPublishedStagePlans();

// Times as the research service writes them: UTC with "Z".
std::string researchTime(const QDateTime &utc);

// The run configuration every sample run was asked for, for `symbol`.
boost::json::object sampleResearchConfig(const QString &symbol);
// The stage records of a new run on `plans` (all queued).
boost::json::array newSampleResearchStages(
    const QString &runId, const QDateTime &at, std::span<const SampleResearchStagePlan> plans);

// The answers of the read routes.
boost::json::object researchRunJson(const SampleResearchRun &run);
boost::json::object researchRunSummaryJson(const SampleResearchRun &run);
boost::json::object researchStagesJson(const SampleResearchRun &run);

} // namespace orvex::sample
