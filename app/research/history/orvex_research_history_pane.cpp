/*
 * Builds the history pane once and then redraws it from the history controller. User actions go
 * out as controller calls or callbacks; the controller's changed signal comes back through
 * controllerChanged to refresh, which updates the header, notice and compare bar and then leaves
 * the rows, the loading panel or an empty state to refreshBody. The constructor has to build the
 * parts before the first refresh, because refresh uses them without checks. The controller is held
 * by a guarded pointer, so click handlers test it before use.
 */
#include "app/research/history/orvex_research_history_pane.h"

#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_validation.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kRefreshIcon = 0xe5d5;
constexpr char32_t kAddIcon = 0xe145;
constexpr char32_t kHistoryIcon = 0xe889;
constexpr char32_t kErrorIcon = 0xe001;
constexpr char32_t kFilterIcon = 0xef4f;

// The button is made without a parent and gets one from whatever layout or widget takes it in. It
// is also the context of its own connection, so the handler ends with the button. The key becomes
// the object name and has to be Latin-1 text.
KitButton *keyedButton(KitButton::Kind kind, const QString &label, const char *key,
    const QString &accessibleName, std::function<void()> onClick)
{
    auto *button = new KitButton(kind, label);
    button->setObjectName(QLatin1String(key));
    button->setAccessibleName(accessibleName);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onClick));
    return button;
}

// The pane does not wait for the count of new runs.
QCoro::Task<> refreshNewestOf(QPointer<OrvexResearchHistoryController> controller)
{
    // The pointer is a by-value parameter, so the coroutine keeps its own copy after the click
    // handler has returned. It is not tested here: the caller does that just before the call. The
    // result is dropped, which lets the call be spawned as a plain task.
    co_await controller->refreshNewest();
}

} // namespace

// The build functions fill the widget members, which have no default value in the class. Parts are
// added from top to bottom, so the order of the addWidget and addLayout calls is the order on
// screen.
OrvexResearchHistoryPane::OrvexResearchHistoryPane(OrvexResearchHistoryController &controller,
    OrvexResearchGenerationAvailability availability, Callbacks callbacks, QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _availability(std::move(availability)),
      _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("orvex-research-history-pane"));
    // A plain QWidget does not fill its own background by default; with this flag Qt fills it from
    // the palette's Window colour, which is set below.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, surface());
    setPalette(colours);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);
    column->addWidget(buildHeader());
    _banner = new OrvexResearchCautionBox;
    _banner->setObjectName(QStringLiteral("orvex-research-generation-disabled-banner"));
    column->addWidget(_banner);
    column->addWidget(buildFilterRow());
    // Stays an empty layout until a filter is refused, so the notice can come and go without
    // disturbing the parts around it.
    _noticeSlot = new QVBoxLayout;
    _noticeSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_noticeSlot);
    column->addWidget(buildCompareBar());
    column->addWidget(new Hairline);
    _body = new QVBoxLayout;
    _body->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the body the height the other parts leave over.
    column->addLayout(_body, 1);

    // The loading panel and the list stay in the body for the pane's whole life and are only shown
    // or hidden. The empty state is the third occupant and is created and deleted as needed.
    _loading = new QWidget;
    _loading->setObjectName(QStringLiteral("orvex-research-history-loading"));
    auto *loading = new QVBoxLayout(_loading);
    loading->addStretch();
    loading->addWidget(new ProgressRing(24, 2.5, &accent), 0, Qt::AlignHCenter);
    auto *loadingText
        = new StyledText(QStringLiteral("Loading your saved research…"), {12, 400}, &muted);
    loadingText->setAlignment(Qt::AlignCenter);
    loading->addWidget(loadingText);
    loading->addStretch();
    _body->addWidget(_loading);
    _body->addWidget(buildList());

    // A controller that already has a ticker filter shows it in the field from the start.
    if (const auto &symbol = controller.filters().symbol)
        _symbolField->setText(*symbol);
    connect(&controller, &OrvexResearchHistoryController::changed, this,
        &OrvexResearchHistoryPane::controllerChanged);
    // Has to come last: it touches widgets from each of the build functions above.
    refresh();
}

