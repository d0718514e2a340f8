/*
 * Shows a widget's companies as a grid of tiles, each listing the same metrics, with a header
 * above and notes below. PanelTableFeed supplies the data, and both its changed signal and
 * setWidget lead to rebuild, which discards the old body and makes a new one from _widget and the
 * feed's current state. The free functions work out slots, columns, query key and tile width from
 * plain values. Each tile looks up its company's row and wraps the values in PanelDataCell
 * widgets. A resize changes only the tile widths and keeps the body.
 */
#include "app/panels/tables/panel_metric_grid.h"

#include "app/panels/tables/panel_data_cell.h"
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/table_glyphs.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

// A tile's frame: surface with a line, or a faint box for an empty slot.
class GridTile : public QWidget {
public:
    GridTile(bool empty, std::function<void()> onHead) : _empty(empty), _onHead(std::move(onHead))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = _empty ? macSurface() : surface();
        if (_empty)
            fill.setAlphaF(0.5);
        painter.setPen(QPen(line(), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only the top 44 pixels, around the symbol and name, act as the head: a release at y 30
        // calls the handler and one at y 60 does not. The handler is empty for tiles that open
        // nothing.
        if (_onHead && event->position().y() < 44)
            _onHead();
    }

private:
    bool _empty;
    std::function<void()> _onHead;
};

// The result points into the given data, so it must be used before that data is replaced. It is
// null when nothing has loaded or the symbol has no row.
const PanelTableRow *rowFor(const std::optional<PanelTableData> &data, const QString &symbol)
{
    if (!data)
        return nullptr;
    for (const PanelTableRow &row : data->rows)
        if (row.symbol == symbol)
            return &row;
    return nullptr;
}

} // namespace

MetricGridSlots MetricGridSlots::of(const PanelWidget &widget)
{
    // Zero or negative sizes count as 1, which also keeps metricGridTileWidth from dividing by
    // zero.
    const int columns = std::max<qint64>(1, widget.gridColumns());
    const int rows = std::max<qint64>(1, widget.gridRows());
    const int symbols = int(widget.symbols().size());
    // The grid grows rather than drop a company. With 3 columns and 2 rows, 4 symbols give 6 tiles
    // of which 2 are empty, while 8 symbols give 8 tiles and none empty, so the empty count is
    // never negative.
    const int tiles = std::max(columns * rows, symbols);
    return {columns, tiles, tiles - symbols};
}

QString metricGridQueryKey(const PanelWidget &widget)
{
    // Symbols A and B with metric x give "A,B|x". Order counts, so rearranging either list makes a
    // new key, while a change of title or grid size does not.
    return widget.symbols().join(u',') + u'|' + widget.metrics().join(u',');
}

QString metricGridSummary(qsizetype companies, int emptyTiles)
{
    QString text = QStringLiteral("%1 %2").arg(companies).arg(
        companies == 1 ? QStringLiteral("company") : QStringLiteral("companies"));
    // A full grid leaves this part out: 3 companies and 1 gap read "3 companies · 1 empty tile",
    // and without the gap just "3 companies".
    if (emptyTiles > 0)
        text += QStringLiteral(" · %1 %2")
                    .arg(emptyTiles)
                    .arg(emptyTiles == 1 ? QStringLiteral("empty tile")
                                         : QStringLiteral("empty tiles"));
    return text;
}

// Gives one column per metric in the widget's order, whatever the data holds, so the tiles have
// the same lines before and after loading.
QList<PanelTableColumn> metricGridColumns(
    const QStringList &metrics, const std::optional<PanelTableData> &data)
{
    QList<PanelTableColumn> columns;
    for (const QString &id : metrics) {
        std::optional<PanelTableColumn> found;
        if (data)
            for (const PanelTableColumn &column : data->columns)
                if (!found && column.id == id)
                    found = column;
        // A metric not in the data gets a plain number column labelled from its id, so
        // "gross_margin" reads "gross margin". The id itself is kept for looking up cells.
        columns.append(found.value_or(PanelTableColumn {id, QString(id).replace(u'_', u' '),
            QStringLiteral("number"), QStringLiteral("number"), {}, std::nullopt}));
    }
    return columns;
}

