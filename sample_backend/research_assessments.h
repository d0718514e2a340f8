#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// What a test asks of one run's assessment routes, beyond the backend's own faults.
struct SampleAssessmentFaults {
    // The next record answer names this run instead (an empty text leaves "run_id" out).
    std::optional<QString> answeredRunId;
    // Check pages carry one check more than the 50 asked for.
    bool oversizedPages = false;
};

// The frozen-input assessments of the sample runs: a finished run has one from its first read,
// and every reassessment makes a new record (with a new hash) without starting a run. Each
// assessment has 60 frozen checks, served in pages of at most 50.
class SampleResearchAssessments : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckCount = 60;

    static SampleResearchAssessments &of(SampleBackend &backend);

    SampleAssessmentFaults &faults(const QString &runId) { return _faults[runId]; }
    int reassessments(const QString &runId) const { return _versions.value(runId); }

    // The current record of a finished run, made on first sight; nothing for a run without a
    // final report.
    std::optional<boost::json::object> record(const SampleResearchRun &run);
    std::optional<boost::json::object> reassess(const SampleResearchRun &run);

private:
    explicit SampleResearchAssessments(QObject *parent);
    boost::json::object recordOf(const SampleResearchRun &run, int version) const;

    SampleBackend &_backend;
    QHash<QString, int> _versions; // run id -> reassessments made
    QHash<QString, SampleAssessmentFaults> _faults;
};

// The hash of a run's assessment record after `version` reassessments.
QString sampleAssessmentHash(const QString &runId, int version);

// One page of the frozen checks of an assessment: the checks from `offset` (at most `limit`,
// one more when `oversized`), split over "items", "groups" and "supplemental", with the
// sources, contexts and facts they name and the cursor of the next page.
boost::json::object sampleAssessmentCheckPage(
    const QString &assessmentHash, int offset, int limit, bool oversized);

// GET and POST "/runs/{id}/evidence-assessment" and GET ".../evidence-assessment/checks"
// ("assessment_hash", "limit" 1..50, "cursor") under the research prefix.
void installResearchAssessmentRoutes(SampleBackend &backend);

} // namespace orvex::sample
