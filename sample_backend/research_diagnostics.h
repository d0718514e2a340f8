#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <boost/json.hpp>

namespace orvex::sample {

class SampleBackend;
struct SampleResearchRun;

// What a test asks of one run's call ledger. Counted faults are used up as they act.
struct SampleResearchCallFaults {
    // Pages (by the cursor they are asked with, "" for the first) that fail once with 500.
    QSet<QString> failOnce;
};

// The inspection of the research service's runs: each run's diagnostics and its ledger of model
// calls, both made from the run's state. A finished run ended, a running one makes progress, a
// queued one has waited 185 s, one being cancelled has stalled and an expired one lost a stage
// claim. A succeeded run made 1,100 calls, the first page's last id repeated as the second
// page's first, the first call's input counted in a 30-digit exact text.
class SampleResearchInspect : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPageSize = 50;

    static SampleResearchInspect &of(SampleBackend &backend);

    SampleResearchCallFaults &faults(const QString &runId) { return _faults[runId]; }

    // How many calls the run's ledger holds.
    static int callCount(const SampleResearchRun &run);
    static boost::json::object callJson(const SampleResearchRun &run, int index);
    static boost::json::object diagnosticsJson(const SampleResearchRun &run);

private:
    explicit SampleResearchInspect(QObject *parent);

    QHash<QString, SampleResearchCallFaults> _faults;
};

} // namespace orvex::sample
