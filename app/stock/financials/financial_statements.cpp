/*
 * Builds a card that shows a company's reported statements as a strip of controls above either one
 * wide table or a status block. Clicks go to a FinancialStatementsController, or to the table for
 * column steps, and the controller's two signals both lead back to refresh(). That method rebuilds
 * the strip and the table from the controller's state, so the chips keep no selection that could
 * drift from it. The table has to be rebuilt before the status block is chosen, because the empty
 * case depends on the table's column count. Scroller height and step buttons follow last.
 */
#include "app/stock/financials/financial_statements.h"

#include "app/stock/financials/statements_table.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/section_header.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace orvex {

namespace {

constexpr char32_t kRefreshIcon = 0xE5D5;

// The selection is fixed when the chip is built; a new selection appears because refresh() builds
// the whole strip again.
KitChip *captionChip(const QString &text, bool selected, QMargins padding)
{
    auto *chip = new KitChip(text, {.padding = padding});
    chip->setSelected(selected);
    return chip;
}

// The chip has no parent until the caller adds it to a group's row. The key becomes its object
// name, by which it can be found.
KitChip *glyphChip(char32_t glyph, qreal size, const QString &key, const QString &tip)
{
    auto *chip = new KitChip({});
    chip->setGlyph(glyph, size);
    chip->setForeground(&ink);
    chip->setObjectName(key);
    chip->setToolTip(tip);
    return chip;
}

// The framed boxes of the control strip: `paper`, radius 6, a hairline border.
class ControlGroup : public FramedGroup {
public:
    // A height of 0 leaves the group as tall as its content, which the tab group uses; the other
    // groups pass 28 to line up with each other.
    ControlGroup(int height, QMargins padding, int spacing = 0) : FramedGroup(&paper, 6)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(padding);
        row->setSpacing(spacing);
        if (height > 0)
            setFixedHeight(height);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The cast holds because the constructor installs a QHBoxLayout and nothing here replaces it.
    QHBoxLayout *row() const { return static_cast<QHBoxLayout *>(layout()); }
};

// Holds the statement tabs, scrolling them sideways when the strip is narrower than they are;
// the selected tab is kept in view.
class SidewaysStrip : public QScrollArea {
public:
    // Takes ownership of the content through setWidget. The selected tab may be null, in which
    // case nothing is scrolled into view.
    SidewaysStrip(QWidget *content, QWidget *selected) : _selected(selected)
    {
        setWidget(content);
        // setWidget turns on a filled background, which would show past the rounded corners.
        content->setAutoFillBackground(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setFixedHeight(content->sizeHint().height());
    }
    QSize sizeHint() const override
    {
        // Asks for the full width of the tabs, but no more than the parent has and no less than 60
        // unless the tabs are narrower. Tabs wanting 400 get 400 in a parent of 600, 300 in a
        // parent of 300, and 60 in a parent of 20.
        const int wanted = widget()->sizeHint().width();
        const int room = parentWidget() ? parentWidget()->width() : wanted;
        return {std::min(wanted, std::max(room, 60)), widget()->sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {60, widget()->sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // After the tabs are laid out at this width.
        QTimer::singleShot(0, this, [this] {
            // The timer is bound to this strip, so it is dropped if the strip is deleted first;
            // the guarded pointer covers the tab being deleted on its own.
            if (_selected)
                ensureWidgetVisible(_selected, 0, 0);
        });
    }

private:
    QPointer<QWidget> _selected;
};

// The control strip: reports the height of its wrapped runs at its current width, so that cards
// sized by their hint grow when the controls wrap.
class WrappingStrip : public QWidget {
public:
    QSize sizeHint() const override
    {
        // The height must be worked out for the width in use, since a narrower strip wraps into
        // more runs. Without a width yet, the natural one stands in.
        const QSize natural = layout()->sizeHint();
        return {natural.width(), layout()->heightForWidth(width() > 0 ? width() : natural.width())};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Wrapping depends on the width alone. A height change is often the result of this
        // widget's own hint, and answering it with another updateGeometry() would only ask for
        // needless layout passes.
        if (event->oldSize().width() == event->size().width())
            return;
        // The tab strip's hint follows this width; layouts keep hints until told.
        for (SidewaysStrip *tabs : findChildren<SidewaysStrip *>(Qt::FindDirectChildrenOnly))
            tabs->updateGeometry();
        updateGeometry();
    }
};

// A centred column of a fixed height: the loading, failure and empty blocks of the table.
QWidget *centredBlock(int height, QList<std::pair<QWidget *, int>> items)
{
    auto *block = new QWidget;
    block->setFixedHeight(height);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    for (const auto &[widget, spaceBefore] : items) {
        column->addSpacing(spaceBefore);
        column->addWidget(widget, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return block;
}

StyledText *centredText(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *label = new StyledText(text, style, color);
    label->setAlignment(Qt::AlignCenter);
    // The blocks have a fixed height while an error text can be of any length, so the lines are
    // limited.
    label->setMaxLines(3);
    return label;
}

} // namespace

// Members are initialized in the order the header declares them, so _statements exists before
// _table, which is given a reference to it. Moving either field in the header would break that.
// The signals are connected before the first fetch so that no change goes unseen.
FinancialStatementsCard::FinancialStatementsCard(
    const StockCardContext &context, const QString &symbol, PeriodType periodType, QWidget *parent)
    : QWidget(parent),
      _statements(new FinancialStatementsController(context.api, symbol, periodType, this)),
      _controlsHost(new QWidget),
      _blockHost(new QWidget),
      _tableScroller(new QScrollArea),
      _table(new StatementsTable(*_statements))
{
    setObjectName(QStringLiteral("financial-statements-card"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_controlsHost);
    column->addSpacing(12);
    column->addWidget(_blockHost);
    column->addWidget(_tableScroller);
    // Narrower than its minimum, the table scrolls sideways as a whole.
    _tableScroller->setWidget(_table);
    _table->setAutoFillBackground(false);
    // The table fills a wider viewport but is not squeezed below its minimum size; past that point
    // the horizontal bar appears.
    _tableScroller->setWidgetResizable(true);
    _tableScroller->setFrameShape(QFrame::NoFrame);
    // No vertical bar is needed, because fitTableScroller() makes the scroller as tall as the
    // table's minimum height.
    _tableScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tableScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _tableScroller->viewport()->setAutoFillBackground(false);
    // Resizes of the scroller can make the horizontal bar come or go, which changes the height it
    // needs; eventFilter() handles them.
    _tableScroller->installEventFilter(this);

    // This button sits in the card's header and lives as long as the card. Unlike the control
    // strip it is not rebuilt by refresh(), which only updates its enabled state.
    auto *refreshButton = new KitChip({});
    refreshButton->setGlyph(kRefreshIcon, 14);
    refreshButton->setMinimumSize(28, 28);
    refreshButton->setObjectName(QStringLiteral("statements-refresh"));
    refreshButton->setToolTip(QStringLiteral("Refresh statements"));
    _refresh = refreshButton;
    connect(
        _refresh, &QAbstractButton::clicked, _statements, &FinancialStatementsController::refresh);

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    _card = new SectionCard(QStringLiteral("Full Financial Statements"), body,
        {.subtitle = QStringLiteral("SEC As-Reported • ") + periodTypeCaption(periodType),
            .icon = stockIcon(0xE873),
            .trailing = _refresh,
            .padding = {10, 10, 10, 10}});
    // Its height follows the width, since the controls wrap: the hint alone would cut the table.
    _card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    frame->addWidget(_card);

    connect(_statements, &FinancialStatementsController::changed, this,
        &FinancialStatementsCard::refresh);
    connect(_statements, &FinancialStatementsController::layoutChanged, this,
        &FinancialStatementsCard::refresh);
    connect(_table, &StatementsTable::scrollFlagsChanged, this,
        &FinancialStatementsCard::updateScrollButtons);
    // Fills the control and block hosts once before loading starts, so the step buttons and the
    // layout already exist when the load reports its first change.
    refresh();
    _statements->fetchStatements();
}

// The card keeps no copy of the symbol. The controller ignores an equal one, and otherwise drops
// the answers of both period types and fetches again.
void FinancialStatementsCard::setSymbol(const QString &symbol)
{
    _statements->setSymbol(symbol);
}

// Redraws everything from the controller and may run at any time after construction. The order
// matters: table first, then the block that reads its column count, then visibility, then the
// height and buttons that depend on both.
void FinancialStatementsCard::refresh()
{
    const FinancialStatementsController &c = *_statements;
    if (StyledText *subtitle = _card->header()->subtitleText())
        subtitle->setText(QStringLiteral("SEC As-Reported • ") + periodTypeCaption(c.periodType()));
    // Matches the controller, whose refresh() returns at once while a load is running.
    _refresh->setEnabled(!c.loading());
    // This can run inside the click of a chip that belongs to the very strip being replaced.
    swapCard(_controlsHost, _controls, buildControls());
    _table->rebuild();
    QWidget *block = buildTableBlock();
    // Exactly one of the table and the block is shown. With no block to show, the previous one
    // stays in its hidden host until another takes its place.
    _tableScroller->setVisible(!block);
    _blockHost->setVisible(block);
    if (block)
        swapCard(_blockHost, _block, block);
    // A new tab, zoom or answer can change the table's minimum size, so the height is set again
    // even though the scroller may not have been resized.
    fitTableScroller();
    updateScrollButtons();
}

// Returns the block to show in place of the table, or null when the table has something to show.
// The loading and failure cases both require that no answer is held, so a held answer keeps the
// table on screen whatever the loader reports.
QWidget *FinancialStatementsCard::buildTableBlock()
{
    const FinancialStatementsController &c = *_statements;
    if (c.loading() && !c.answer()) {
        return centredBlock(220,
            {{new ProgressRing(24, 2, &accent), 0},
                {centredText(QStringLiteral("Loading financial statements…"), {12, 400}, &muted),
                    12}});
    }
    if (c.error() && !c.answer()) {
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry"));
        retry->setGlyph(kRefreshIcon, 14);
        retry->setObjectName(QStringLiteral("statements-retry"));
        // Retry can use fetchStatements() because in this branch no answer is held and no load is
        // running, the two states in which that call does nothing.
        connect(retry, &QAbstractButton::clicked, _statements,
            &FinancialStatementsController::fetchStatements);
        auto *block = centredBlock(200,
            {{new IconGlyph(0xE000, 28, &negative), 0},
                {centredText(QStringLiteral("Unable to load ") + periodTypeCaption(c.periodType())
                         + QStringLiteral(" statements"),
                     {13, 600}, &ink),
                    8},
                {centredText(*c.error(), {11, 400}, &muted), 4}, {retry, 12}});
        block->setObjectName(QStringLiteral("statements-error"));
        return block;
    }
    // Also reached with an answer in hand, since one statement may have no periods while the
    // others do. The text therefore names the selected tab.
    if (_table->columnCount() == 0) {
        auto *block = centredBlock(180,
            {{new IconGlyph(0xE873, 28, &muted), 0},
                {centredText(QStringLiteral("No ") + statementTabCaption(c.tab()).toLower()
                         + QStringLiteral(" data available for this ticker."),
                     {13, 400}, &muted),
                    8}});
        block->setObjectName(QStringLiteral("statements-empty"));
        return block;
    }
    return nullptr;
}

// Builds the whole strip from the controller's current state and returns it without a parent;
// refresh() hands it to the controls host. The click handlers only change the controller or the
// table, and the visible result comes from the signals that follow.
QWidget *FinancialStatementsCard::buildControls()
{
    FinancialStatementsController &c = *_statements;
    auto *strip = new WrappingStrip;
    auto *flow = new FlowLayout(strip, 8, 8);

    auto *tabs = new ControlGroup(0, {2, 2, 2, 2});
    QWidget *selectedTab = nullptr;
    for (const StatementTab tab : kStatementTabs) {
        auto *chip = captionChip(statementTabCaption(tab), tab == c.tab(), {10, 5, 10, 5});
        if (tab == c.tab())
            selectedTab = chip;
        // The name carries the tab's integer value, so renumbering the enum changes the names.
        chip->setObjectName(QStringLiteral("statements-tab-") + QString::number(int(tab)));
        connect(chip, &QAbstractButton::clicked, _statements,
            [this, tab] { _statements->setTab(tab); });
        tabs->row()->addWidget(chip);
    }
    // The scroll area is not set to resize its widget, so the tabs take their full size here,
    // before they go into it.
    tabs->adjustSize();
    flow->addWidget(new SidewaysStrip(tabs, selectedTab));

    auto *period = new ControlGroup(28, {2, 2, 2, 2});
    for (const PeriodType type : {PeriodType::annual, PeriodType::quarterly}) {
        auto *chip = captionChip(
            type == PeriodType::annual ? QStringLiteral("ANNUAL") : QStringLiteral("QUARTERLY"),
            type == c.periodType(), {8, 3, 8, 3});
        chip->setObjectName(QStringLiteral("statements-period-") + periodTypeRequest(type));
        connect(chip, &QAbstractButton::clicked, _statements,
            [this, type] { _statements->setPeriodType(type); });
        period->row()->addWidget(chip);
    }
    flow->addWidget(period);

    auto *scale = new ControlGroup(28, {8, 0, 8, 0});
    QList<CompactDropdownItem> scales;
    for (const ScaleValue value : kScaleValues)
        scales.append({scaleCaption(value), scaleCaption(value), int(value)});
    // The scale travels as its integer value and is cast back in the callback. An invalid value
    // leaves the scale as it was.
    auto *dropdown = new CompactDropdown(scales, int(c.scale()),
        [this](const QVariant &value) {
            if (value.isValid())
                _statements->setScale(ScaleValue(value.toInt()));
        },
        {.style = TextStyle {11, 600}});
    dropdown->setObjectName(QStringLiteral("statements-scale"));
    scale->row()->addWidget(dropdown);
    flow->addWidget(scale);

    auto *zoom = new ControlGroup(28, {4, 0, 4, 0});
    zoom->row()->addSpacing(4);
    zoom->row()->addWidget(new IconGlyph(0xE262, 14, &muted));
    zoom->row()->addSpacing(2);
    // No key is bound to the zoom, so its tooltips name none.
    auto *zoomOut = glyphChip(
        0xE15B, 13, QStringLiteral("statements-zoom-out"), QStringLiteral("Decrease font size"));
    // The comparison with the limit is exact because the controller rounds the zoom to tenths and
    // clamps it: the last step down gives 0.6, the minimum itself, and the button goes off.
    zoomOut->setEnabled(c.zoom() > FinancialStatementsController::kMinZoom);
    connect(
        zoomOut, &QAbstractButton::clicked, _statements, &FinancialStatementsController::zoomOut);
    auto *zoomText = new KitChip(c.zoomText(), {.style = {11, 600}, .padding = {4, 2, 4, 2}});
    // Accent marks a zoom other than 100%. Comparing with 1.0 is reliable for the same reason, as
    // 1.1 less a step is rounded back to exactly 1.0.
    zoomText->setForeground(c.zoom() != 1.0 ? &accent : &ink);
    zoomText->setObjectName(QStringLiteral("statements-zoom-reset"));
    zoomText->setToolTip(QStringLiteral("Reset to 100%"));
    connect(zoomText, &QAbstractButton::clicked, _statements,
        &FinancialStatementsController::resetZoom);
    auto *zoomIn = glyphChip(
        0xE145, 13, QStringLiteral("statements-zoom-in"), QStringLiteral("Increase font size"));
    zoomIn->setEnabled(c.zoom() < FinancialStatementsController::kMaxZoom);
    connect(zoomIn, &QAbstractButton::clicked, _statements, &FinancialStatementsController::zoomIn);
    zoom->row()->addWidget(zoomOut);
    zoom->row()->addWidget(zoomText);
    zoom->row()->addWidget(zoomIn);
    flow->addWidget(zoom);

    auto *scroll = new ControlGroup(28, {2, 0, 2, 0});
    auto *left = glyphChip(0xE5CB, 16, QStringLiteral("statements-scroll-left"),
        QStringLiteral("Scroll to recent periods (◀)"));
    // Column steps bypass the controller: the table moves itself and reports through
    // scrollFlagsChanged, which updates the two buttons without rebuilding the strip.
    connect(left, &QAbstractButton::clicked, _table, &StatementsTable::scrollLeft);
    auto *right = glyphChip(0xE5CC, 16, QStringLiteral("statements-scroll-right"),
        QStringLiteral("Scroll to older periods (▶)"));
    connect(right, &QAbstractButton::clicked, _table, &StatementsTable::scrollRight);
    auto *periods = new StyledText(QStringLiteral("Periods"), {10.5, 600, 0.2}, &muted);
    periods->setContentsMargins(2, 0, 2, 0);
    scroll->row()->addWidget(left);
    scroll->row()->addWidget(periods);
    scroll->row()->addWidget(right);
    // Remembers the newest pair for updateScrollButtons(). The pointers are guarded, since each
    // refresh() replaces the strip that owns these buttons.
    _scrollLeftButton = left;
    _scrollRightButton = right;
    flow->addWidget(scroll);
    return strip;
}

void FinancialStatementsCard::updateScrollButtons()
{
    // isVisibleTo() tells whether the scroller would show once the card does. isVisible() would be
    // false while the card itself is hidden and would leave the buttons off.
    const bool shown = _tableScroller->isVisibleTo(this);
    if (_scrollLeftButton)
        _scrollLeftButton->setEnabled(shown && _table->canScrollLeft());
    if (_scrollRightButton)
        _scrollRightButton->setEnabled(shown && _table->canScrollRight());
}

// Sets the height to the table's minimum, plus room for the horizontal bar when the table is wider
// than the scroller. With a table minimum of 381, a scroller 350 wide gets the extra room and one
// 381 wide does not. Without it the bar would cover the last row.
void FinancialStatementsCard::fitTableScroller()
{
    const int needed = _table->minimumWidth();
    const bool sideways = _tableScroller->width() < needed;
    _tableScroller->setFixedHeight(_table->minimumHeight()
        + (sideways ? _tableScroller->horizontalScrollBar()->sizeHint().height() : 0));
}

bool FinancialStatementsCard::eventFilter(QObject *watched, QEvent *event)
{
    // Setting the height here causes another resize event, but the height depends only on the
    // width and the table, so the second pass sets the same value and it ends there. The event is
    // only watched and still reaches the scroller.
    if (watched == _tableScroller && event->type() == QEvent::Resize)
        fitTableScroller();
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex

#include "moc_financial_statements.cpp"
