/*
 * Fetches the assessment of one run and its pages of checks, and keeps late answers from reaching
 * the wrong run. Each request takes the current generation in begin, awaits the API, and stores
 * its result only if that generation still holds. Changing the run or disposing raises the
 * generation, which makes a request in flight stale. Checks can be read only once a record is
 * held, because its hash names them.
 */
#include "app/research/evidence/orvex_research_assessment_controller.h"

namespace orvex {

namespace {

const QString kRecordUnavailable
    = QStringLiteral("Frozen-input assessment unavailable. No paid rerun was started.");
const QString kChecksUnavailable = QStringLiteral("Frozen check details unavailable.");

} // namespace

OrvexResearchAssessmentController::OrvexResearchAssessmentController(
    OrvexResearchAssessmentApi &api, QObject *parent)
    : QObject(parent), _api(&api)
{
}

void OrvexResearchAssessmentController::notify()
{
    if (!_disposed)
        emit changed();
}

void OrvexResearchAssessmentController::setRun(std::optional<QString> runId)
{
    if (runId == _runId)
        return;
    _runId = std::move(runId);
    ++_generation;
    _record.reset();
    _checks.reset();
    _error.reset();
    // The old request may still be running, but its generation is stale, so the new run can start
    // its own request at once.
    _busy = false;
    notify();
}

void OrvexResearchAssessmentController::dispose()
{
    _disposed = true;
    ++_generation;
}

// The generation is read and not raised here: the busy flag already keeps requests for one run
// apart.
int OrvexResearchAssessmentController::begin()
{
    _busy = true;
    _error.reset();
    notify();
    return _generation;
}

void OrvexResearchAssessmentController::finish(int generation, std::optional<QString> error)
{
    // A stale request must leave the busy flag alone, as it may now belong to a request for the
    // next run.
    if (!isCurrent(generation))
        return;
    if (error)
        _error = std::move(error);
    _busy = false;
    notify();
}

QCoro::Task<> OrvexResearchAssessmentController::load()
{
    return readRecord(this, false);
}

QCoro::Task<> OrvexResearchAssessmentController::reassess()
{
    return readRecord(this, true);
}

QCoro::Task<> OrvexResearchAssessmentController::loadChecks(bool next)
{
    return readChecks(this, next);
}

// Static with a QPointer because the controller can be destroyed while the coroutine waits; what
// the request needs is copied into locals first.
QCoro::Task<> OrvexResearchAssessmentController::readRecord(
    QPointer<OrvexResearchAssessmentController> self, bool fresh)
{
    if (!self || self->_disposed || !self->_runId || self->_busy)
        co_return;
    const QString runId = *self->_runId;
    OrvexResearchAssessmentApi *api = self->_api;
    const int generation = self->begin();
    std::optional<OrvexResearchAssessmentRecord> record;
    try {
        if (fresh)
            record = co_await api->reassessFrozenEvidence(runId);
        else
            record = co_await api->getEvidenceAssessment(runId);
    } catch (...) {
        // A thrown failure becomes an empty record, so it shares the error path of an answer for
        // the wrong run.
        record.reset();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    // An answer for another run (or for none) must never show as this run's.
    if (!record || record->runId != runId) {
        self->finish(generation, kRecordUnavailable);
        co_return;
    }
    self->_record = std::move(record);
    // The held checks were read under the previous record's hash, so they go with it.
    self->_checks.reset();
    self->finish(generation);
}

QCoro::Task<> OrvexResearchAssessmentController::readChecks(
    QPointer<OrvexResearchAssessmentController> self, bool next)
{
    if (!self || self->_disposed || !self->_runId || !self->_record || self->_busy)
        co_return;
    const QString runId = *self->_runId;
    const QString hash = self->_record->hash;
    // With no page held, asking for the next one also starts at the first.
    const QString cursor = next && self->_checks ? self->_checks->nextCursor : QString();
    OrvexResearchAssessmentApi *api = self->_api;
    const int generation = self->begin();
    std::optional<OrvexResearchAssessmentCheckPage> page;
    try {
        page = co_await api->getAssessmentChecks(runId, hash, cursor);
    } catch (...) {
        page.reset();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    // A page is taken whole or not at all: one with 51 items is refused, not cut to 50.
    if (!page || page->assessmentHash != hash || page->items.size() > kMaxChecksPerPage) {
        self->finish(generation, kChecksUnavailable);
        co_return;
    }
    self->_checks = std::move(page);
    self->finish(generation);
}

} // namespace orvex

#include "moc_orvex_research_assessment_controller.cpp"
