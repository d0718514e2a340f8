#pragma once

#include <QString>
#include <boost/json.hpp>

namespace orvex::sample {

struct SampleResearchRun;
struct SampleResearchStagePlan;

// The id of the artifact `nodeKey`'s stage of `run` commits in the run's generation.
QString sampleResearchArtifactId(const SampleResearchRun &run, const QString &nodeKey);

// The payloads of the whole graph's rounds, about `company`: a bull or bear
// turn answering the other side's earlier turns, the chair's ruling, and a risk review of the
// proposal with the changes it proposes.
boost::json::object sampleDebateTurn(
    const SampleResearchRun &run, const SampleResearchStagePlan &plan, const std::string &company);
boost::json::object sampleChairRuling(const std::string &company);
boost::json::object sampleRiskReview(const SampleResearchStagePlan &plan);

// The final chair's "ACCEPT" / "REJECT" line on every change the risk reviews of `run` proposed,
// then the disagreement that remains.
boost::json::array sampleChangeDecisions(const SampleResearchRun &run);

} // namespace orvex::sample
