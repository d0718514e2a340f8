/*
 * Shows the financial history as a card with a table on one face and a chart on the other. Its
 * buttons only call the controller, whose changed() signal leads back to refresh(), which builds a
 * new header and face from the current state and swaps the whole card. No choice is therefore
 * stored in a widget that a rebuild would lose. _showsBack remembers the face drawn last, so that
 * a flip can be told from other changes and animated.
 */
#include "app/stock/financials/financial_history.h"

#include "app/stock/financials/financial_history_chart.h"
#include "app/stock/financials/financial_history_flip.h"
#include "app/stock/financials/financial_history_table.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/ui/flow_layout.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace orvex {

namespace {

// A framed row of choices on `paper`; the chosen one is accent and bold.
QWidget *choiceGroup(const QStringList &values, const QStringList &captions, const QString &chosen,
    const QString &keyPrefix, const std::function<void(const QString &)> &onPick)
{
    auto *group = new FramedGroup(&paper, 5);
    group->setObjectName(keyPrefix + QStringLiteral("group"));
    group->setFixedHeight(26);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // The two lists run in parallel, so `captions` needs at least as many entries as `values`. The
    // value goes into the object name and to onPick; the caption is only shown.
    for (qsizetype i = 0; i < values.size(); ++i) {
        const bool on = values[i] == chosen;
        auto *button = new KitButton(KitButton::Kind::text, captions[i]);
        button->setObjectName(keyPrefix + values[i]);
        button->setFixedButtonHeight(20);
        if (on)
            button->setColors([] { return pick(QColor(0xFFFFFF), line()); }, &accent);
        else
            button->setForeground(&muted);
        // Both captures are copies because the click comes long after this call, when the caller's
        // temporary function and list are gone.
        QObject::connect(button, &QAbstractButton::clicked, button,
            [onPick, value = values[i]] { onPick(value); });
        row->addWidget(button);
    }
    return group;
}

// A muted line of text, centred in at least `height` pixels; 0 asks for no minimum.
StyledText *centred(const QString &text, int height)
{
    auto *label = new StyledText(text, {12, 400}, &muted);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(height);
    return label;
}

} // namespace

FinancialHistoryCard::FinancialHistoryCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent),
      _history(new FinancialHistoryController(context.api, symbol, context.financialHistory, this))
{
    setObjectName(QStringLiteral("financial-history-card"));
    // A layout constructed with a widget as parent installs itself there, which is why layout()
    // can be used on the next line.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // Connecting before fetch() lets the first load's changes reach refresh(). The direct call to
    // refresh() gives the widget a card before any signal has come.
    connect(_history, &FinancialHistoryController::changed, this, &FinancialHistoryCard::refresh);
    refresh();
    _history->fetch();
}

