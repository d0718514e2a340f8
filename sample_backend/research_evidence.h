#pragma once

#include "sample_backend/http_types.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// The frozen evidence items every sample research run holds, the same ids in each run:
// a company profile whose snapshot holds every kind of value (and keys with "/" and "~" and a
// source address), statements with 250 values, a record nested 13 levels deep, one that
// answers as an item of another run and one of schema version 2. Tests may make the next
// request of a run fail.
class SampleResearchEvidence : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kProfileId = "5e0c1a2b-0001-4000-8000-00000000e001";
    static constexpr const char *kStatementsId = "5e0c1a2b-0002-4000-8000-00000000e002";
    static constexpr const char *kNestedId = "5e0c1a2b-0003-4000-8000-00000000e003";
    static constexpr const char *kForeignId = "5e0c1a2b-0004-4000-8000-00000000e004";
    static constexpr const char *kVersion2Id = "5e0c1a2b-0005-4000-8000-00000000e005";
    static constexpr const char *kOtherRunId = "5e0c1a2b-00ff-4000-8000-0000000000ff";

    static SampleResearchEvidence &of(SampleBackend &backend);
    // The ids the run's evidence manifest lists, in order.
    static QStringList evidenceIds();

    // The next evidence request of `runId` answers with `status` (401, 403, 404 or 503).
    void failNext(const QString &runId, int status);

    // GET "/runs/{run_id}/evidence/{evidence_id}" of the run's owner.
    HttpResponse answer(const SampleResearchRun &run, const QString &evidenceId);

private:
    using QObject::QObject;

    QHash<QString, int> _failures;
};

} // namespace orvex::sample
