// The parts of a panel table from top to bottom, rebuilt from its state.
#include "app/panels/tables/panel_table.h"

#include "app/panels/tables/panel_data_cell.h"
#include "app/panels/tables/panel_screen_funnel.h"
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/panel_table_grid.h"
#include "app/panels/tables/panel_table_view.h"
#include "app/panels/tables/table_format.h"
#include "app/panels/tables/table_glyphs.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Lines defaults to 1, and only a label that may wrap gets the 1.4 line height; a single line
// passes 0. The text is cut to the given number of lines.
StyledText *quietText(const QString &text, qreal size, QWidget *parent, int lines = 1)
{
    auto *label
        = new StyledText(text, {.size = size, .lineHeight = lines > 1 ? 1.4 : 0}, muted, parent);
    label->setMaxLines(lines);
    return label;
}

// The layout margins form the padding. The child moves from its former parent, if it had one, into
// the box, so the box owns it and deletes it.
QWidget *padded(QWidget *child, QMargins margins, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    child->setParent(box);
    layout->addWidget(child);
    return box;
}

// Paints its own background, inset from its edges by 12 px left and right, 2 px above and 6 px
// below. The content margins have to exceed those insets: the selection bar uses 24, 6, 24 and 10,
// which leaves 12 px of tint at each side and 4 px above and below.
class TintedBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faintTeal());
        painter.drawRoundedRect(rect().adjusted(12, 2, -12, -6), 4, 4);
    }
};

// The key becomes the object name, by which the button can be found; it is not shown to the user.
KitButton *textButton(const QString &label, const QString &key, QWidget *parent)
{
    auto *button = new KitButton(KitButton::Kind::text, label, parent);
    button->setObjectName(key);
    return button;
}

} // namespace