QWidget *FinancialHistoryCard::header()
{
    auto *controls = new QWidget;
    auto *flow = new FlowLayout(controls, 8, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(choiceGroup(FinancialHistoryController::kRanges,
        FinancialHistoryController::kRanges, _history->range(), QStringLiteral("fin-range-"),
        [this](const QString &range) { _history->setRange(range); }));
    // The style affects only the chart, so its picker is left out while the table shows.
    if (_history->flipped())
        flow->addWidget(choiceGroup({QStringLiteral("bars"), QStringLiteral("lines")},
            {QStringLiteral("BARS"), QStringLiteral("LINES")}, _history->chartStyle(),
            QStringLiteral("fin-style-"),
            [this](const QString &style) { _history->setChartStyle(style); }));
    // Caption and glyph stand for the face a click leads to, not for the one on screen.
    auto *flip = new KitButton(KitButton::Kind::outlined,
        _history->flipped() ? QStringLiteral("VIEW TABLE") : QStringLiteral("VIEW CHART"));
    flip->setObjectName(QStringLiteral("fin-history-flip-btn"));
    flip->setGlyph(_history->flipped() ? 0xE8EF : 0xE24B, 14);
    flip->setForeground(&accent);
    flip->setFixedButtonHeight(26);
    connect(flip, &QAbstractButton::clicked, this, [this] { _history->toggleFlipped(); });
    flow->addWidget(flip);
    return controls;
}

// Picks the first body that fits: progress ring, failure with a retry button, empty note, table.
// The order matters, because periods() is also empty while the first load runs and after it has
// failed, so the empty check has to follow the other two.
QWidget *FinancialHistoryCard::frontFace()
{
    const FinancialHistoryController &h = *_history;
    if (h.loading() && !h.hasAnswer()) {
        auto *block = new QWidget;
        block->setMinimumHeight(280);
        auto *column = new QVBoxLayout(block);
        column->addStretch(1);
        column->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignHCenter);
        column->addSpacing(12);
        column->addWidget(centred(QStringLiteral("Loading financial history…"), 0));
        column->addStretch(1);
        return block;
    }
    if (const auto error = h.error()) {
        auto *block = new QWidget;
        block->setObjectName(QStringLiteral("fin-history-error"));
        block->setMinimumHeight(200);
        auto *column = new QVBoxLayout(block);
        column->addStretch(1);
        column->addWidget(new IconGlyph(stockIcon(0xE000), 28, &negative), 0, Qt::AlignHCenter);
        column->addSpacing(8);
        auto *text = new StyledText(*error, {11, 400}, &muted);
        text->setAlignment(Qt::AlignCenter);
        text->setMaxLines(3);
        column->addWidget(text);
        column->addSpacing(12);
        auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("fin-history-retry"));
        retry->setGlyph(0xE5D5, 14);
        // A failure leaves no answer and no running load, so fetch() gets past its checks and asks
        // again for the current range.
        connect(retry, &QAbstractButton::clicked, this, [this] { _history->fetch(); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return block;
    }
    if (h.periods().isEmpty())
        return centred(QStringLiteral("No financial history data available for this range."), 180);
    auto *table = new FinancialHistoryTable(*_history);
    auto *scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("fin-history-scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The table grows with the card. When the card is narrower than the table's minimum width, the
    // horizontal bar appears instead of the columns being squeezed.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidget(table);
    // With the vertical bar switched off, rows below the edge would be hard to reach, so the
    // height follows the table: a minimum of 500 gives 512.
    scroller->setFixedHeight(table->minimumSizeHint().height() + 12);
    return scroller;
}

QWidget *FinancialHistoryCard::backFace()
{
    const QList<FinancialPeriod> periods = _history->periods();
    // Cleared before the early return, so that chart() gives null when there is nothing to draw,
    // not the chart of the card about to be replaced.
    _chart = nullptr;
    if (periods.isEmpty())
        return centred(QStringLiteral("No chart data available for this range."), 380);
    auto *face = new QWidget;
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _chart = new FinancialHistoryChart;
    // The chart is handed the values of this moment. A later change of style or series reaches the
    // screen through refresh(), which builds a new chart.
    _chart->setData(periods, _history->chartStyle(), _history->visibleSeries());
    column->addWidget(_chart);
    auto *legend = new QWidget;
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    // Hidden series get an entry too, since clicking it is how the user brings them back.
    for (const VisualizerSeries &series : VisualizerSeries::all()) {
        const bool shown = _history->visibleSeries().contains(series.key);
        auto *entry = new KitButton(KitButton::Kind::text, series.legend);
        entry->setObjectName(QStringLiteral("viz-legend-") + series.key);
        auto *swatch = new QWidget;
        swatch->setFixedSize(10, 10);
        QColor colour = series.color();
        if (!shown)
            colour.setAlphaF(0.25);
        // HexArgb writes the alpha into the style sheet; the default form of name() would drop it
        // and a hidden series would look like a shown one.
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                  .arg(colour.name(QColor::HexArgb)));
        entry->setLeadingWidget(swatch);
        entry->setForeground(shown ? &ink : &muted);
        // The key is copied, as the loop's reference is gone by the time of the click.
        connect(entry, &QAbstractButton::clicked, this,
            [this, key = series.key] { _history->toggleSeries(key); });
        row->addWidget(entry);
    }
    row->addStretch(1);
    column->addWidget(legend);
    return face;
}

// Order matters here: the picture of the old card is taken before swapCard() replaces it, and the
// picture of the new one after the layout has placed it.
void FinancialHistoryCard::refresh()
{
    const bool back = _history->flipped();
    // The first build has no card yet, and a new range keeps the same face, so neither turns. Nor
    // does a flip while the widget is hidden.
    const bool turning = _card && isVisible() && back != _showsBack;
    const QPixmap leaving = turning ? _card->grab() : QPixmap();
    // Left empty until an answer is held, so that the subtitle can tell "not loaded" from an
    // answer with zero periods.
    const std::optional<qsizetype> count = _history->hasAnswer()
        ? std::optional<qsizetype>(_history->periods().size())
        : std::nullopt;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(header());
    column->addWidget(back ? backFace() : frontFace());
    // backFace() sets the pointer itself. On the front face nothing else would clear it, and it
    // would still point into the replaced card.
    if (!back)
        _chart = nullptr;
    SectionCardOptions options {
        .subtitle = history::subtitle(_history->range(), count),
        .padding = {16, 12, 16, 16},
    };
    swapCard(this, _card,
        new SectionCard(
            back ? QStringLiteral("FINANCIAL VISUALIZER") : QStringLiteral("FINANCIAL HISTORY"),
            body, options));
    // Stored only after `turning` was worked out, which needs the face drawn before this call.
    _showsBack = back;
    if (turning) {
        // A newly added card normally gets its geometry later, from the event loop. activate()
        // applies it now, so the picture below has the card at its real size.
        layout()->activate();
        new FlipOverlay(leaving, _card->grab(), back, this);
    }
}

} // namespace orvex