int metricGridTileWidth(int available, int columns)
{
    // The 10 is the gap between tiles and must match the spacing given to FlowLayout in rebuild.
    // For 640 and 3 columns, (640 - 20) / 3 gives 206, and the three with their gaps take 638. For
    // 300 it would give 93, so the minimum of 120 applies and three tiles no longer fit in one
    // row.
    return std::max(120, (available - 10 * (columns - 1)) / columns);
}

PanelMetricGrid::PanelMetricGrid(
    const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent)
    : QWidget(parent), _scope(scope), _tab(std::move(tab)), _widget(std::move(widget))
{
    setObjectName(QStringLiteral("panel-grid-") + _widget.id());
    setAccessibleName(_widget.title() + QStringLiteral(" data"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 4, 16, 14);
    _feed
        = new PanelTableFeed(_scope.api, _scope.clock, _tab->id(), _widget.id(), _scope.visibility,
            {.fullInterval = kInterval, .queryKey = metricGridQueryKey(_widget), .sendMode = false},
            this);
    connect(_feed, &PanelTableFeed::changed, this, [this] {
        // A change signalled while attach is still running is ignored, because the constructor
        // rebuilds once itself straight afterwards.
        if (!_initialising)
            rebuild();
    });
    _feed->attach();
    _initialising = false;
    rebuild();
}

PanelMetricGrid::~PanelMetricGrid() = default;

void PanelMetricGrid::setWidget(PanelWidget widget)
{
    // The new widget is stored first, as both the query key and rebuild read from it. The direct
    // rebuild shows changes the key does not carry, such as the grid's shape.
    _widget = std::move(widget);
    _feed->update(metricGridQueryKey(_widget), {});
    rebuild();
}

void PanelMetricGrid::rebuild()
{
    // The old body may be sending the click that led here: it goes once that returns.
    if (_body) {
        // A hidden widget takes no room in the layout, so the new body does not sit below the old
        // one until that is deleted.
        _body->hide();
        _body->deleteLater();
    }
    // These pointers belong to the old body and would dangle once it goes; resizeEvent walks this
    // list.
    _tiles.clear();
    _body = new QWidget(this);
    layout()->addWidget(_body);
    auto *stack = new QVBoxLayout(_body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const QStringList symbols = _widget.symbols();
    const MetricGridSlots grid = MetricGridSlots::of(_widget);

    auto *header = new QHBoxLayout;
    header->addWidget(
        new StyledText(metricGridSummary(symbols.size(), grid.emptyTiles), {.size = 11.5}, muted),
        1);
    auto *refresh = new KitIconButton(table_glyphs::refresh, muted, _body);
    refresh->setObjectName(QStringLiteral("panel-grid-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh ") + _widget.title());
    // The button's state is fixed when it is built, so it follows the feed's loading state through
    // the next rebuild.
    refresh->setEnabled(!_feed->loading());
    connect(refresh, &QAbstractButton::clicked, _feed, &PanelTableFeed::refresh);
    header->addWidget(refresh);
    stack->addLayout(header);

    if (symbols.isEmpty()) {
        auto *hint = new StyledText(
            QStringLiteral("Which companies would you like to add?"), {.size = 13}, muted, _body);
        hint->setObjectName(QStringLiteral("panel-grid-hint"));
        hint->setContentsMargins(0, 8, 0, 8);
        stack->addWidget(hint);
    }
    // An error does not replace the tiles: they are still built below from whatever data the feed
    // holds.
    if (const auto &error = _feed->error()) {
        auto *notice = new Notice(error->message, NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry data"), QStringLiteral("panel-grid-retry"),
                [feed = _feed] { feed->refresh(); }, !_feed->loading()},
            _body);
        notice->setObjectName(QStringLiteral("panel-grid-error"));
        stack->addWidget(notice);
        stack->addSpacing(8);
    }
    auto *tiles = new QWidget(_body);
    auto *flow = new FlowLayout(tiles, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<PanelTableColumn> columns = metricGridColumns(_widget.metrics(), _feed->data());
    // Companies fill the first slots in order and the empty tiles follow.
    for (int i = 0; i < grid.tiles; ++i) {
        QWidget *each = tile(i, symbols, columns);
        _tiles.append(each);
        flow->addWidget(each);
    }
    stack->addWidget(tiles);
    if (const auto &data = _feed->data())
        for (const QString &note : data->notes) {
            auto *text = new StyledText(note, {.size = 11.5, .lineHeight = 1.4}, muted, _body);
            text->setMaxLines(4);
            stack->addSpacing(8);
            stack->addWidget(text);
        }
    // The 32 is the outer layout's left and right margins of 16. New tiles have no width of their
    // own yet, and a rebuild need not cause a resize event, so it is set here too.
    const int tileWidth = metricGridTileWidth(width() - 32, grid.columns);
    for (QWidget *each : _tiles)
        each->setFixedWidth(tileWidth);
}

QWidget *PanelMetricGrid::tile(
    int index, const QStringList &symbols, const QList<PanelTableColumn> &columns)
{
    // Slots past the last company are empty; they must not index symbols, and they have no row.
    const bool empty = index >= symbols.size();
    const QString symbol = empty ? QString() : symbols[index];
    const PanelTableRow *row = empty ? nullptr : rowFor(_feed->data(), symbol);
    std::function<void()> open;
    if (!empty && _scope.openStock)
        open = [this, symbol, name = row ? row->name : QString()] {
            _scope.openStock(Stock({.symbol = symbol, .name = name}));
        };
    auto *tile = new GridTile(empty, std::move(open));
    tile->setObjectName(empty ? QStringLiteral("panel-grid-tile-empty-%1").arg(index)
                              : QStringLiteral("panel-grid-tile-") + symbol);
    auto *stack = new QVBoxLayout(tile);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(0);
    auto *head = new QVBoxLayout;
    head->setContentsMargins(12, 0, 12, 6);
    // A single space stands in for a missing symbol or name, so the line keeps its height and the
    // dividers of neighbouring tiles stay level.
    head->addWidget(new StyledText(
        empty ? QStringLiteral(" ") : symbol, {.size = 14, .weight = 700}, ink, tile));
    head->addWidget(new StyledText(row && !row->name.isEmpty() ? row->name : QStringLiteral(" "),
        {.size = 11.5}, muted, tile));
    stack->addLayout(head);
    auto *divider = new QFrame(tile);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(line().name()));
    stack->addWidget(divider);
    for (const PanelTableColumn &column : columns) {
        auto *lineRow = new QHBoxLayout;
        lineRow->setContentsMargins(12, 0, 0, 0);
        // A label "Debt" with unit "x" reads "Debt (x)"; for the currency format the unit is left
        // out of the label.
        const bool unitShown = !column.unit.isEmpty() && column.format != u"currency";
        lineRow->addWidget(
            new StyledText(
                unitShown ? QStringLiteral("%1 (%2)").arg(column.label, column.unit) : column.label,
                {.size = 12}, muted, tile),
            1);
        // Without a row there is only a dash, which opens nothing. A row that lacks this cell
        // still gets a PanelDataCell, built with no value, so its details can be opened.
        if (!row) {
            lineRow->addWidget(new StyledText(QStringLiteral("—"), {.size = 12.5}, muted, tile));
            // This matches the 10-pixel inset paintPanelCell leaves at the right, so dashes line
            // up with values.
            lineRow->addSpacing(10);
        } else {
            const PanelTableCell *cell = row->cell(column.id);
            // The cell is copied into the widget, which therefore does not depend on the feed
            // keeping its data.
            auto *value = new PanelDataCell(cell ? std::optional(*cell) : std::nullopt, column,
                TableSignColors::off, std::nullopt, true, 12.5, _scope.openExternal, tile);
            value->setObjectName(QStringLiteral("panel-grid-cell-%1-%2").arg(symbol, column.id));
            lineRow->addWidget(value);
        }
        auto *holder = new QWidget(tile);
        // The fixed height equals PanelDataCell's size hint, so dash lines and value lines are
        // equally tall in each tile.
        holder->setFixedHeight(30);
        holder->setLayout(lineRow);
        stack->addWidget(holder);
    }
    return tile;
}

void PanelMetricGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a width of 672 the tiles share 640. Keeping the existing tiles avoids rebuilding the grid
    // at each step of a window drag.
    const int tileWidth = metricGridTileWidth(width() - 32, MetricGridSlots::of(_widget).columns);
    for (QWidget *each : _tiles)
        each->setFixedWidth(tileWidth);
}

} // namespace orvex

#include "moc_panel_metric_grid.cpp"
