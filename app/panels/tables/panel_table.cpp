/*
 * Joins a table widget's saved configuration with the rows of its feed, and handles sorting,
 * column edits, CSV export and adding favourites. Edits go through commit(), which shows the new
 * configuration at once as pending, sends it as an operation and takes it back if it isn't
 * applied. Code that needs the current columns or sorts reads effectiveConfig(), which prefers the
 * pending edit to the widget's own. The longer actions are coroutines that check through a
 * QPointer, after each wait, that the table still exists before touching its members.
 */
#include "app/panels/tables/panel_table.h"

#include "app/core/api_failure.h"
#include "app/panels/tables/panel_column_picker.h"
#include "app/panels/tables/panel_screen_funnel.h"
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/panel_table_grid.h"
#include "app/panels/tables/panel_table_view.h"
#include "app/panels/tables/table_format.h"
#include "app/shared/favorites_store.h"
#include "app/ui/snack_bar.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr Millis kSnackDuration {3000};

// Rethrows the exception to learn its type. A failed save from savePanelTableCsv() is a
// runtime_error and gives the file's own error text; a thrown value of an unknown type gives the
// general sentence.
QString failureReason(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace

// Has no wait of its own: it runs to its end when called, while the dialog spins its own event
// loop. An exception is kept in the task and surfaces at the caller's co_await.
QCoro::Task<std::optional<QString>> savePanelTableCsv(
    QWidget *parent, QString fileName, QString text)
{
    const QString path
        = QFileDialog::getSaveFileName(parent, QString(), fileName, QStringLiteral("CSV (*.csv)"));
    // An empty path means that the dialog was cancelled, which is not a failure: the caller gets
    // nullopt.
    if (path.isEmpty())
        co_return std::nullopt;
    QFile file(path);
    // Truncate drops the old content when an existing file is chosen; write() reports failure as
    // -1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error(file.errorString().toStdString());
    co_return path;
}

PanelTable::PanelTable(const PanelsScope &scope, PanelTabRef tab, PanelWidget widget,
    PanelTableCsvSaver saveCsv, QWidget *parent)
    : QWidget(parent),
      _scope(scope),
      _tab(std::move(tab)),
      _widget(std::move(widget)),
      _saveCsv(std::move(saveCsv))
{
    setObjectName(QStringLiteral("panel-table-") + _widget.id());
    // A plain QWidget takes no focus by default, and the export shortcut works only with the focus
    // inside the table.
    setFocusPolicy(Qt::ClickFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const PanelTableConfig config = PanelTableConfig::fromWidget(_widget);
    setAccessibleName(config.title + QStringLiteral(" data"));
    _feed
        = new PanelTableFeed(_scope.api, _scope.clock, _tab->id(), _widget.id(), _scope.visibility,
            {.fullInterval = kFullInterval,
                .queryKey = config.queryKey(),
                .quoteColumnIds = tableQuoteColumnIds(config.columns),
                .onFullLoaded = [this] { spawn(this, loadFunnel(), ignoreFailure); }},
            this);
    connect(_feed, &PanelTableFeed::changed, this, &PanelTable::feedChanged);
    // While attach() runs, _initialising makes feedChanged() return early; the single rebuild()
    // below covers whatever arrived by then.
    _feed->attach();
    _initialising = false;
    rebuild();
}

PanelTable::~PanelTable() = default;

void PanelTable::feedChanged()
{
    if (_initialising)
        return;
    if (const auto &data = _feed->data()) {
        // Rows that left the data also leave the selection, so later actions can't count companies
        // no longer listed. Without data the selection is kept.
        QSet<QString> present;
        for (const PanelTableRow &row : data->rows)
            present.insert(row.id);
        _selected.intersect(present);
    }
    rebuild();
}

// Only stores the tab. As setWidget() looks in it for a matching screen definition, a caller that
// changes both should set the tab first.
void PanelTable::setTab(PanelTabRef tab)
{
    _tab = std::move(tab);
}

void PanelTable::setWidget(PanelWidget widget)
{
    _widget = std::move(widget);
    const PanelTableConfig config = PanelTableConfig::fromWidget(_widget);
    _feed->update(config.queryKey(), tableQuoteColumnIds(config.columns));
    if (_feed->data() && config.isScreen()) {
        const std::optional<PanelWidget> match = screenDefinitionFor(_tab, config.screenFilters());
        // Fetches again only if another definition matches now, or if one appeared or vanished:
        // none before and "w7" now differ, "w7" twice does not.
        if ((match ? std::optional(match->id()) : std::nullopt) != _funnelWidgetId)
            spawn(this, loadFunnel(), ignoreFailure);
    }
    // effectiveConfig() already passes over an edit made on other JSON, but dropping it here keeps
    // it from coming back should the widget return to that earlier JSON.
    if (_pending && !panel_json::jsonEquals(*_pendingRaw, _widget.json())) {
        _pending.reset();
        _pendingRaw.reset();
    }
    rebuild();
}

// A pending edit counts only while the widget's JSON is still the one it was made on. _pending and
// _pendingRaw are set and cleared together, so testing the first is enough to read the second.
PanelTableConfig PanelTable::effectiveConfig() const
{
    if (_pending && panel_json::jsonEquals(*_pendingRaw, _widget.json()))
        return *_pending;
    return PanelTableConfig::fromWidget(_widget);
}

QList<PanelTableColumn> PanelTable::resolvedColumns() const
{
    return resolvedTableColumns(effectiveConfig(), _feed->data());
}

QList<PanelTableRow> PanelTable::orderedRows() const
{
    if (!_feed->data())
        return {};
    const PanelTableConfig config = effectiveConfig();
    // The fixed column is put in front, as in runExport(), so sorting and the file work from the
    // same list.
    QList<PanelTableColumn> columns {tableFixedColumn(config)};
    columns.append(resolvedColumns());
    return sortTableRows(_feed->data()->rows, config.sorts, columns);
}

void PanelTable::commit(const PanelTableConfig &next)
{
    // An edit that changes nothing, such as choosing the sort already in force, sends no
    // operation.
    if (next == effectiveConfig())
        return;
    // Must be stored before sendCommit() starts: that coroutine runs at once up to its first wait,
    // and without runOperations it reaches the undo step inside this very call.
    _pending = next;
    _pendingRaw = _widget.json();
    rebuild();
    spawn(this, sendCommit(next), ignoreFailure);
}

QCoro::Task<> PanelTable::sendCommit(PanelTableConfig next)
{
    boost::json::array operations {boost::json::object {{"op", "update_table"},
        {"widget_id", _widget.id().toStdString()}, {"table", next.toRecipe()}}};
    QPointer<PanelTable> alive(this);
    // Stays false if there is no runOperations, if it throws, or if the outcome has another
    // status; all three lead to the undo below.
    bool applied = false;
    try {
        if (_scope.runOperations) {
            QCoro::Task<PanelCommandOutcome> running
                = _scope.runOperations(_tab->id(), std::move(operations));
            const PanelCommandOutcome outcome = co_await std::move(running);
            applied = outcome.status == PanelOutcomeStatus::applied;
        }
    } catch (...) {
    }
    // Undoes only its own edit. If sort A is sent, then sort B, and A fails, _pending holds B and
    // stays. After success the pending edit remains until setWidget() brings the changed JSON.
    if (!alive || applied || !_pending || !(*_pending == next))
        co_return;
    // Not applied: the table shows the widget's own configuration again.
    _pending.reset();
    _pendingRaw.reset();
    rebuild();
}

void PanelTable::sortBy(const QString &columnId, bool shift)
{
    const PanelTableConfig config = effectiveConfig();
    // The first argument of copyWith() is the columns and the second the sorts; nullopt keeps what
    // is there.
    commit(config.copyWith(std::nullopt, cycleTableSort(config.sorts, columnId, shift)));
}

// runColumnAction() compares these ids as text, including their beginnings and endings, so both
// must change together.
QList<PanelTable::MenuItem> PanelTable::columnMenu(const QString &columnId) const
{
    const PanelTableConfig config = effectiveConfig();
    QList<MenuItem> items {
        {QStringLiteral("sortAscending"), QStringLiteral("Sort ascending · Primary")},
        {QStringLiteral("sortDescending"), QStringLiteral("Sort descending · Primary")},
        {QStringLiteral("sortAscendingSecond"), QStringLiteral("Sort ascending · Secondary")},
        {QStringLiteral("sortDescendingSecond"), QStringLiteral("Sort descending · Secondary")}};
    if (std::any_of(config.sorts.begin(), config.sorts.end(),
            [&columnId](const TableSort &sort) { return sort.columnId == columnId; }))
        items.append({QStringLiteral("removeSort"), QStringLiteral("Remove this sort")});
    qsizetype index = -1;
    for (qsizetype i = 0; i < config.columns.size(); ++i)
        if (config.columns[i].id() == columnId && index < 0)
            index = i;
    // A column that isn't among the configured ones can still be sorted, but neither moved nor
    // removed.
    if (index < 0)
        return items;
    // With three columns, index 0 gets false for moving left, and index 2 gets false for moving
    // right, as 3 < 3 fails. A sole column gets false for removal.
    items.append({QStringLiteral("moveLeft"), QStringLiteral("Move left"), index > 0});
    items.append({QStringLiteral("moveRight"), QStringLiteral("Move right"),
        index + 1 < config.columns.size()});
    items.append(
        {QStringLiteral("remove"), QStringLiteral("Remove column"), config.columns.size() > 1});
    return items;
}

void PanelTable::runColumnAction(const QString &columnId, const QString &action)
{
    const PanelTableConfig config = effectiveConfig();
    // "sortAscendingSecond" passes this test, counts as ascending and, by its ending, as not
    // primary. "removeSort" doesn't begin with "sort" and goes on to its own branch.
    if (action.startsWith(u"sort")) {
        const bool ascending = action.startsWith(u"sortAscending");
        commit(config.copyWith(std::nullopt,
            setTableSort(config.sorts, columnId,
                ascending ? TableSortDirection::asc : TableSortDirection::desc,
                !action.endsWith(u"Second"))));
    } else if (action == u"removeSort") {
        QList<TableSort> sorts;
        for (const TableSort &sort : config.sorts)
            if (sort.columnId != columnId)
                sorts.append(sort);
        commit(config.copyWith(std::nullopt, sorts));
    } else if (action == u"moveLeft" || action == u"moveRight") {
        qsizetype index = -1;
        for (qsizetype i = 0; i < config.columns.size(); ++i)
            if (config.columns[i].id() == columnId && index < 0)
                index = i;
        const qsizetype target = index + (action == u"moveLeft" ? -1 : 1);
        // The index needs its own test: an unknown column has -1, and moving that right gives
        // target 0, which looks valid. The last of three columns moved right gives target 3 and
        // stops here.
        if (index < 0 || target < 0 || target >= config.columns.size())
            return;
        commit(config.copyWith(
            reorderTableColumns(config.columns, columnId, config.columns[target].id()),
            std::nullopt));
    } else if (action == u"remove") {
        commit(removeTableColumn(config, columnId));
    }
}

void PanelTable::addColumn()
{
    spawn(this, runAddColumn(), ignoreFailure);
}

QCoro::Task<> PanelTable::runAddColumn()
{
    // The picker's test keeps a copy of this configuration, so what it marks as present stays as
    // it was at opening.
    const PanelTableConfig atOpening = effectiveConfig();
    QPointer<PanelTable> alive(this);
    QCoro::Task<std::optional<PanelMetricEntry>> picking = showPanelColumnPicker(
        this, _scope.api, [atOpening](const QString &id) { return tableHasMetric(atOpening, id); });
    const std::optional<PanelMetricEntry> picked = co_await std::move(picking);
    if (!alive || !picked)
        co_return;
    // Read afresh, because the table may have changed while the picker was open; adding to
    // atOpening would undo those changes.
    commit(addTableColumn(effectiveConfig(), *picked));
}

void PanelTable::exportCsv()
{
    // The shortcut calls this without looking at the state, so a running export, missing data and
    // an empty table are all turned away here.
    if (_exporting || !_feed->data() || _feed->data()->rows.isEmpty())
        return;
    spawn(this, runExport(), ignoreFailure);
}

QCoro::Task<> PanelTable::runExport()
{
    // Columns, rows and text are fixed before the wait: the file and the count in the message
    // match the table at the request, even if the feed brings new rows meanwhile.
    const PanelTableConfig config = effectiveConfig();
    QList<PanelTableColumn> columns {tableFixedColumn(config)};
    columns.append(resolvedColumns());
    const QList<PanelTableRow> rows = orderedRows();
    const QString text = tableCsvFile(columns, rows);
    // Set before the saver is called, since its dialog may run an event loop in which a second
    // request could arrive.
    _exporting = true;
    rebuild();
    QPointer<PanelTable> alive(this);
    std::optional<QString> message;
    try {
        QCoro::Task<std::optional<QString>> saving = _saveCsv(tableCsvFileName(config.title), text);
        // A cancelled save gives no path, so no message appears.
        if (const std::optional<QString> path = co_await std::move(saving))
            message = tableExportMessage(rows.size());
    } catch (...) {
        message
            = QStringLiteral("Could not save the file: ") + failureReason(std::current_exception());
    }
    if (!alive)
        co_return;
    _exporting = false;
    rebuild();
    if (message)
        snack(*message);
}

void PanelTable::addToFavorites()
{
    if (_addingFavorites || _selected.isEmpty())
        return;
    spawn(this, runFavorites(), ignoreFailure);
}

QCoro::Task<> PanelTable::runFavorites()
{
    QList<Stock> stocks;
    // Walks the ordered rows rather than the selection set, so favourites are added in the order
    // the table shows.
    for (const PanelTableRow &row : orderedRows())
        if (_selected.contains(row.id))
            stocks.append(Stock({.symbol = row.symbol, .name = row.name}));
    // Returns before the flag is set, so a selection that matches no row can't leave the table
    // marked as busy.
    if (stocks.isEmpty())
        co_return;
    _addingFavorites = true;
    rebuild();
    QPointer<PanelTable> alive(this);
    // Through the client's favourites, so that every view of them follows.
    FavoritesStore &favorites = FavoritesStore::of(_scope.api);
    QStringList added;
    std::optional<QString> failure;
    // One at a time, stopping at the first failure. If the second of three fails, the message gets
    // one added symbol, a total of 3 and the reason.
    for (const Stock &stock : stocks) {
        QCoro::Task<std::optional<QString>> adding = favorites.setFavorite(stock, true);
        failure = co_await std::move(adding);
        // Tested in each round, because the table can be destroyed during any of these waits.
        if (!alive)
            co_return;
        if (failure)
            break;
        added.append(stock.symbol());
    }
    _addingFavorites = false;
    rebuild();
    snack(tableFavoritesMessage(added, stocks.size(), failure));
}

QCoro::Task<> PanelTable::loadFunnel()
{
    const PanelTableConfig config = effectiveConfig();
    if (!config.isScreen())
        co_return;
    const std::optional<PanelWidget> match = screenDefinitionFor(_tab, config.screenFilters());
    // No definition has these filters any more, so the old counts go too; rebuild() runs only if
    // there were some.
    if (!match) {
        if (_funnel) {
            _funnel.reset();
            _funnelWidgetId.reset();
            rebuild();
        }
        co_return;
    }
    if (_funnelLoading)
        co_return;
    _funnelLoading = true;
    QPointer<PanelTable> alive(this);
    std::optional<ScreenFunnel> funnel;
    try {
        QCoro::Task<ScreenFunnel> fetching = fetchScreenFunnel(_scope.api, _tab->id(), match->id());
        // A failed fetch is swallowed and the previous funnel stays in place.
        funnel = co_await std::move(fetching);
    } catch (...) {
    }
    if (!alive)
        co_return;
    _funnelLoading = false;
    if (funnel) {
        _funnel = std::move(funnel);
        // Recorded only on success, as setWidget() compares against it: after a failure the id can
        // still differ, and the next setWidget() tries again.
        _funnelWidgetId = match->id();
        rebuild();
    }
}

void PanelTable::snack(const QString &text)
{
    // A hidden table stays silent, so a save that ends later doesn't raise a message over another
    // page.
    if (isVisible() && window())
        SnackBar::show(window(), text, _scope.clock, kSnackDuration);
}

void PanelTable::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QWidget *focused = QApplication::focusWidget();
    // Focus may be on the table or on a child; a key the child leaves unhandled travels up to
    // here.
    const bool focusInside = focused && (focused == this || isAncestorOf(focused));
    // Shift and Alt are ruled out so that Ctrl+Shift+E and Ctrl+Alt+E remain free for others. The
    // event is accepted even when exportCsv() declines.
    if (focusInside && event->key() == Qt::Key_E && modifiers.testFlag(Qt::ControlModifier)
        && !modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::AltModifier)) {
        exportCsv();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelTable::mousePressEvent(QMouseEvent *event)
{
    // A press that a child leaves unhandled also arrives here and brings the focus to the table,
    // so the shortcut works after it.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace orvex

#include "moc_panel_table.cpp"