// Builds a whole new body from the feed, the configuration and the selection, so a handler that
// changes _selected has to call this again for the change to show. The parts are stacked in the
// order they are written here. The handlers capture copies of the rows and columns of this run, so
// the indexes that a grid sends fit the lists it was built from.
void PanelTable::rebuild()
{
    // Read before the old body goes, because the old grid belongs to it. After a build that showed
    // a message instead of a grid, _grid is null and the offset starts at 0.
    const int sideways = _grid ? _grid->scrollBar()->value() : 0;
    if (_body) {
        // The old body may be sending the click that led here: it goes once that returns.
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget(this);
    layout()->addWidget(_body);
    auto *stack = new QVBoxLayout(_body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const PanelTableConfig config = effectiveConfig();
    // Used during this build alone. The handlers below capture their own lists and not this
    // reference, because the feed may hold other data by the time they run.
    const std::optional<PanelTableData> &data = _feed->data();
    const QList<PanelTableColumn> columns = resolvedColumns();
    const QList<PanelTableRow> rows = orderedRows();

    // Toolbar.
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 4, 8, 0);
    // The label is added even when there is no time to show: its stretch of 1 takes the free width
    // and keeps the buttons at the right edge.
    auto *stamp
        = quietText(data && data->asOf ? formatCellStamp(data->asOf) : QString(), 11.5, _body);
    stamp->setObjectName(QStringLiteral("panel-table-stamp"));
    toolbar->addWidget(stamp, 1);
    auto *refresh = new KitIconButton(table_glyphs::refresh, muted, _body);
    refresh->setObjectName(QStringLiteral("panel-table-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh ") + config.title);
    // While a load runs the button is disabled, so a click cannot ask for another one.
    refresh->setEnabled(!_feed->loading());
    connect(refresh, &QAbstractButton::clicked, _feed, &PanelTableFeed::refresh);
    toolbar->addWidget(refresh);
    auto *add
        = textButton(QStringLiteral("Add column"), QStringLiteral("panel-table-add-column"), _body);
    add->setGlyph(table_glyphs::add);
    // addTableColumn() keeps the same limit and returns a full configuration unchanged, so an
    // enabled button there would have no effect.
    add->setEnabled(config.columns.size() < PanelTableConfig::kMaxColumns);
    connect(add, &QAbstractButton::clicked, this, &PanelTable::addColumn);
    toolbar->addWidget(add);
    auto *exporter = new KitIconButton(table_glyphs::exportFile, muted, _body);
    exporter->setObjectName(QStringLiteral("panel-table-export"));
    exporter->setToolTip(QStringLiteral("Export CSV (Ctrl+E)"));
    // An export needs at least one row, and a running export blocks a second one from this button.
    exporter->setEnabled(!rows.isEmpty() && !_exporting);
    connect(exporter, &QAbstractButton::clicked, this, &PanelTable::exportCsv);
    toolbar->addWidget(exporter);
    stack->addLayout(toolbar);

    // The thin strip marks a reload above data that stays visible. A first load has no data yet
    // and is announced by the message in place of the grid.
    if (_feed->loading() && data) {
        auto *progress = new QWidget(_body);
        progress->setFixedHeight(2);
        progress->setObjectName(QStringLiteral("panel-table-progress"));
        progress->setStyleSheet(QStringLiteral("background: %1;").arg(accent().name()));
        stack->addWidget(progress);
    }

    if (config.isScreen()) {
        // The funnel header can be drawn before data comes, with both counts absent. The plain
        // summary is made from the data and has to wait for it.
        if (_funnel) {
            stack->addWidget(new ScreenFunnelHeader(*_funnel, data ? data->shown : std::nullopt,
                data ? data->total : std::nullopt, _body));
        } else if (data) {
            auto *summary = quietText(tableScreenSummary(config, *data), 11.5, _body);
            summary->setObjectName(QStringLiteral("panel-table-screen-summary"));
            stack->addWidget(padded(summary, {16, 4, 16, 8}, _body));
        }
    }

    // Walks the rows and not the selected set, which gives the symbols in display order and skips
    // ids whose rows are gone. With three ids selected and one of them no longer among the rows,
    // the bar says "2 selected".
    QStringList chosen;
    for (const PanelTableRow &row : rows)
        if (_selected.contains(row.id))
            chosen.append(row.symbol);
    if (!chosen.isEmpty()) {
        auto *bar = new TintedBar(_body);
        bar->setObjectName(QStringLiteral("panel-table-selection"));
        auto *flow = new FlowLayout(bar, 4, 4);
        flow->setContentsMargins(24, 6, 24, 10);
        auto *count = new StyledText(QStringLiteral("%1 selected").arg(chosen.size()),
            {.size = 12.5, .weight = 600}, ink, bar);
        count->setObjectName(QStringLiteral("panel-table-selection-count"));
        flow->addWidget(count);
        auto *compare = textButton(
            QStringLiteral("Compare selected"), QStringLiteral("panel-table-compare"), bar);
        // A comparison needs two companies. Above ten the button stays enabled, and the tooltip
        // tells which ones are taken.
        compare->setEnabled(chosen.size() >= 2);
        compare->setToolTip(tableCompareTooltip(chosen.size()));
        // The symbols are those of this build, in row order. The callback may be unset, and then
        // the click does nothing. An origin naming the tab and widget is passed for a screen;
        // other tables pass none.
        connect(compare, &QAbstractButton::clicked, this, [this, chosen, config] {
            if (!_scope.compareSymbols)
                return;
            std::optional<PanelOrigin> origin;
            if (config.isScreen())
                origin = PanelOrigin {_tab->id(), _widget.id()};
            _scope.compareSymbols(chosen, origin);
        });
        flow->addWidget(compare);
        auto *favorites = textButton(
            QStringLiteral("Add to Favorites"), QStringLiteral("panel-table-favorites"), bar);
        favorites->setEnabled(!_addingFavorites);
        connect(favorites, &QAbstractButton::clicked, this, &PanelTable::addToFavorites);
        flow->addWidget(favorites);
        auto *clear = textButton(
            QStringLiteral("Clear"), QStringLiteral("panel-table-clear-selection"), bar);
        // Empties the whole set, including ids that have no row at present, and the rebuild then
        // leaves the bar out.
        connect(clear, &QAbstractButton::clicked, this, [this] {
            _selected.clear();
            rebuild();
        });
        flow->addWidget(clear);
        stack->addWidget(bar);
    }

    // An error does not replace the data: rows loaded earlier are still shown below the notice.
    if (const auto &error = _feed->error()) {
        std::optional<NoticeAction> retry;
        // As with the Refresh button, a retry is offered only when no load is running.
        if (!_feed->loading())
            retry = NoticeAction {QStringLiteral("Retry data"), QStringLiteral("panel-table-retry"),
                [feed = _feed] { feed->refresh(); }};
        auto *notice = new Notice(error->message, NoticeTone::error, 0, retry, _body);
        notice->setObjectName(QStringLiteral("panel-table-error"));
        stack->addWidget(padded(notice, {12, 2, 12, 6}, _body));
    }

    // Sort order and truncation matter only when there are rows to order, so an empty table gets
    // no guide line.
    if (data && !data->rows.isEmpty() && (!config.sorts.isEmpty() || data->truncated)) {
        auto *guide = new QWidget(_body);
        auto *flow = new FlowLayout(guide, 12, 4);
        flow->setContentsMargins(16, 6, 16, 0);
        if (!config.sorts.isEmpty()) {
            auto *sorts = quietText(tableSortGuide(config.sorts, columns), 11.5, guide);
            sorts->setObjectName(QStringLiteral("panel-table-sort-guide"));
            flow->addWidget(sorts);
        }
        // Truncated data holds part of the matches, so a sort ranks just the loaded part. The
        // number is the reported shown count, or the number of rows if none was reported.
        if (data->truncated)
            flow->addWidget(
                quietText(QStringLiteral("Sorting applies to these %1 loaded companies.")
                              .arg(formatCount(double(data->shown.value_or(data->rows.size())))),
                    11.5, guide));
        stack->addWidget(guide);
    }

    // The old grid goes with the old body. Without this reset the message branch would leave a
    // dangling pointer for the next rebuild to read the scroll offset from.
    _grid = nullptr;
    if (!data || data->rows.isEmpty()) {
        // Four cases: no data after an error, no data yet, a screen without matches, and another
        // table without rows.
        const QString text = !data
            ? (_feed->error() ? QStringLiteral("This table will appear when its data is available.")
                              : QStringLiteral("Gathering values and their sources…"))
            : (config.isScreen() ? QStringLiteral(
                   "No companies match these screen criteria. Refine the screen in the prompt.")
                                 : QStringLiteral("No companies are available for this table."));
        // Made without a parent, because padded() gives it one.
        auto *message = new StyledText(text, {.size = 13, .lineHeight = 1.4}, muted);
        message->setMaxLines(3);
        message->setObjectName(
            data ? QStringLiteral("panel-table-empty") : QStringLiteral("panel-table-loading"));
        stack->addWidget(padded(message, {16, 10, 16, 12}, _body));
    } else {
        _grid = new PanelTableGrid(_body);
        _grid->setObjectName(QStringLiteral("panel-table-grid"));
        // The columns keep their display order, while the recipes are looked up by column id.
        // Names are shown by the grid itself exactly when no configured column holds them, which
        // is also when the fixed column is headed "Company".
        _grid->setModel({.rows = rows,
            .fixed = tableFixedColumn(config),
            .columns = columns,
            .sorts = config.sorts,
            .recipes = config.columnsById(),
            .signColors = config.signColors(),
            .showsNames = !tableHasNameColumn(config),
            .selected = _selected});
        // Until the grid has its width all its columns overflow, so the offset holds until the
        // width clamps it.
        _grid->scrollBar()->setValue(sideways);
        // remove() returns false when the id was not selected, so one call both tests and clears,
        // and the insert handles the other case.
        connect(_grid, &PanelTableGrid::rowToggled, this, [this](const QString &id) {
            if (!_selected.remove(id))
                _selected.insert(id);
            rebuild();
        });
        // If every row is already selected the set is emptied, otherwise it becomes exactly the
        // rows of this build. With rows A, B and C and only A selected, the first toggle selects
        // all three and the next one none.
        connect(_grid, &PanelTableGrid::allToggled, this, [this, rows] {
            QSet<QString> all;
            for (const PanelTableRow &row : rows)
                all.insert(row.id);
            _selected = _selected.contains(all) ? QSet<QString> {} : all;
            rebuild();
        });
        // The row number is an index into the captured list, the same one the grid was given.
        connect(_grid, &PanelTableGrid::companyOpened, this, [this, rows](int row) {
            if (_scope.openStock)
                _scope.openStock(Stock({.symbol = rows[row].symbol, .name = rows[row].name}));
        });
        connect(_grid, &PanelTableGrid::sortClicked, this, &PanelTable::sortBy);
        connect(_grid, &PanelTableGrid::menuRequested, this,
            [this](const QString &columnId, const QPoint &at) {
                // Parented to the table and not to the body, so a rebuild started by an action
                // does not hide or delete the open menu. exec() returns once the menu closes, and
                // the menu with its actions ends there.
                QMenu menu(this);
                for (const MenuItem &item : columnMenu(columnId)) {
                    // Separators go before these two entries, which splits the menu into groups;
                    // the grouping depends on the order that columnMenu() returns.
                    if (item.action == u"moveLeft" || item.action == u"remove")
                        menu.addSeparator();
                    QAction *action = menu.addAction(item.label);
                    action->setObjectName(
                        QStringLiteral("panel-table-action-%1-%2").arg(columnId, item.action));
                    action->setEnabled(item.enabled);
                    // The action name and column id are copied, since the loop variable is gone by
                    // the time exec() lets the user choose.
                    connect(action, &QAction::triggered, this,
                        [this, columnId, name = item.action] { runColumnAction(columnId, name); });
                }
                menu.exec(at);
            });
        // The column number counts within the configured columns; the fixed first column is handed
        // to the grid separately and is not in this list.
        connect(_grid, &PanelTableGrid::cellOpened, this,
            [this, rows, columns](int row, int column, const QRect &anchor) {
                showPanelCellDetails(this, anchor, rows[row].cell(columns[column].id),
                    columns[column], _scope.openExternal);
            });
        stack->addWidget(_grid);
    }

    // Notes do not depend on rows, so an empty result can still explain itself. Each note may take
    // up to four lines.
    if (data) {
        const QStringList notes = tableNotes(*data);
        if (!notes.isEmpty()) {
            auto *box = new QWidget(_body);
            box->setObjectName(QStringLiteral("panel-table-notes"));
            auto *list = new QVBoxLayout(box);
            list->setContentsMargins(16, 8, 16, 10);
            list->setSpacing(3);
            for (const QString &note : notes)
                list->addWidget(quietText(note, 11.5, box, 4));
            stack->addWidget(box);
        }
    }
    // Decided from the configured columns, so the notice is there even before data arrives.
    if (tableHasFinraSource(config.columns))
        stack->addWidget(new PanelFinraNotice(_body));
    // At once, not when the layout would show it: laid out once without the old body and once
    // with the new one, the whole canvas below would move and be painted twice.
    _body->show();
}

} // namespace orvex
