/*
 * Draws the managers page from the state of its controller. One stacked widget holds a spinner,
 * the list page and, once needed, a failure page and a detail page; refresh() picks among them
 * whenever the controller emits changed(). User input goes the other way: buttons, chips, cards
 * and the filter field call the controller, whose signals then bring the view up to date. The list
 * page is built once and refilled, while the failure page, the detail page, the hero tiles and the
 * consensus table are made anew. GurusPage at the end adapts the screen to the page host and
 * routes stock clicks to the navigator.
 */
#include "app/markets/gurus/gurus_screen.h"

#include "app/markets/gurus/guru_detail_view.h"
#include "app/markets/gurus/gurus_controller.h"
#include "app/markets/gurus/gurus_rules.h"
#include "app/markets/tile_rows.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"
#include "app/shared/page_navigator.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/search_field.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace orvex {

namespace {

constexpr char32_t kManagersIcon = 0xE7EF;
constexpr char32_t kConsensusIcon = 0xE6C4;

// Wraps a page of the stack in a scroll area, which takes ownership of `content`. The content is
// resized to the viewport's width and there is no horizontal bar, so scrolling is vertical.
QScrollArea *guruScroll(QWidget *content, const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// A consensus row: a click opens the stock.
class ConsensusRow : public QWidget {
public:
    ConsensusRow(const ConsensusStock &stock, int position, OpenGuruStock onStock)
        : _symbol(stock.symbol()), _name(stock.securityName()), _onStock(std::move(onStock))
    {
        setObjectName(QStringLiteral("consensus-stock-") + _symbol);
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(12, 10, 12, 10);
        // Adds one text cell. A width above 0 is fixed; 0 makes the cell stretch, so the holders'
        // text at the end shares the spare room equally with the names column, which also has
        // stretch 1.
        const auto cell = [line](const QString &text, TextStyle style, ColorGetter color, int width,
                              Qt::Alignment align) {
            auto *item = new StyledText(text, style, color);
            item->setAlignment(align);
            if (width > 0)
                item->setFixedWidth(width);
            line->addWidget(item, width > 0 ? 0 : 1);
        };
        cell(QString::number(position), {12, 600}, &muted, 36, Qt::AlignLeft);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(new StyledText(stock.symbol(), {13, 600}, &ink));
        names->addWidget(new StyledText(stock.securityName(), {11}, &muted));
        line->addLayout(names, 1);
        cell(QStringLiteral("%1 Gurus").arg(stock.guruCount()), {11, 700}, &accent, 90,
            Qt::AlignCenter);
        cell(formatMarketCap(stock.totalMarketValue()), {12, 600}, &ink, 95, Qt::AlignRight);
        // A missing average weight shows a dash, so it can't be mistaken for 0.00%.
        cell(stock.avgWeightPct() ? fixedDecimal(*stock.avgWeightPct(), 2) + u'%'
                                  : QStringLiteral("—"),
            {12}, &ink, 80, Qt::AlignRight);
        line->addSpacing(12);
        cell(gurus::topHolders(stock.guruNames()), {12}, &muted, 0, Qt::AlignLeft);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and checks the position, so a press that is dragged off the row before
        // letting go opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onStock(_symbol, _name);
    }

private:
    QString _symbol;
    QString _name;
    OpenGuruStock _onStock;
};

class GurusPage : public GurusScreen, public PageHost {
public:
    explicit GurusPage(const PageContext &context)
        : GurusScreen(context.api,
            [navigator = &context.navigator](const QString &symbol, const QString &name) {
                navigator->openStock(Stock(Stock::Fields {.symbol = symbol, .name = name}), false);
            })
    {
        // The generation in the name tells pages of different generations apart.
        setObjectName(QStringLiteral("gurus-%1").arg(context.generation));
    }
    QWidget *widget() override { return this; }
};

} // namespace

// Builds the fixed pages first, then connects, then loads. load() emits changed() at once, and
// refresh() runs inside that call, so the stack and the spinner must exist by then.
GurusScreen::GurusScreen(OrvexApi &api, OpenGuruStock onSelectStock, QWidget *parent)
    : QWidget(parent),
      _controller(new GurusController(api, this)),
      _onSelectStock(std::move(onSelectStock)),
      _stack(new QStackedWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
    _spinner = new QWidget;
    auto *spinnerBox = new QVBoxLayout(_spinner);
    spinnerBox->addWidget(new ProgressRing(28, 3, &accent), 0, Qt::AlignCenter);
    // The spinner takes index 0 and the list index 1. refresh() relies on the list's index, so no
    // page may be inserted before these two.
    _stack->addWidget(_spinner);
    _list = buildList();
    _stack->addWidget(guruScroll(_list, QStringLiteral("gurus-scroll")));
    connect(_controller, &GurusController::changed, this, &GurusScreen::refresh);
    connect(_controller, &GurusController::gridChanged, this, &GurusScreen::refreshGrid);
    _controller->load();
}

QLineEdit *GurusScreen::filterField() const
{
    return _filter->edit();
}

// Creates the parts of the list page that live as long as the screen. Texts that depend on data
// start out empty and are set by refresh() and refreshGrid(). As the page survives a reload, so do
// the filter field's text and the widgets the members point to.
QWidget *GurusScreen::buildList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    titleLine->addWidget(
        new StyledText(QStringLiteral("Institutional Gurus"), {15, 700, -0.5}, &ink));
    // Empty until refresh() writes the number of managers.
    _countBadge = new StyledText({}, {11, 600, 0.4}, &accent);
    _countBadge->setObjectName(QStringLiteral("gurus-count"));
    titleLine->addWidget(_countBadge);
    titleLine->addStretch(1);
    titles->addLayout(titleLine);
    titles->addWidget(label(QStringLiteral("Track high-conviction 13F moves and institutional "
                                           "consensus across world-class asset managers"),
        &muted, 13));
    header->addLayout(titles, 1);
    auto *refresh = new KitIconButton(0xE5D5, &ink);
    refresh->setObjectName(QStringLiteral("refresh-gurus"));
    refresh->setToolTip(QStringLiteral("Refresh gurus"));
    // Reloads through the same load() as the first start. The spinner replaces the list meanwhile,
    // while tab, filter and sort stay as they are in the controller.
    connect(refresh, &QAbstractButton::clicked, _controller, &GurusController::load);
    header->addWidget(refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    _heroes = new QWidget;
    _heroes->setObjectName(QStringLiteral("gurus-heroes"));
    // The layout installs itself on its parent and is owned by it, which is why the pointer isn't
    // kept. refresh() fetches it again with layout().
    new QVBoxLayout(_heroes);
    _heroes->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_heroes);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    _managersTab = new KitButton(KitButton::Kind::text, QString());
    _managersTab->setObjectName(QStringLiteral("gurus-tab-managers"));
    _managersTab->setGlyph(kManagersIcon, 16);
    _consensusTab = new KitButton(KitButton::Kind::text, QString());
    _consensusTab->setObjectName(QStringLiteral("gurus-tab-consensus"));
    _consensusTab->setGlyph(kConsensusIcon, 16);
    // The tabs just change the controller's state. Their text, their colour and the visible
    // section follow in refresh(), so the two can't disagree with the controller.
    connect(_managersTab, &QAbstractButton::clicked, this,
        [this] { _controller->setTab(GurusController::Tab::managers); });
    connect(_consensusTab, &QAbstractButton::clicked, this,
        [this] { _controller->setTab(GurusController::Tab::consensus); });
    tabs->addWidget(_managersTab);
    tabs->addWidget(_consensusTab);
    tabs->addStretch(1);
    column->addLayout(tabs);
    column->addWidget(new Hairline);

