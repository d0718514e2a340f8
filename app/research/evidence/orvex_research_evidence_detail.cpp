/*
 * Keeps one child widget in step with the loader's entry for one evidence id. Each change
 * notification runs rebuild, which reads the entry, asks for a load if there is none, and swaps
 * the child only when the status or the result object differs from what is shown. Loads run as
 * spawned coroutines whose outcome is not read here; it comes back through the loader's changed
 * signal.
 */
#include "app/research/evidence/orvex_research_evidence_detail.h"

#include "base/task_runner.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Parameters are taken by value because the coroutine may outlive its caller's variables, and the
// QPointer reads null once the loader is gone.
QCoro::Task<> loadEvidenceEntry(
    QPointer<OrvexResearchEvidenceLoader> loader, QString evidenceId, bool retry)
{
    if (!loader)
        co_return;
    QCoro::Task<OrvexResearchEvidenceLoad> request = loader->load(std::move(evidenceId), retry);
    co_await std::move(request);
}

} // namespace

OrvexResearchEvidenceDetail::OrvexResearchEvidenceDetail(OrvexResearchEvidenceLoader &loader,
    QString evidenceId, std::optional<QString> pointer, OrvexResearchInputMode inputMode,
    OrvexResearchOpenSource onOpenSource, QWidget *parent)
    : QWidget(parent),
      _loader(&loader),
      _evidenceId(evidenceId.trimmed()),
      _pointer(std::move(pointer)),
      _inputMode(inputMode),
      _onOpenSource(std::move(onOpenSource))
{
    setObjectName(QStringLiteral("orvex-research-evidence-detail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&loader, &OrvexResearchEvidenceLoader::changed, this,
        &OrvexResearchEvidenceDetail::rebuild);
    // Needs the layout set above, since rebuild adds to it. Its contentChanged goes out before a
    // creator can connect.
    rebuild();
}

void OrvexResearchEvidenceDetail::requestLoad(bool retry)
{
    if (retry) {
        spawn(this, loadEvidenceEntry(_loader, _evidenceId, true), ignoreFailure);
        return;
    }
    // After this turn of the event loop, and only if the entry is still missing by then.
    if (_loadPending)
        return;
    _loadPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check, so a later rebuild that finds no entry can queue another
        // request.
        _loadPending = false;
        if (_loader && !_loader->isDisposed() && !_loader->loadFor(_evidenceId))
            spawn(this, loadEvidenceEntry(_loader, _evidenceId, false), ignoreFailure);
    });
}

void OrvexResearchEvidenceDetail::rebuild()
{
    if (!_loader)
        return;
    const std::optional<OrvexResearchEvidenceLoad> entry = _loader->loadFor(_evidenceId);
    if (!entry)
        requestLoad(false);
    const auto status = entry ? entry->status : OrvexResearchEvidenceLoadStatus::loading;
    const bool showsItem = status == OrvexResearchEvidenceLoadStatus::loaded && entry->result;
    const OrvexResearchEvidenceResult *item = showsItem ? entry->result.get() : nullptr;
    // A notification about another item leaves a large snapshot as it is.
    if (_content && _shownStatus == status && _shownItem == item)
        return;
    _shownStatus = status;
    _shownItem = item;
    // The old view is _content itself, so _view must be reset with it or view() would dangle.
    delete _content;
    _view = nullptr;
    if (showsItem) {
        _view = new OrvexResearchEvidenceView(entry->result, _inputMode, _pointer, _onOpenSource);
        _content = _view;
    } else {
        _content = new OrvexResearchEvidenceStateView(status, [this] { requestLoad(true); });
    }
    layout()->addWidget(_content);
    Q_EMIT contentChanged();
}

} // namespace orvex

#include "moc_orvex_research_evidence_detail.cpp"
