/*
 * Holds the state behind the managers page and fetches it in coroutines. A change of state ends in
 * changed(), or in gridChanged() for filter and sort, and the view then reads the new values
 * through the getters. Late answers are told apart in two ways: list loads by a generation number,
 * detail records by comparing their slug with the manager now open.
 */
#include "app/markets/gurus/gurus_controller.h"

#include "app/core/endpoints/market_pages_endpoints.h"
#include "app/markets/gurus/gurus_rules.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

// runLoad() and fetchDetail() catch their own failures, so spawn() gets a handler that does
// nothing.
void ignoreGuruFailure(std::exception_ptr)
{
}

// The consensus, or the empty one when it fails: the managers still show.
QCoro::Task<ConsensusPayload> consensusOrEmpty(OrvexApi &api)
{
    try {
        co_return co_await endpoints::guruConsensus(api);
    } catch (...) {
        co_return ConsensusPayload::empty();
    }
}

} // namespace

GurusController::GurusController(OrvexApi &api, QObject *parent) : QObject(parent), _api(api)
{
}

QList<Guru> GurusController::shownGurus() const
{
    return gurus::filteredAndSorted(_gurus, _filter, _sort);
}

void GurusController::load()
{
    // Makes a load still under way stale: with 1 running, this one becomes 2 and the answer to 1
    // is dropped.
    const int generation = ++_generation;
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    spawn(this, runLoad(generation), ignoreGuruFailure);
}

QCoro::Task<> GurusController::runLoad(int generation)
{
    QPointer<GurusController> self(this);
    // Both start at once.
    QCoro::Task<QList<Guru>> managers = endpoints::gurus(_api);
    QCoro::Task<ConsensusPayload> consensus = consensusOrEmpty(_api);
    try {
        QList<Guru> loaded = co_await std::move(managers);
        ConsensusPayload agreed = co_await std::move(consensus);
        // `self` is tested first, since the controller may be gone after a wait and _generation
        // could not be read then. Both lists are stored after both waits, so the old pair stays
        // until the new one is complete.
        if (!self || generation != _generation)
            co_return;
        _gurus = std::move(loaded);
        _consensus = std::move(agreed);
    } catch (...) {
        if (!self || generation != _generation)
            co_return;
        _error = failureText(std::current_exception());
    }
    _loading = false;
    Q_EMIT changed();
}

void GurusController::setTab(Tab tab)
{
    if (tab == _tab)
        return;
    _tab = tab;
    Q_EMIT changed();
}

void GurusController::setFilter(const QString &filter)
{
    if (filter == _filter)
        return;
    _filter = filter;
    Q_EMIT gridChanged();
}

void GurusController::setSort(const QString &sort)
{
    if (sort == _sort)
        return;
    _sort = sort;
    Q_EMIT gridChanged();
}

void GurusController::selectGuru(const Guru &guru)
{
    _selected = guru;
    _detailLoading = true;
    if (const auto cachedRecord = _detailCache.constFind(guru.slug());
        cachedRecord != _detailCache.constEnd()) {
        _selected = *cachedRecord;
        _detailLoading = false;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    spawn(this, fetchDetail(guru.slug()), ignoreGuruFailure);
}

// `slug` is taken by value, because the coroutine can outlive the caller's argument.
QCoro::Task<> GurusController::fetchDetail(QString slug)
{
    QPointer<GurusController> self(this);
    try {
        Guru full = co_await endpoints::guruDetail(_api, slug);
        if (!self)
            co_return;
        // Kept even if the user has moved on, so that opening this manager again needs no request.
        _detailCache.insert(slug, full);
        if (_selected && _selected->slug() == slug) {
            _selected = std::move(full);
            _detailLoading = false;
            Q_EMIT changed();
        }
    } catch (...) {
        // Silent: the list record stays. Only the manager still shown stops its spinner.
        if (self && _selected && _selected->slug() == slug) {
            _detailLoading = false;
            Q_EMIT changed();
        }
    }
}

void GurusController::back()
{
    // With nothing selected, a fetch still running fills the cache but doesn't reopen the detail
    // view.
    _selected.reset();
    _detailLoading = false;
    Q_EMIT changed();
}

} // namespace orvex

#include "moc_gurus_controller.cpp"