QWidget *OrvexResearchHistoryPane::buildHeader()
{
    // The title keeps the pane's width to itself: at 260 px it and "New research" do not fit on
    // one line, so the button sits below it.
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    row->addWidget(new StyledText(QStringLiteral("Your research"), {15, 700}, &ink), 1);
    _refresh = new KitIconButton(kRefreshIcon, &muted);
    _refresh->setObjectName(QStringLiteral("orvex-research-history-refresh"));
    _refresh->setToolTip(QStringLiteral("Refresh list"));
    _refresh->setAccessibleName(QStringLiteral("Refresh saved research list"));
    // The handler may run after the controller is gone; the guarded pointer is then null and the
    // click does nothing.
    connect(_refresh, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            spawn(_controller, refreshNewestOf(_controller), ignoreFailure);
    });
    row->addWidget(_refresh);
    // The callback is looked up at click time, and a pane given none ignores the click.
    _newResearch = keyedButton(KitButton::Kind::filled, QStringLiteral("New research"),
        "orvex-research-new-run-button", QStringLiteral("New research"), [this] {
            if (_callbacks.onNewResearch)
                _callbacks.onNewResearch();
        });
    _newResearch->setGlyph(kAddIcon);
    column->addWidget(_newResearch, 0, Qt::AlignLeft);
    return header;
}

// Typing alone changes nothing in the controller. The Return key and the Filter button both lead
// to submitFilters, which reads the field at that moment.
QWidget *OrvexResearchHistoryPane::buildFilterRow()
{
    auto *filters = new QWidget;
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _symbolField = new QLineEdit;
    _symbolField->setObjectName(QStringLiteral("orvex-research-filter-symbol-input"));
    _symbolField->setPlaceholderText(QStringLiteral("Filter ticker (e.g. AAPL)"));
    connect(
        _symbolField, &QLineEdit::returnPressed, this, &OrvexResearchHistoryPane::submitFilters);
    row->addWidget(_symbolField, 1);
    auto *apply = keyedButton(KitButton::Kind::outlined, QStringLiteral("Filter"),
        "orvex-research-filter-apply", QStringLiteral("Apply ticker filter"),
        [this] { submitFilters(); });
    apply->setGlyph(kFilterIcon);
    row->addWidget(apply);
    _clearFilters
        = keyedButton(KitButton::Kind::text, QStringLiteral("Clear"), "orvex-research-filter-clear",
            QStringLiteral("Clear history filters"), [this] { clearFilters(); });
    row->addWidget(_clearFilters);
    return filters;
}

// The bar starts without text; refresh fills it and decides whether it shows.
QWidget *OrvexResearchHistoryPane::buildCompareBar()
{
    _compareBar = new QWidget;
    _compareBar->setObjectName(QStringLiteral("orvex-research-compare-bar"));
    auto *row = new QHBoxLayout(_compareBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _compareText = new StyledText(QString(), {12, 600}, &ink);
    // "2 runs selected" takes two lines beside the buttons in a 260 px pane rather than a cut.
    _compareText->setMaxLines(2);
    row->addWidget(_compareText, 1);
    _compareLaunch = keyedButton(KitButton::Kind::filled, QStringLiteral("Compare runs"),
        "orvex-research-compare-launch", QStringLiteral("Compare selected research runs"), [this] {
            // The picks are read again at the click, so the callback gets the controller's present
            // choice in its own order: the run shown as "Compare #1" first, "Compare #2" second.
            const QStringList picks = _controller ? _controller->compareRunIds() : QStringList();
            if (picks.size() == 2 && _callbacks.onCompare)
                _callbacks.onCompare(picks[0], picks[1]);
        });
    row->addWidget(_compareLaunch);
    row->addWidget(keyedButton(KitButton::Kind::text, QStringLiteral("Clear"),
        "orvex-research-compare-clear", QStringLiteral("Clear comparison selection"), [this] {
            if (_controller)
                _controller->clearCompareSelection();
        }));
    return _compareBar;
}

// Rows, the paging error and the "Load older runs" button share one scrolled column, with a
// stretch at the end that keeps a short list at the top.
QWidget *OrvexResearchHistoryPane::buildList()
{
    _list = new QScrollArea;
    _list->setObjectName(QStringLiteral("orvex-research-history-list"));
    _list->setWidgetResizable(true);
    _list->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 12);
    column->setSpacing(8);
    // The rows have a layout to themselves, so a layout index equals the index of the run in the
    // controller's list. refreshRows depends on that; another widget in here would shift it.
    _rows = new QVBoxLayout;
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    column->addLayout(_rows);
    _tail = new QVBoxLayout;
    _tail->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_tail);
    _loadMore = keyedButton(KitButton::Kind::outlined, QStringLiteral("Load older runs"),
        "orvex-research-load-more", QStringLiteral("Load older research runs"), [this] {
            if (_controller)
                spawn(_controller, _controller->loadMore(), ignoreFailure);
        });
    _loadMore->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(_loadMore);
    column->addStretch();
    _list->setWidget(content);
    return _list;
}

