#pragma once

#include "app/app_export.h"
#include "app/research/evidence/orvex_research_assessment_api.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

// Reads, re-checks and pages through the frozen-input assessment of the run that is shown. One
// request at a time: a request made while another is in flight is ignored. An answer that
// arrives after the run changed or after `dispose` is dropped. No operation throws: failures
// become `error`, and what was shown before stays.
class ORVEX_APP_EXPORT OrvexResearchAssessmentController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxChecksPerPage = 50;

    explicit OrvexResearchAssessmentController(
        OrvexResearchAssessmentApi &api, QObject *parent = nullptr);

    // Binds the controller to `runId` and forgets everything of the previous run.
    void setRun(std::optional<QString> runId);
    QCoro::Task<> load();
    // Asks the server to check the frozen inputs again; never starts a paid run.
    QCoro::Task<> reassess();
    // The first page of checks, or the page after the one held when `next`.
    QCoro::Task<> loadChecks(bool next = false);
    void dispose();

    const std::optional<QString> &runId() const { return _runId; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<OrvexResearchAssessmentRecord> &record() const { return _record; }
    const std::optional<OrvexResearchAssessmentCheckPage> &checks() const { return _checks; }

signals:
    void changed();

private:
    static QCoro::Task<> readRecord(QPointer<OrvexResearchAssessmentController> self, bool fresh);
    static QCoro::Task<> readChecks(QPointer<OrvexResearchAssessmentController> self, bool next);
    // Marks the start of a request and gives its generation.
    int begin();
    // Settles the request of `generation` unless it went stale; false when it did.
    bool isCurrent(int generation) const { return !_disposed && generation == _generation; }
    void finish(int generation, std::optional<QString> error = std::nullopt);
    void notify();

    OrvexResearchAssessmentApi *_api;
    std::optional<QString> _runId;
    int _generation = 0;
    bool _disposed = false;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<OrvexResearchAssessmentRecord> _record;
    std::optional<OrvexResearchAssessmentCheckPage> _checks;
};

} // namespace orvex
