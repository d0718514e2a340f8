/*
 * Shows the call ledger of a controller and turns button clicks into its operations. The widgets
 * are built once in the constructor; after that, refresh decides from the controller's state which
 * of them are visible. Clicks start loads or a cancel, the controller emits its change signal, and
 * that leads back to refresh. Call tiles are kept in step with the controller's list and extended
 * where possible, so loading another page doesn't rebuild those already shown.
 */
#include "app/research/inspect/orvex_research_call_ledger_view.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/inspect/orvex_research_call_ledger_controller.h"
#include "app/research/inspect/orvex_research_call_tile.h"
#include "app/research/inspect/orvex_research_call_tile_stack.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

using Status = OrvexResearchLedgerStatus;

KitButton *ledgerButton(KitButton::Kind kind, const QString &label, const char *key)
{
    auto *button = new KitButton(kind, label);
    button->setObjectName(QLatin1String(key));
    return button;
}

// Lines the parts up from the left, with the stretch taking the remaining width. The layout makes
// the row their parent, so hiding or deleting the row covers them all.
QWidget *ledgerRow(std::initializer_list<QWidget *> parts)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget *part : parts)
        line->addWidget(part, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

} // namespace

// The order in which widgets are added to the column is their order on screen. Several of them
// exclude each other by state, so they share the column and are shown or hidden, not created on
// demand.
OrvexResearchCallLedgerView::OrvexResearchCallLedgerView(
    OrvexResearchCallLedgerController &controller, QWidget *parent)
    : QWidget(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("orvex-research-call-ledger"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _column = builderColumn(this, 8);
    _column->setAlignment(Qt::AlignTop);

    _load = ledgerButton(KitButton::Kind::outlined, QStringLiteral("Load model calls"),
        "orvex-research-ledger-load");
    connect(_load, &QAbstractButton::clicked, this, [this] {
        // The task's failure can be ignored because a failed fetch is caught by the controller and
        // shown through its status and error text.
        if (_controller)
            spawn(_controller, _controller->loadFirst(), ignoreFailure);
    });
    _column->addWidget(_load, 0, Qt::AlignLeft);
    _empty = inspectText(QStringLiteral("No model calls have been recorded for this run."), &muted,
        {12}, QStringLiteral("orvex-research-ledger-empty"));
    _column->addWidget(_empty);
    _stack = new OrvexResearchCallTileStack;
    _column->addWidget(_stack);

    // Needs no member: it sits in the loading row and is shown and hidden with it.
    auto *stop = ledgerButton(
        KitButton::Kind::text, QStringLiteral("Stop"), "orvex-research-ledger-cancel");
    connect(stop, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->cancel();
    });
    _loading = ledgerRow({new ProgressRing(14, 2, &muted),
        inspectText(QStringLiteral("Loading model calls…"), &muted), stop});
    _column->addWidget(_loading);

    _error = inspectText({}, &negative, {12}, QStringLiteral("orvex-research-ledger-error"));
    auto *retryButton = ledgerButton(
        KitButton::Kind::text, QStringLiteral("Try again"), "orvex-research-ledger-retry");
    connect(retryButton, &QAbstractButton::clicked, this, &OrvexResearchCallLedgerView::retry);
    _failure = ledgerRow({_error, retryButton});
    _column->addWidget(_failure);

    _more = ledgerButton(
        KitButton::Kind::text, QStringLiteral("Load more calls"), "orvex-research-ledger-more");
    connect(_more, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller, _controller->loadMore(), ignoreFailure);
    });
    _column->addWidget(_more, 0, Qt::AlignLeft);
    _limit = inspectText({}, &muted, {12}, QStringLiteral("orvex-research-ledger-limit"));
    _column->addWidget(_limit);

    // Connected after every widget exists, since refresh touches them all. The direct call that
    // follows is needed because the signal reports only later changes, while the controller may
    // already hold calls.
    connect(&controller, &OrvexResearchCallLedgerController::changed, this,
        &OrvexResearchCallLedgerView::refresh);
    refresh();
}

void OrvexResearchCallLedgerView::refresh()
{
    if (!_controller)
        return;
    const OrvexResearchCallLedgerController &ledger = *_controller;
    const Status status = ledger.status();
    const bool noCalls = ledger.calls().isEmpty();
    // Runs on each change, including the one that announces loading; when no call is new it adds
    // no tile.
    syncTiles();
    // Offered again after a first load is stopped, because cancelling with no page loaded returns
    // the status to idle.
    _load->setVisible(status == Status::idle && noCalls);
    _empty->setVisible(status == Status::loaded && noCalls);
    _loading->setVisible(status == Status::loading);
    _failure->setVisible(status == Status::failed);
    if (status == Status::failed) {
        _error->setText(
            ledger.error().value_or(QStringLiteral("Model call details could not be loaded.")));
    }
    // Stays available after a later page fails, as the cursor is kept. When the first page fails
    // there is no cursor, so only the retry row shows.
    _more->setVisible(status != Status::loading && ledger.hasMore()
        && ledger.pagesLoaded() < OrvexResearchCallLedgerController::kPageLimit);
    _limit->setVisible(ledger.reachedPageLimit());
    // The count is taken from the list, not computed from the limits: 20 pages of 50 give at most
    // 1000 calls, and fewer when pages are short or overlap.
    if (ledger.reachedPageLimit()) {
        _limit->setText(QStringLiteral("Showing the first %1 calls. More are recorded but are not "
                                       "loaded here.")
                            .arg(ledger.calls().size()));
    }
}

// Compares the shown ids with the start of the controller's list. With [a, b] shown, a list [a, b,
// c] adds just a tile for c, while a list [x] clears the stack and builds x anew. Only ids are
// compared, so a tile already shown is not updated.
void OrvexResearchCallLedgerView::syncTiles()
{
    const QList<OrvexResearchCallRecord> &calls = _controller->calls();
    // The length test comes first and also keeps the index in the loop below within the list.
    bool extendsShown = calls.size() >= _shownIds.size();
    for (qsizetype i = 0; extendsShown && i < _shownIds.size(); ++i)
        extendsShown = calls[i].id == _shownIds[i];
    if (!extendsShown)
        clearTiles();
    // After clearing, the shown ids are empty, so this takes the whole list; otherwise it takes
    // only the new tail.
    const QList<OrvexResearchCallTile *> added = _stack->append(calls.mid(_shownIds.size()));
    for (OrvexResearchCallTile *tile : added) {
        _tiles.insert(tile->callId(), tile);
        _shownIds.append(tile->callId());
    }
    // An empty stack would still take the spacing of a row.
    _stack->setVisible(!_shownIds.isEmpty());
}

// All three are emptied together: the map holds pointers to the stack's tiles, and leftover ids
// would make the next sync skip calls that have no tile.
void OrvexResearchCallLedgerView::clearTiles()
{
    _stack->clear();
    _tiles.clear();
    _shownIds.clear();
}

// With no calls loaded it starts over from the first page. Otherwise it resumes at the kept
// cursor, so the calls on screen stay while the failed page is fetched again.
void OrvexResearchCallLedgerView::retry()
{
    if (!_controller)
        return;
    spawn(_controller,
        _controller->calls().isEmpty() ? _controller->loadFirst() : _controller->loadMore(),
        ignoreFailure);
}

} // namespace orvex

#include "moc_orvex_research_call_ledger_view.cpp"