// Takes effect at once through a full refresh, since availability decides the New research button,
// the banner and one form of the empty state.
void OrvexResearchHistoryPane::setAvailability(OrvexResearchGenerationAvailability availability)
{
    _availability = std::move(availability);
    refresh();
}

// The key has to carry the same prefix as the one refreshRows uses, or no row is found.
OrvexResearchHistoryRow *OrvexResearchHistoryPane::row(const QString &runId) const
{
    return _rowsById.find(QStringLiteral("orvex-research-history-row-") + runId);
}

// Brings the ticker field in line before the other parts. The field is only ever cleared here,
// never filled, so text the user is typing is not replaced by the active filter.
void OrvexResearchHistoryPane::controllerChanged()
{
    if (!_controller)
        return;
    // An account change or cleared filters leave no filter behind; a refused ticker keeps its
    // text, because its notice is set.
    if (!_controller->filters().isActive() && !_controller->filterNotice()
        && !_symbolField->text().isEmpty())
        _symbolField->clear();
    refresh();
}

// The one null check for the whole pass: refreshBody, refreshRows, refreshTail and showEmptyState
// use the controller without testing it, so they are to be reached only through here.
void OrvexResearchHistoryPane::refresh()
{
    if (!_controller)
        return;
    const OrvexResearchHistoryController &controller = *_controller;
    const bool empty = controller.runs().isEmpty();
    _refresh->setEnabled(!controller.isLoading() && !controller.isRefreshing());
    _newResearch->setVisible(_availability.allowed);
    // The banner needs runs below it. With none, and no error or filter in play, showEmptyState
    // puts the same caution into the body, and both together would say it twice.
    _banner->setVisible(!_availability.allowed && !empty);
    _banner->set(_availability.titleOrFallback(), _availability.message);
    // A refused ticker leaves a notice but may leave no active filter, so the notice alone is
    // enough to offer Clear.
    _clearFilters->setVisible(controller.filters().isActive() || controller.filterNotice());

    // The notice is rebuilt only when its text changes, so repeated refreshes leave it alone.
    // Deleting it also nulls the guarded pointer, which stays null if there is no new text.
    if (controller.filterNotice() != _noticeText) {
        delete _notice;
        _noticeText = controller.filterNotice();
        if (_noticeText) {
            _notice = new Notice(*_noticeText, NoticeTone::caution);
            _notice->setObjectName(QStringLiteral("orvex-research-filter-notice"));
            _noticeSlot->addWidget(_notice);
        }
    }

    const QStringList picks = controller.compareRunIds();
    _compareBar->setVisible(!picks.isEmpty());
    _compareText->setText(orvexResearchCompareBarText(picks.size()));
    // Launching needs exactly two picks; the click handler checks the same condition again.
    _compareLaunch->setEnabled(picks.size() == 2);
    refreshBody();
}

// Shows one of three things: the list whenever there are runs, the loading panel when there are
// none and a load is going on, otherwise the empty state. A reload with runs present therefore
// keeps the list on screen.
void OrvexResearchHistoryPane::refreshBody()
{
    const OrvexResearchHistoryController &controller = *_controller;
    const bool empty = controller.runs().isEmpty();
    const bool loading = empty && controller.isLoading();
    _loading->setVisible(loading);
    _list->setVisible(!empty);
    if (!empty) {
        // Clearing the key along with the widget means a later return to the same empty state
        // builds it again.
        delete _state;
        _stateShown.clear();
        refreshRows();
        refreshTail();
        return;
    }
    // Runs for an empty list as well: no row is taken, but finish() still closes the pass over the
    // keyed rows.
    refreshRows();
    if (loading) {
        delete _state;
        _stateShown.clear();
        return;
    }
    showEmptyState();
}

