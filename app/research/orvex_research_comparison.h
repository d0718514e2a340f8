#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_artifact.h"
#include "app/research/orvex_research_run_view.h"

#include <QList>
#include <QString>

#include <optional>

// The server's side-by-side answer on two saved runs: each run with its final report, and
// whether the two are like for like with every difference it found. Parsing never throws.
namespace orvex {

// One setting in which the two runs differ; texts stay in the server's words, "" when not text.
struct ORVEX_APP_EXPORT OrvexResearchComparisonDifference {
    QString dimension;
    QString severity;
    QString message;
    QString left;
    QString right;

    static OrvexResearchComparisonDifference fromJson(const json::Object &object);
};

struct ORVEX_APP_EXPORT OrvexResearchComparisonCompatibility {
    bool likeForLike = false;
    QList<OrvexResearchComparisonDifference> differences;

    static OrvexResearchComparisonCompatibility fromJson(const json::Object &object);
};

// One side of the comparison.
struct ORVEX_APP_EXPORT OrvexResearchComparedRun {
    OrvexResearchRunView run;
    std::optional<OrvexResearchArtifact> finalArtifact;
};

// The runs as the server sent them, however many that is.
struct ORVEX_APP_EXPORT OrvexResearchComparison {
    QList<OrvexResearchComparedRun> runs;
    OrvexResearchComparisonCompatibility compatibility;

    static OrvexResearchComparison fromJson(const json::Object &object);
};

} // namespace orvex