    // Filter and sort concern the managers' cards, so they share one widget that refresh() hides
    // on the consensus tab.
    _toolbar = new QWidget;
    auto *tools = new FlowLayout(_toolbar, 12, 10);
    _filter = new SearchField({.height = 34, .iconSize = 16, .radius = 6, .text = {13}});
    _filter->setObjectName(QStringLiteral("gurus-search-field"));
    _filter->edit()->setPlaceholderText(QStringLiteral("Filter by manager or fund..."));
    _filter->edit()->setClearButtonEnabled(true);
    _filter->setMinimumWidth(200);
    _filter->setMaximumWidth(320);
    // Runs on each edit of the text. The controller ignores an equal text and otherwise emits
    // gridChanged(), which spares the rest of the page a rebuild while the user types.
    connect(_filter->edit(), &QLineEdit::textChanged, _controller, &GurusController::setFilter);
    tools->addWidget(_filter);
    auto *sorts = new QWidget;
    auto *sortRow = new QHBoxLayout(sorts);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->setSpacing(4);
    sortRow->addWidget(label(QStringLiteral("Sort:"), &muted, 12));
    sortRow->addSpacing(2);
    // The first of each pair is the key that gurus::filteredAndSorted() compares, the second the
    // chip's caption. "aum" is also the controller's initial sort, so that chip starts out
    // selected.
    for (const auto &[key, text] : {std::pair("aum", "AUM"), std::pair("name", "Name"),
             std::pair("concentration", "Top 5 %")}) {
        auto *chip = new KitChip(QString::fromUtf8(text),
            {.style = {11.5},
                .padding = {10, 5, 10, 5},
                .foreground = &ink,
                .selectedFill = &accent,
                .selectedForeground = &onAccent});
        // The object name doubles as the sort key: refreshGrid() compares it with the controller's
        // sort to mark the selected chip. Renaming a chip would break the marking.
        chip->setObjectName(QString::fromLatin1(key));
        // The handler owns a copy of the key, because `key` refers to a loop variable that is gone
        // when the click comes.
        connect(chip, &QAbstractButton::clicked, this,
            [this, sortKey = QString::fromLatin1(key)] { _controller->setSort(sortKey); });
        _sortChips.append(chip);
        sortRow->addWidget(chip);
    }
    tools->addWidget(sorts);
    column->addWidget(_toolbar);