// The cases are tried in a fixed order: an error first, then an active filter, then whether new
// research is allowed. A failed load under a filter thus offers Retry, not Clear filters. The key
// and the branches below have to keep the same order.
void OrvexResearchHistoryPane::showEmptyState()
{
    const OrvexResearchHistoryController &controller = *_controller;
    const bool filtered = controller.filters().isActive();
    // What the body shows, so the same state is not built again.
    const QString shown = controller.error() ? QStringLiteral("error:") + *controller.error()
        : filtered                           ? QStringLiteral("filtered")
        : _availability.allowed
        ? QStringLiteral("new")
        : QStringLiteral("closed:") + _availability.title + u'\n' + _availability.message;
    // The key holds the message too, so a second error with other words is rebuilt while an equal
    // one keeps its widget and button. The "error:" prefix keeps an error reading "new" apart from
    // the plain "new" state.
    if (_state && shown == _stateShown)
        return;
    delete _state;
    _stateShown = shown;
    if (const auto &error = controller.error()) {
        auto *retry = keyedButton(KitButton::Kind::outlined, QStringLiteral("Retry"),
            "orvex-research-history-retry", QStringLiteral("Retry loading saved research history"),
            [this] {
                if (_controller)
                    spawn(_controller, _controller->loadInitial(), ignoreFailure);
            });
        _state
            = new EmptyState(kErrorIcon, QStringLiteral("Could not load history"), *error, retry);
        _state->setObjectName(QStringLiteral("orvex-research-history-error"));
    } else if (filtered) {
        auto *clear = keyedButton(KitButton::Kind::outlined, QStringLiteral("Clear filters"),
            "orvex-research-empty-clear-filters", QStringLiteral("Clear filters"),
            [this] { clearFilters(); });
        _state = new EmptyState(kHistoryIcon, QStringLiteral("No saved runs match this filter"),
            QStringLiteral("Clear the active filter to browse all of your saved research runs."),
            clear);
    } else if (_availability.allowed) {
        auto *start = keyedButton(KitButton::Kind::filled, QStringLiteral("New research"),
            "orvex-research-empty-new-run", QStringLiteral("Start new research"), [this] {
                if (_callbacks.onNewResearch)
                    _callbacks.onNewResearch();
            });
        _state = new EmptyState(kHistoryIcon, QStringLiteral("No saved research runs yet"),
            QStringLiteral("Start a new research run to build a multi-analyst company dossier."),
            start);
    } else {
        auto *closed = new OrvexResearchCautionBox;
        closed->setObjectName(QStringLiteral("orvex-research-empty-generation-disabled"));
        closed->set(_availability.titleOrFallback(), _availability.message);
        _state = new EmptyState(kHistoryIcon, QStringLiteral("No saved research runs yet"),
            QStringLiteral("Any research runs saved on this account will remain readable here."),
            closed);
    }
    // The error state got its own name above; the other three share this one.
    if (!controller.error())
        _state->setObjectName(QStringLiteral("orvex-research-history-empty"));
    _body->addWidget(_state);
}

