#pragma once

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

namespace orvex::sample {

struct SampleResearchRun;
struct SampleResearchStagePlan;

// The artifact a stage of `run` commits: the envelope (identity, kind, schema version 1, hash,
// time) around a payload of the stage's kind, written about the run's company.
boost::json::object sampleResearchArtifact(const SampleResearchRun &run,
    const SampleResearchStagePlan &plan, const QString &stageId, const QDateTime &at);

// The run's dossier as the export route renders it in Markdown.
QString sampleResearchMarkdown(const SampleResearchRun &run);

} // namespace orvex::sample
