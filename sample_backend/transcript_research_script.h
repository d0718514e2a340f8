#pragma once

#include "sample_backend/sample_universe.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <boost/json.hpp>

#include <utility>

// The scripted transcript research run: eight quarter slots (two without a call) and two
// financial records, read chunk by chunk, combined in two rounds and written into a report.
namespace orvex::sample {

// One event of a run before it gets its sequence number: type and payload.
using TranscriptResearchEvent = std::pair<std::string, boost::json::object>;

class TranscriptResearchScript {
public:
    TranscriptResearchScript(const QString &runId, const SampleCompany &company, int year,
        int quarter, const QDateTime &startedAt);

    // The run as the start request answers it: queued, every task queued.
    boost::json::object initialRun() const;
    // The events of the next step at `now`; empty once the run has ended.
    QList<TranscriptResearchEvent> next(const QDateTime &now, bool failAtSynthesis);
    bool finished() const { return _finished; }
    int stepCount() const { return int(_steps.size()); }

private:
    struct Change {
        int task;
        const char *state;
        const char *reason = nullptr;
        int attempts = 1;
        int waitSeconds = 0;
    };
    struct Step {
        const char *phase;
        const char *stage;
        QList<Change> changes;
    };

    void planTasks();
    void planSteps();
    boost::json::object progress(const char *phase) const;
    boost::json::object report() const;
    boost::json::array sources() const;

    QString _runId;
    SampleCompany _company;
    int _year;
    int _quarter;
    QDateTime _startedAt;
    boost::json::array _tasks;
    QList<Step> _steps;
    int _next = 0;
    bool _finished = false;
};

} // namespace orvex::sample
