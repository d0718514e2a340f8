/*
 * Runs the share-link operations of one run as coroutines that work on state held in one object.
 * Each coroutine takes a ticket of the current run and generation, marks its operation as running,
 * waits for the API and drops the answer if the ticket has gone stale. A preview must come before
 * publishing, since publishing sends the hash and layers that the preview left behind. Creating a
 * link, or losing track of whether a link was created or revoked, leads to a fresh read of the
 * list. Listeners hear of state changes through one signal.
 */
#include "app/research/share/orvex_research_shares_controller.h"

#include "app/research/orvex_research_api.h"
#include "app/research/orvex_research_validation.h"
#include "base/task_outcome.h"

namespace orvex {

namespace {

using Op = OrvexResearchShareOp;
using FailureKind = OrvexResearchShareFailureKind;

// Sorting makes two layer choices comparable as plain lists: choosing debate and then analysts
// gives the same ["analysts", "debate"] as the other order.
QStringList sortedWires(const QList<OrvexResearchShareLayer> &layers)
{
    QStringList wires;
    for (OrvexResearchShareLayer layer : layers)
        wires.append(QString::fromLatin1(research::wireName(layer)));
    wires.sort();
    return wires;
}

} // namespace

OrvexResearchSharesController::OrvexResearchSharesController(
    std::shared_ptr<OrvexResearchApi> research, QObject *parent)
    : QObject(parent), _research(std::move(research))
{
}

void OrvexResearchSharesController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

void OrvexResearchSharesController::setRun(const std::optional<QString> &runId)
{
    // Two empty run ids also count as equal. Because the generation stays the same here, a request
    // already waiting for this run can still deliver its answer.
    if (_disposed || runId == _runId)
        return;
    _runId = runId;
    reset();
}

void OrvexResearchSharesController::reset()
{
    // The run id alone can't expose an old answer when the user goes from run A to B and back to
    // A. The two resets raise the generation from, say, 1 to 3, so a ticket from generation 1 no
    // longer matches.
    ++_generation;
    _selectedLayers.clear();
    _preview.reset();
    _previewedLayers.clear();
    _shares.clear();
    _createdLink.reset();
    // A coroutine whose ticket went stale returns without touching any member, so the running
    // operation has to be cleared here or it would stay set and block previewing, publishing and
    // revoking.
    _operation.reset();
    _message.reset();
    _uncertain = false;
    notify();
}

void OrvexResearchSharesController::toggleLayer(OrvexResearchShareLayer layer, bool on)
{
    // Asking for the state a layer already has does nothing, which keeps duplicates out of the
    // list and leaves a valid preview in place.
    if (_disposed || on == _selectedLayers.contains(layer))
        return;
    if (on)
        _selectedLayers.append(layer);
    else
        _selectedLayers.removeAll(layer);
    // A preview describes one exact set of layers, so any change to the choice requires a new one
    // before publishing.
    _preview.reset();
    _previewedLayers.clear();
    notify();
}

bool OrvexResearchSharesController::isLayerSelected(OrvexResearchShareLayer layer) const
{
    return _selectedLayers.contains(layer);
}

QStringList OrvexResearchSharesController::chosenLayerWires() const
{
    return sortedWires(_selectedLayers);
}

bool OrvexResearchSharesController::canPublish() const
{
    // The layers are compared because a choice can change while a preview is loading: if analysts
    // was requested and debate is added during the wait, the preview that arrives is stored but
    // can't be published. Both lists are sorted, and two empty lists match, so a link without
    // optional layers is possible.
    return !_operation && _preview && _preview->sharingAvailable
        && chosenLayerWires() == _previewedLayers;
}

void OrvexResearchSharesController::forgetCreatedLink()
{
    if (!_createdLink)
        return;
    _createdLink.reset();
    notify();
}

void OrvexResearchSharesController::dispose()
{
    // This flag alone makes waiting answers stale and silences the signal; the generation doesn't
    // need to change.
    _disposed = true;
    _createdLink.reset();
}

std::optional<OrvexResearchSharesController::Ticket> OrvexResearchSharesController::validRun() const
{
    // Callers return at once on an empty result, before they set an operation or a message, so an
    // absent or malformed run id sends no request.
    if (_disposed || !_runId || !isValidOrvexResearchUuid(*_runId))
        return std::nullopt;
    return Ticket {_generation, *_runId};
}

bool OrvexResearchSharesController::stale(
    const QPointer<OrvexResearchSharesController> &self, const Ticket &ticket)
{
    // The pointer must be tested first, because the other checks read members of an object that
    // may have been destroyed during the wait.
    return !self || self->_disposed || self->_generation != ticket.generation
        || self->_runId != ticket.runId;
}

void OrvexResearchSharesController::finishWithMessage(Op operation, QString text, bool isError)
{
    // The message is set and the operation cleared before the single signal, so listeners never
    // see the result while the operation still appears to be running.
    _message = OrvexResearchShareMessage {operation, std::move(text), isError};
    _operation.reset();
    notify();
}

QCoro::Task<> OrvexResearchSharesController::loadShares()
{
    const std::optional<Ticket> ticket = validRun();
    if (!ticket)
        co_return;
    // The existing message is left alone, so the text set by publishing or revoking survives the
    // re-read that follows it. It is replaced only if this read fails.
    _operation = Op::list;
    notify();
    const QPointer<OrvexResearchSharesController> self(this);
    // Kept for the wait: the controller may go first.
    const std::shared_ptr<OrvexResearchApi> research = _research;
    QCoro::Task<QList<OrvexResearchShareRecord>> request = research->listShares(ticket->runId);
    auto [shares, failure] = co_await settle(std::move(request));
    // No member may be touched between the wait and this check, since the controller may no longer
    // exist.
    if (stale(self, *ticket))
        co_return;
    if (failure) {
        finishWithMessage(Op::list,
            orvexResearchShareReadFailureText(
                failure, QStringLiteral("Share links could not be loaded.")),
            true);
        co_return;
    }
    _shares = std::move(*shares);
    _operation.reset();
    notify();
}

QCoro::Task<> OrvexResearchSharesController::requestPreview()
{
    const std::optional<Ticket> ticket = validRun();
    if (!ticket || _operation)
        co_return;
    // Taken before the wait, because the user can toggle layers while the request is running and
    // the answer must be checked against what was asked.
    const QStringList requested = chosenLayerWires();
    _operation = Op::preview;
    _preview.reset();
    _message.reset();
    notify();
    const QPointer<OrvexResearchSharesController> self(this);
    const std::shared_ptr<OrvexResearchApi> research = _research;
    QCoro::Task<OrvexResearchSharePreview> request
        = research->previewShare(ticket->runId, requested);
    auto [preview, failure] = co_await settle(std::move(request));
    if (stale(self, *ticket))
        co_return;
    if (failure) {
        finishWithMessage(Op::preview,
            orvexResearchShareReadFailureText(
                failure, QStringLiteral("The share preview could not be loaded.")),
            true);
        co_return;
    }
    // An answer that names no layers is taken to match the request. Otherwise the sorted lists
    // must be equal: a request for analysts answered with analysts and debate is rejected and
    // leaves nothing to publish.
    QStringList applied = preview->layerWires.isEmpty() ? requested : preview->layerWires;
    applied.sort();
    if (applied != requested) {
        _preview.reset();
        _previewedLayers.clear();
        finishWithMessage(Op::preview,
            QStringLiteral("The preview did not match the layers you chose. Preview again."), true);
        co_return;
    }
    _preview = std::move(preview);
    _previewedLayers = std::move(applied);
    // The preview stays stored so it can still be shown, while its own flag keeps publishing
    // disabled.
    if (!_preview->sharingAvailable) {
        finishWithMessage(
            Op::preview, QStringLiteral("This research cannot be shared right now."), true);
        co_return;
    }
    _operation.reset();
    notify();
}

QCoro::Task<> OrvexResearchSharesController::publish()
{
    const std::optional<Ticket> ticket = validRun();
    if (!ticket || !_preview || !canPublish())
        co_return;
    _operation = Op::publish;
    _message.reset();
    _uncertain = false;
    notify();
    const QPointer<OrvexResearchSharesController> self(this);
    const std::shared_ptr<OrvexResearchApi> research = _research;
    // The hash and layers come from the preview, not from the current selection, which ties the
    // request to the view that was shown.
    QCoro::Task<OrvexResearchShareCreated> request
        = research->createShare(ticket->runId, _preview->projectionHash, _previewedLayers);
    auto [created, failure] = co_await settle(std::move(request));
    if (stale(self, *ticket))
        co_return;
    if (!failure) {
        _createdLink = std::move(created);
        // The preview is used up by a successful publish, so another link needs another preview.
        _preview.reset();
        _previewedLayers.clear();
        finishWithMessage(Op::publish,
            QStringLiteral("Link created. Copy it now: it is shown only once."), false);
        // Nothing is read from the controller after this wait, so no second stale check is needed.
        co_await loadShares();
        co_return;
    }
    switch (classifyOrvexResearchShareFailure(failure)) {
    case FailureKind::notSent:
        finishWithMessage(Op::publish, orvexResearchShareNotSentText(failure), true);
        co_return;
    case FailureKind::refused:
        // Other refusals keep the preview, so publishing can be tried again without loading it
        // anew. A changed projection makes its hash useless.
        if (orvexResearchShareProjectionChanged(failure)) {
            _preview.reset();
            _previewedLayers.clear();
        }
        finishWithMessage(Op::publish, orvexResearchShareRefusalText(failure), true);
        co_return;
    case FailureKind::unclear:
        // Stays set through the list read below, until the next publish starts or the state is
        // reset.
        _uncertain = true;
        finishWithMessage(Op::publish,
            QStringLiteral("The server did not confirm the link. It may or may not exist; the list "
                           "below was re-read. It was not retried automatically."),
            true);
        co_await loadShares();
        co_return;
    }
}

// The id is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first wait.
QCoro::Task<> OrvexResearchSharesController::revoke(QString shareId)
{
    const std::optional<Ticket> ticket = validRun();
    if (!ticket || _operation)
        co_return;
    _operation = Op::revoke;
    _message.reset();
    notify();
    const QPointer<OrvexResearchSharesController> self(this);
    const std::shared_ptr<OrvexResearchApi> research = _research;
    QCoro::Task<OrvexResearchShareRecord> request = research->revokeShare(ticket->runId, shareId);
    auto [record, failure] = co_await settle(std::move(request));
    if (stale(self, *ticket))
        co_return;
    if (!failure) {
        // The record is replaced in place, which keeps the list order; an id that isn't in the
        // list adds nothing.
        for (OrvexResearchShareRecord &shown : _shares) {
            if (shown.id == record->id)
                shown = *record;
        }
        if (_createdLink && _createdLink->id == record->id)
            _createdLink.reset();
        // An answer without a failure isn't proof of revocation, so the record's own active flag
        // decides which message is shown.
        if (record->active)
            finishWithMessage(
                Op::revoke, QStringLiteral("The server did not revoke this link."), true);
        else
            finishWithMessage(Op::revoke,
                QStringLiteral("Link revoked. Anyone who opens it now sees nothing."), false);
        co_return;
    }
    switch (classifyOrvexResearchShareFailure(failure)) {
    case FailureKind::notSent:
        finishWithMessage(Op::revoke, orvexResearchShareNotSentText(failure), true);
        co_return;
    case FailureKind::refused:
        finishWithMessage(Op::revoke, orvexResearchShareRefusalText(failure), true);
        co_return;
    case FailureKind::unclear:
        finishWithMessage(Op::revoke,
            QStringLiteral("The server did not confirm the revocation. The list below was re-read "
                           "and shows the link's current status."),
            true);
        // Until this read succeeds, the list still holds the record as it was before the request.
        co_await loadShares();
        co_return;
    }
}

} // namespace orvex

#include "moc_orvex_research_shares_controller.cpp"