// Walks the runs in the controller's order, takes or creates the row for each id, gives it the
// latest data and puts it at the matching layout index. Kept rows hold on to their widget state,
// such as keyboard focus.
void OrvexResearchHistoryPane::refreshRows()
{
    const OrvexResearchHistoryController &controller = *_controller;
    const QStringList picks = controller.compareRunIds();
    const std::optional<QString> &selected = controller.selectedRunId();
    int index = 0;
    for (const OrvexResearchRunSummary &summary : controller.runs()) {
        // The handlers below outlive this loop, so they capture a copy of the id and not the
        // summary, which belongs to the controller's list.
        const QString id = summary.id;
        OrvexResearchHistoryRow *row
            = _rowsById.take(QStringLiteral("orvex-research-history-row-") + id, [this, id] {
                  auto *created = new OrvexResearchHistoryRow;
                  connect(created, &OrvexResearchHistoryRow::selectRequested, this, [this, id] {
                      if (!_controller)
                          return;
                      // The selection is started before the callback is told. The callback is
                      // optional and is given the id, not the row.
                      spawn(_controller, _controller->selectRun(id), ignoreFailure);
                      // A row whose id is no run id cannot be selected, so nothing follows.
                      if (_callbacks.onRunSelected && isValidOrvexResearchUuid(id))
                          _callbacks.onRunSelected(id);
                  });
                  // Only passes the wish on; the row changes its look when a later setRun brings a
                  // new pick index.
                  connect(created, &OrvexResearchHistoryRow::compareToggled, this, [this, id] {
                      if (_controller)
                          _controller->toggleCompareRun(id);
                  });
                  return created;
              });
        // indexOf gives -1 for a run that is not picked, which becomes an empty optional. The
        // first pick gives 0, so 0 must not be read as "none".
        const qsizetype pick = picks.indexOf(id);
        row->setRun(summary, orvexResearchJobStatusText(summary.status, summary.rawStatus),
            selected == id, pick < 0 ? std::nullopt : std::optional<int>(int(pick)));
        // Only rows out of place move: new runs on top leave the others where they are.
        QLayoutItem *item = _rows->itemAt(index);
        // With A, B on screen and N, A, B in the list, N goes in at 0 and then A at 1 and B at 2
        // already match. Removing first matters for a row that sits further down, which would
        // otherwise be in the layout twice; for a row not yet in it, the removal does nothing.
        if (!item || item->widget() != row) {
            _rows->removeWidget(row);
            _rows->insertWidget(index, row);
        }
        ++index;
    }
    // Ends the pass begun by the take() calls, so it has to follow the last of them.
    _rowsById.finish();
}

// Called only while there are runs, as the tail lies inside the list and is hidden with it.
void OrvexResearchHistoryPane::refreshTail()
{
    const OrvexResearchHistoryController &controller = *_controller;
    // As with the filter notice, the error is rebuilt only when its text differs from the one
    // shown.
    if (controller.loadMoreError() != _loadMoreErrorShown) {
        delete _loadMoreError;
        _loadMoreErrorShown = controller.loadMoreError();
        if (_loadMoreErrorShown) {
            _loadMoreError = new Notice(*_loadMoreErrorShown, NoticeTone::error, kErrorIcon,
                NoticeAction {QStringLiteral("Retry older runs"),
                    QStringLiteral("orvex-research-load-more-retry"), [this] {
                        if (_controller)
                            spawn(_controller, _controller->loadMore(), ignoreFailure);
                    }});
            _loadMoreError->setObjectName(QStringLiteral("orvex-research-load-more-error"));
            _tail->addWidget(_loadMoreError);
        }
    }
    _loadMore->setVisible(controller.hasMore());
    // Disabled during a load, so a second click cannot ask for the same page again.
    _loadMore->setEnabled(!controller.isLoadingMore());
    _loadMore->setText(controller.isLoadingMore() ? QStringLiteral("Loading older runs…")
                                                  : QStringLiteral("Load older runs"));
}

// The status filter is passed on unchanged, since this form edits only the ticker. An invalid
// QVariant stands for no filter: an empty field with a status set drops the ticker and keeps the
// status.
void OrvexResearchHistoryPane::submitFilters()
{
    if (!_controller)
        return;
    const auto &status = _controller->filters().status;
    const QString text = _symbolField->text();
    spawn(_controller,
        _controller->applyFilters(status ? QVariant::fromValue(*status) : QVariant(),
            text.isEmpty() ? QVariant() : QVariant(text)),
        ignoreFailure);
}

// Empties the field itself, because controllerChanged leaves the text alone while a notice is set.
// Clearing does not emit returnPressed, so it submits nothing.
void OrvexResearchHistoryPane::clearFilters()
{
    _symbolField->clear();
    if (_controller)
        spawn(_controller, _controller->clearFilters(), ignoreFailure);
}

} // namespace orvex

#include "moc_orvex_research_history_pane.cpp"
