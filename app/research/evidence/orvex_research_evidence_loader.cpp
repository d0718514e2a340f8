/*
 * Fetches evidence items for the bound run and keeps one entry per trimmed id, announcing each
 * change until disposal. A load stores a loading entry, awaits the fetch function, checks that the
 * answer belongs to the asked run and id, and turns failures into a status. Since the run can
 * change or the loader can be destroyed during the wait, the outcome is stored only if the loader,
 * its generation and its run are still the same. Callers get the outcome in either case.
 */
#include "app/research/evidence/orvex_research_evidence_loader.h"

#include "app/core/api_failure.h"
#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_validation.h"

#include <QPointer>

namespace orvex {

namespace {

using Status = OrvexResearchEvidenceLoadStatus;

// A failure without an HTTP status counts as 0 and ends up as unavailable, like a 500 does.
Status evidenceFailureStatus(const std::optional<int> &httpStatus)
{
    switch (httpStatus.value_or(0)) {
    case 401:
        return Status::signedOut;
    case 403:
        return Status::forbidden;
    case 404:
        return Status::notFound;
    default:
        return Status::unavailable;
    }
}

OrvexResearchEvidenceLoad checkedEvidence(
    OrvexResearchEvidenceResult item, const QString &runId, const QString &evidenceId)
{
    // A record of another run (or of none) is never shown, even under the asked id.
    if (item.id.isEmpty() || item.id != evidenceId || item.runId.value_or(QString()).isEmpty()
        || item.runId != runId)
        return {Status::foreignRun, nullptr};
    // Version 2, for example, gives unsupportedVersion, but the item is still attached so that
    // views can read it.
    const Status status = item.schemaVersion == 1 ? Status::loaded : Status::unsupportedVersion;
    return {status, std::make_shared<const OrvexResearchEvidenceResult>(std::move(item))};
}

// The parameters are taken by value, so the coroutine itself holds the API object and the ids
// until the answer arrives, even if the loader and its fetch function are gone by then.
QCoro::Task<OrvexResearchEvidenceResult> fetchEvidenceFrom(
    std::shared_ptr<OrvexResearchApi> research, QString runId, QString evidenceId)
{
    QCoro::Task<OrvexResearchEvidenceResult> request
        = research->getEvidence(std::move(runId), std::move(evidenceId));
    co_return co_await std::move(request);
}

} // namespace

QString orvexResearchEvidenceLoadStatusName(OrvexResearchEvidenceLoadStatus status)
{
    switch (status) {
    case Status::loading:
        return QStringLiteral("loading");
    case Status::loaded:
        return QStringLiteral("loaded");
    case Status::invalidId:
        return QStringLiteral("invalidId");
    case Status::notFound:
        return QStringLiteral("notFound");
    case Status::forbidden:
        return QStringLiteral("forbidden");
    case Status::signedOut:
        return QStringLiteral("signedOut");
    case Status::foreignRun:
        return QStringLiteral("foreignRun");
    case Status::unsupportedVersion:
        return QStringLiteral("unsupportedVersion");
    case Status::unavailable:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("unavailable");
}

OrvexResearchEvidenceLoader::OrvexResearchEvidenceLoader(Fetch fetch, QObject *parent)
    : QObject(parent), _fetch(std::move(fetch))
{
}

std::unique_ptr<OrvexResearchEvidenceLoader> OrvexResearchEvidenceLoader::fromApi(
    std::shared_ptr<OrvexResearchApi> research, QObject *parent)
{
    return std::make_unique<OrvexResearchEvidenceLoader>(
        [research](QString runId, QString evidenceId) {
            return fetchEvidenceFrom(research, std::move(runId), std::move(evidenceId));
        },
        parent);
}

void OrvexResearchEvidenceLoader::setRun(const std::optional<QString> &runId)
{
    if (runId == _runId)
        return;
    _runId = runId;
    // The run id alone cannot expose a stale answer. Going from run A to B and back to A moves the
    // generation from 1 to 3, so a request started at 1 is recognised although the id matches
    // again.
    ++_generation;
    _entries.clear();
    if (!_disposed)
        Q_EMIT changed();
}

std::optional<OrvexResearchEvidenceLoad> OrvexResearchEvidenceLoader::loadFor(
    const QString &evidenceId) const
{
    const auto found = _entries.constFind(evidenceId.trimmed());
    if (found == _entries.constEnd())
        return std::nullopt;
    return *found;
}

void OrvexResearchEvidenceLoader::store(const QString &id, OrvexResearchEvidenceLoad entry)
{
    _entries.insert(id, std::move(entry));
    if (!_disposed)
        Q_EMIT changed();
}

QCoro::Task<OrvexResearchEvidenceLoad> OrvexResearchEvidenceLoader::load(
    QString evidenceId, bool retry)
{
    // Entries are keyed by the trimmed id, as loadFor() expects. The run is copied too, because
    // _runId may change during the wait.
    const QString id = evidenceId.trimmed();
    const std::optional<QString> run = _runId;
    if (!run || !isValidOrvexResearchUuid(*run) || !isValidOrvexResearchUuid(id)) {
        OrvexResearchEvidenceLoad invalid {Status::invalidId, nullptr};
        store(id, invalid);
        co_return invalid;
    }
    // Only loading and loaded entries are reused; a failed one is requested again even without
    // `retry`. A second caller gets the loading entry at once and does not wait for the first
    // request.
    if (!retry) {
        const auto existing = _entries.constFind(id);
        if (existing != _entries.constEnd()
            && (existing->status == Status::loading
                || (existing->status == Status::loaded && existing->result)))
            co_return *existing;
    }
    // Read before store(), whose signal can make a listener change the run; the answer then counts
    // as outdated.
    const quint64 generation = _generation;
    store(id, {Status::loading, nullptr});

    const QPointer<OrvexResearchEvidenceLoader> self(this);
    OrvexResearchEvidenceLoad outcome;
    try {
        // The fetch function is called inside the try block, so an exception it throws before any
        // waiting also becomes a status.
        QCoro::Task<OrvexResearchEvidenceResult> request = _fetch(*run, id);
        OrvexResearchEvidenceResult item = co_await std::move(request);
        outcome = checkedEvidence(std::move(item), *run, id);
    } catch (const SessionExpired &) {
        // The backend client reports a 401 as the end of the session, without its status.
        outcome = {Status::signedOut, nullptr};
    } catch (const ApiFailure &failure) {
        outcome = {evidenceFailureStatus(failure.status()), nullptr};
    } catch (...) {
        outcome = {Status::unavailable, nullptr};
    }
    // An answer for a run or generation that is no longer current is only handed back.
    if (self && !_disposed && _generation == generation && _runId == run)
        store(id, outcome);
    // Uses only the coroutine's own copy, so it works even when the loader was destroyed during
    // the wait.
    co_return outcome;
}

// Sets a flag only: entries stay readable and requests under way run to their end, their outcomes
// going to the caller without being stored.
void OrvexResearchEvidenceLoader::dispose()
{
    _disposed = true;
}

} // namespace orvex

#include "moc_orvex_research_evidence_loader.cpp"