    _grid = new GuruCardGrid(
        [this](const Guru &guru) { _controller->selectGuru(guru); }, _onSelectStock);
    column->addWidget(_grid);
    _noMatch = new StyledText({}, {14}, &muted);
    _noMatch->setObjectName(QStringLiteral("gurus-empty"));
    _noMatch->setAlignment(Qt::AlignCenter);
    column->addWidget(_noMatch);
    // An empty holder that keeps the table's place in the column. refresh() clears it and fills it
    // while the consensus tab is open.
    _consensusSlot = new QWidget;
    new QVBoxLayout(_consensusSlot);
    _consensusSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_consensusSlot);
    column->addStretch(1);
    return list;
}

// Shows one state, tested in the order loading, error, open manager, list. Each of the first three
// returns early, so the list page isn't updated behind them. A reload with a manager open shows
// the spinner and then comes back to that manager, since load() keeps the selection.
void GurusScreen::refresh()
{
    const GurusController &c = *_controller;
    if (c.loading()) {
        _stack->setCurrentWidget(_spinner);
        return;
    }
    if (c.error()) {
        // Deleting a page also takes it out of the stack, and deleting null on the first failure
        // does nothing. The pointer is set again right away. A failure page from before stays in
        // the stack, hidden, until the next failure replaces it.
        delete _failure;
        _failure = new EmptyState(0xE000, QStringLiteral("Could not load Gurus"), *c.error());
        auto *retry = new KitButton(KitButton::Kind::filled, QStringLiteral("Try Again"));
        retry->setObjectName(QStringLiteral("gurus-try-again"));
        retry->setGlyph(0xE5D5, 16);
        connect(retry, &QAbstractButton::clicked, _controller, &GurusController::load);
        // Needs EmptyState to have a layout of its own, to which the button is added.
        _failure->layout()->addWidget(retry);
        _stack->addWidget(_failure);
        _stack->setCurrentWidget(_failure);
        return;
    }
    if (c.selected()) {
        // Rebuilt on every changed() while a manager is open: selectGuru() causes one build with
        // the list record, and the arrival of the full record another. After back() the old page
        // stays hidden in the stack until the next manager is opened.
        delete _detail;
        _detail = guruScroll(new GuruDetailView(*_controller, *c.selected(), _onSelectStock),
            QStringLiteral("guru-detail-scroll"));
        _stack->addWidget(_detail);
        _stack->setCurrentWidget(_detail);
        return;
    }
    // By index, since _list is not itself a page of the stack: the page is the scroll area around
    // it.
    _stack->setCurrentIndex(1);
    const qsizetype count = c.gurus().size();
    _countBadge->setText(QStringLiteral("%1 MANAGERS").arg(count));

    QLayout *heroes = _heroes->layout();
    // takeAt() hands over the layout item alone, so the widget has to be deleted separately. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = heroes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A consensus not yet loaded and one without stocks both give an empty list, so the code below
    // tests for emptiness alone before it calls first().
    const QList<ConsensusStock> stocks
        = c.consensus() ? c.consensus()->consensusStocks() : QList<ConsensusStock> {};
    QList<QWidget *> tiles;
    const auto hero = [&tiles](const QString &name, const QString &value, const QString &caption) {
        tiles.append(new MetricTile(name, value, {.caption = caption}));
    };
    hero(QStringLiteral("Curated Managers"), QString::number(count),
        QStringLiteral("Tracked 13F Portfolios"));
    hero(QStringLiteral("Total Tracked AUM"), formatMarketCap(gurus::totalAssets(c.gurus())),
        QStringLiteral("Aggregate 13F Value"));
    hero(QStringLiteral("Consensus #1 Pick"),
        stocks.isEmpty() ? QStringLiteral("—") : stocks.first().symbol(),
        stocks.isEmpty() ? QStringLiteral("Top agreed position")
                         : QStringLiteral("%1 Gurus Holding").arg(stocks.first().guruCount()));
    hero(QStringLiteral("Filing Period"), gurus::latestFilingQuarter(c.consensus(), c.gurus()),
        QStringLiteral("SEC Form 13F As-Of"));
    // tileColumns is passed as a function, not as a number, so that the columns can follow the
    // width: the four tiles form one row, two rows of two, or a single column.
    heroes->addWidget(new TileRows(tiles, gurus::tileColumns, 12));

    const bool managers = c.tab() == GurusController::Tab::managers;
    _managersTab->setText(QStringLiteral("Curated Gurus (%1)").arg(count));
    _consensusTab->setText(QStringLiteral("Consensus Holdings (%1)").arg(stocks.size()));
    _managersTab->setForeground(managers ? &accent : &muted);
    _consensusTab->setForeground(managers ? &muted : &accent);
    _toolbar->setVisible(managers);
    _grid->setVisible(managers);
    _consensusSlot->setVisible(!managers);
    QLayout *slot = _consensusSlot->layout();
    while (QLayoutItem *item = slot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The table is built only for the tab that shows it. On the managers tab the slot stays empty.
    if (!managers)
        slot->addWidget(buildConsensus());
    // The grid gets the full list first; refreshGrid() then tells it which managers to show and in
    // which order.
    _grid->setGurus(c.gurus());
    refreshGrid();
}

// The light update for a new filter or sort, also the last step of refresh(). It may run while
// another page of the stack is in front, and then changes just the hidden list page.
void GurusScreen::refreshGrid()
{
    const GurusController &c = *_controller;
    const QList<Guru> shown = c.shownGurus();
    _grid->show(shown);
    // as_const keeps the loop from detaching the list, which would copy it if its data were
    // shared.
    for (KitChip *chip : std::as_const(_sortChips))
        chip->setSelected(chip->objectName() == c.sort());
    const bool managers = c.tab() == GurusController::Tab::managers;
    // The tab is checked too, or a filter without matches would put this message under the
    // consensus table. With a filter set, the message quotes it.
    _noMatch->setVisible(managers && shown.isEmpty());
    _noMatch->setText(c.filter().isEmpty()
            ? QStringLiteral("No gurus available yet.")
            : QStringLiteral("No managers match \"") + c.filter() + u'"');
}

// Returns a card without a parent; the slot's layout takes it over. With no payload or no stocks,
// the card holds a short message in place of the table.
QWidget *GurusScreen::buildConsensus() const
{
    const std::optional<ConsensusPayload> &payload = _controller->consensus();
    const QList<ConsensusStock> stocks
        = payload ? payload->consensusStocks() : QList<ConsensusStock> {};
    const QString title = QStringLiteral("Superinvestor Consensus Holdings");
    if (stocks.isEmpty()) {
        auto *none = new StyledText(
            QStringLiteral("No consensus data available at this time."), {13}, &muted);
        none->setAlignment(Qt::AlignCenter);
        return new SectionCard(title, none,
            {.subtitle = QStringLiteral("Most widely held positions across elite institutional "
                                        "investors"),
                .icon = kConsensusIcon});
    }
    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("gurus-consensus-table"));
    // Of the 620, the fixed cells take 36 + 90 + 95 + 80 = 301, the row's margins 24 and the extra
    // gap 12. That leaves at most 283 for the names and the holders.
    table->setMinimumWidth(620);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Lines go between rows, so three stocks get two. Positions count from 1 in the payload's
    // order, which makes the first row the same stock as the "Consensus #1 Pick" tile.
    for (qsizetype i = 0; i < stocks.size(); ++i) {
        if (i > 0)
            column->addWidget(new Hairline);
        column->addWidget(new ConsensusRow(stocks[i], int(i + 1), _onSelectStock));
    }
    auto *badge
        = new StyledText(QStringLiteral("%1 STOCKS").arg(stocks.size()), {11, 600}, &accent);
    // `payload` can be read here because `stocks` would be empty without it. The card has no
    // padding since the rows bring their own margins, which lets the lines between them reach the
    // card's edges.
    return new SectionCard(title, table,
        {.subtitle = QStringLiteral("Based on %1 curated manager portfolios as of %2")
                         .arg(payload->totalGurus())
                         .arg(payload->asOfLabel()),
            .icon = kConsensusIcon,
            .trailing = badge,
            .padding = {0, 0, 0, 0}});
}

// The page is made without a parent, so the caller has to take it over.
PageHost *makeGurusPage(const PageContext &context)
{
    return new GurusPage(context);
}

} // namespace orvex

#include "moc_gurus_screen.cpp"
