/*
 * Loads the comparison of two runs and publishes it as a status, an optional result and an
 * optional error, with changed() sent after an update. compare() checks the ids, asks the fetch
 * function and accepts the answer if it is still wanted and holds both runs. A generation number
 * ties an answer to its request: a later compare() or a reset() raises it, and older answers are
 * dropped. After dispose() answers are dropped too and no signal is sent.
 */
#include "app/research/compare/orvex_research_comparison_controller.h"

#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_validation.h"

#include <QPointer>
#include <QSet>

namespace orvex {

namespace {

const QString kCannotCompare = QStringLiteral(
    "These two runs cannot be compared. Choose two different saved runs from your own history.");
const QString kNotLoaded = QStringLiteral("The comparison could not be loaded. Try again.");

// Parameters are taken by value so that the coroutine owns them; the API object stays alive until
// the answer is in.
QCoro::Task<OrvexResearchComparison> readComparison(
    std::shared_ptr<OrvexResearchApi> research, QString left, QString right)
{
    co_return co_await research->compareRuns(std::move(left), std::move(right));
}

QString comparisonErrorFor(std::optional<int> status)
{
    if (status == 401)
        return QStringLiteral("Sign in again to compare your research.");
    if (status == 429)
        return QStringLiteral("Too many requests. Try again shortly.");
    if (status && *status >= 500)
        return kNotLoaded;
    // Other codes such as 404, and a failure without a status, end here.
    return kCannotCompare;
}

// The server's answer must hold exactly the two runs asked for.
bool holdsExactly(const OrvexResearchComparison &answer, const QString &left, const QString &right)
{
    // Two entries whose ids include both requested ones leave no room for a stranger or a repeat,
    // as compare() has ruled out left equal to right. Their order does not matter.
    if (answer.runs.size() != 2)
        return false;
    QSet<QString> ids;
    for (const OrvexResearchComparedRun &side : answer.runs)
        ids.insert(side.run.id);
    return ids.contains(left) && ids.contains(right);
}

} // namespace

OrvexResearchComparisonController::OrvexResearchComparisonController(Fetch fetch, QObject *parent)
    : QObject(parent), _fetch(std::move(fetch))
{
}

std::unique_ptr<OrvexResearchComparisonController> OrvexResearchComparisonController::fromApi(
    std::shared_ptr<OrvexResearchApi> research, QObject *parent)
{
    return std::make_unique<OrvexResearchComparisonController>(
        [research](QString left, QString right) {
            return readComparison(research, std::move(left), std::move(right));
        },
        parent);
}

QCoro::Task<> OrvexResearchComparisonController::compare(QString leftRunId, QString rightRunId)
{
    const QString left = leftRunId.trimmed();
    const QString right = rightRunId.trimmed();
    // Raised before the ids are checked, so even a rejected request makes an earlier answer still
    // in flight stale.
    const int generation = ++_generation;
    _leftRunId = left;
    _comparison.reset();
    if (!isValidOrvexResearchUuid(left) || !isValidOrvexResearchUuid(right) || left == right) {
        fail(kCannotCompare);
        co_return;
    }
    _status = OrvexResearchComparisonStatus::loading;
    _errorMessage.reset();
    notify();
    // The controller may be destroyed during the await. The guarded pointer then turns null, and
    // current() tests it before touching a member.
    QPointer<OrvexResearchComparisonController> self(this);
    const auto current
        = [&] { return self && !self->_disposed && self->_generation == generation; };
    try {
        QCoro::Task<OrvexResearchComparison> request = _fetch(left, right);
        OrvexResearchComparison answer = co_await std::move(request);
        if (!current())
            co_return;
        if (!holdsExactly(answer, left, right)) {
            fail(kCannotCompare);
            co_return;
        }
        _comparison = std::move(answer);
        _status = OrvexResearchComparisonStatus::loaded;
        notify();
    } catch (const OrvexResearchApiException &failure) {
        // A failure of an outdated request is dropped like its answer, so it cannot overwrite
        // newer state.
        if (current())
            fail(comparisonErrorFor(failure.statusCode()));
    } catch (...) {
        if (current())
            fail(kNotLoaded);
    }
}

void OrvexResearchComparisonController::reset()
{
    ++_generation;
    _leftRunId.reset();
    _comparison.reset();
    _errorMessage.reset();
    _status = OrvexResearchComparisonStatus::idle;
    notify();
}

void OrvexResearchComparisonController::dispose()
{
    _disposed = true;
}

void OrvexResearchComparisonController::fail(const QString &message)
{
    _status = OrvexResearchComparisonStatus::failed;
    _errorMessage = message;
    notify();
}

void OrvexResearchComparisonController::notify()
{
    if (!_disposed)
        emit changed();
}

} // namespace orvex

#include "moc_orvex_research_comparison_controller.cpp"
