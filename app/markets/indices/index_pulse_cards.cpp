/*
 * Builds two cards of the indices view, a grid of headline cells and an equity heatmap, and keeps
 * their figures current without rebuilding the widgets. Each factory creates an IndexCardUpdates
 * around the book, hands it to the widgets so they can register callbacks, and attaches it to the
 * finished card last. Callbacks given to requireSame reduce a book to a string naming the parts on
 * show; those given to add or forQuote write new figures into existing widgets. The second kind
 * dereferences values unchecked because the first kind pins their presence, so the two must change
 * together. Hero cells use child widgets, while heat tiles are painted by their block from a
 * cached picture.
 */
#include "app/markets/indices/index_pulse_cards.h"

#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_view.h"
#include "app/models/number_format.h"
#include "app/shared/detail_window_spec.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

struct Hero {
    const char *symbol;
    const char *label;
};
const Hero kHeroes[] {{"^GSPC", "U.S. equity"}, {"^STOXX50E", "Global equity"},
    {"^VIX", "Volatility"}, {"^TNX", "Rates"}, {"DX-Y.NYB", "Dollar"}};
constexpr int kHeroHeight = 150;
constexpr int kTileHeight = 64;

// Returns a reference into the quote, so the result must not outlive it. The m6 case leaves the
// switch and shares the final return, which also gives any other value a series.
const QList<IndexClosePoint> &closesFor(const MarketIndexQuote &quote, PulseRange range)
{
    switch (range) {
    case PulseRange::m1:
        return quote.sparkline1m;
    case PulseRange::y1:
        return quote.sparkline1y;
    case PulseRange::m6:
        break;
    }
    return quote.sparkline;
}

// Accepts a null quote and then shows the missing-figure text. The percent sign is added only to a
// quoted price, so a placeholder never ends in one.
QString heroValue(const QString &symbol, const MarketIndexQuote *quote)
{
    QString shown = quote ? formatIndexValue(symbol, quote->price) : missingFigure();
    if (symbol == QLatin1String("^TNX") && quote && isQuotedPrice(quote->price))
        shown += QLatin1Char('%');
    return shown;
}

// Dereferences price and avg200 unchecked, so callers must first establish hasTrend or hold a
// trend label that was created under it. A price equal to the average reads as above: 4200 against
// 4200 gives "Above 200-day".
QString heroTrend(const MarketIndexQuote &quote)
{
    return *quote.price >= *quote.avg200 ? QStringLiteral("Above 200-day")
                                         : QStringLiteral("Below 200-day");
}

// One headline cell. The constructor decides which optional parts exist, and later updates only
// refill those parts. Its position, size and dividers come from PulseHeroGrid::resizeEvent.
class HeroCell : public QWidget {
public:
    HeroCell(IndexCardUpdates &updates, const Hero &hero, PulseRange range)
    {
        const QString symbol = QLatin1String(hero.symbol);
        setObjectName(QStringLiteral("hero-") + symbol);
        // Null when the book has no such quote. The cell is still built, with placeholder figures
        // and without a sparkline or trend.
        const MarketIndexQuote *quote = (*updates)[symbol];
        const auto hasTrend = [](const MarketIndexQuote *each) {
            return each && isQuotedPrice(each->price) && each->avg200;
        };
        // A line needs two points, so a series with a single close counts as having no sparkline.
        // The range is captured by value because the test runs again for later books.
        const auto hasSpark = [range](const MarketIndexQuote *each) {
            return each && closesFor(*each, range).size() >= 2;
        };
        // Records which of the quote, sparkline and trend are present. The update callback below
        // relies on this string: if avg200 disappeared while the trend label stayed, heroTrend
        // would dereference an empty optional. Everything is captured by value since the callback
        // outlives the constructor.
        updates.requireSame([symbol, hasTrend, hasSpark](const IndexBook &book) {
            const MarketIndexQuote *each = book[symbol];
            return presenceShape({each != nullptr, hasSpark(each), hasTrend(each)});
        });
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->addWidget(indexText(QString::fromLatin1(hero.label).toUpper(), &muted, 10.5, 600), 1);
        head->addWidget(indexText(symbol, &muted, 10.5));
        column->addLayout(head);
        auto *value = new QHBoxLayout;
        value->setSpacing(8);
        StyledText *price = indexText(heroValue(symbol, quote), &ink, 18, 600);
        auto *change = new ChangeLabel(changeOf(quote), 2);
        value->addWidget(price);
        value->addWidget(change);
        value->addStretch(1);
        column->addLayout(value);
        // Stays null when there are too few closes. The foot label and the update callback both
        // test this pointer instead of checking the data again.
        IndexSparkline *line = nullptr;
        if (hasSpark(quote)) {
            line = new IndexSparkline(closesFor(*quote, range), 40,
                quote->name + QStringLiteral(", ") + pulseRangeDescription(range));
            line->setObjectName(QStringLiteral("hero-sparkline"));
            column->addWidget(line);
        }
        auto *foot = new QHBoxLayout;
        // Without a sparkline there is no period to name, so the label is left empty.
        foot->addWidget(indexText(line ? pulseRangeLabel(range) : QString(), &muted, 10.5));
        foot->addStretch(1);
        StyledText *trend = nullptr;
        if (hasTrend(quote)) {
            trend = indexText(heroTrend(*quote), &muted, 10.5, 500);
            trend->setObjectName(QStringLiteral("hero-trend"));
            foot->addWidget(trend);
        }
        column->addLayout(foot);
        // The bar is optional: a null result simply adds no row to the column.
        if (IndexRangeBar *bar = yearRangeBar(updates, quote, {.ends = true, .ticks = true}))
            column->addWidget(bar);
        column->addStretch(1);
        // Copies the widget pointers and the range, not the quote, so each call reads its figures
        // from the quote passed in. Null line and trend pointers mark parts this cell was built
        // without.
        if (quote)
            updates.forQuote(symbol, [=](const MarketIndexQuote &now) {
                price->setText(heroValue(symbol, &now));
                change->setPercent(changeOf(&now), 2);
                if (line)
                    line->setCloses(closesFor(now, range));
                if (trend)
                    trend->setText(heroTrend(now));
            });
    }

    // Written by PulseHeroGrid::resizeEvent, which then requests a repaint, since assigning the
    // field does not redraw anything by itself.
    HeroDividers dividers;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The rules are drawn on the last pixel column and row inside the cell, because a widget
        // cannot paint outside its own rectangle.
        if (dividers.right)
            painter.fillRect(QRect(width() - 1, 0, 1, height()), line());
        if (dividers.bottom)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }
};

// A change of exactly zero and a missing change share the muted tone.
ColorGetter heatTone(std::optional<double> change)
{
    if (change && *change > 0)
        return &positive;
    if (change && *change < 0)
        return &negative;
    return &muted;
}

// What a heat tile shows of its quote.
struct HeatTile {
    QString symbol;
    QString name;
    QString value;
    QString change;
    bool quoted = false;
    std::optional<double> changePercent;
    // Fraction of the 52-week range, scaled by paintTile to the tile's width. Empty means that no
    // tick is drawn.
    std::optional<double> position;

    explicit HeatTile(const MarketIndexQuote &quote)
        : symbol(quote.symbol),
          name(quote.name),
          value(formatIndexValue(quote.symbol, quote.price)),
          change(percent(quote.changePercent)),
          quoted(isQuotedPrice(quote.price)),
          changePercent(quote.changePercent),
          position(indexRangePosition(quote.price, quote.yearLow, quote.yearHigh))
    {
    }
    // Compares every field, including the formatted text, so setTiles can tell whether anything on
    // show has changed.
    bool operator==(const HeatTile &) const = default;
};

// One category's tiles, drawn by the block itself from a kept picture: a grid of text widgets
// made every repaint walk dozens of children.
class HeatBlock : public QWidget {
public:
    HeatBlock(IndexCardUpdates &updates, const MarketIndexCategory &category, const QString &title,
        const std::optional<QString> &chip, const QString &chipKey)
    {
        // There is no layout here: the heading is parented by hand and placed in resizeEvent. It
        // must exist before any height is asked for, because headingHeight reads its size hint.
        _heading = indexSubHeading(title, chip, chipKey);
        _heading->setParent(this);
        // Keeps the part of the key after its last dash: "indices-session-us" gives
        // "indices-heat-us".
        setObjectName(QStringLiteral("indices-heat-") + chipKey.section(QLatin1Char('-'), -1));
        setTiles(category.indices);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMouseTracking(true);
        // The card keeps the block only while the category lists the same symbols.
        updates.add([this, name = category.name](const IndexBook &book) {
            // The category is dereferenced unchecked. This holds because makeEquityHeatmapCard
            // puts the category's name and symbols into its requireSame string.
            setTiles(book.category(name)->indices);
            return true;
        });
    }

    const QList<HeatTile> &tiles() const { return _tiles; }

    bool hasHeightForWidth() const override { return true; }
    // Rounds the row count up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, or 3 * 65 = 195
    // pixels below the heading. An empty list is handled first, so the column count is not used as
    // a divisor then.
    int heightForWidth(int width) const override
    {
        const int columns = heatColumns(int(_tiles.size()), width);
        const int rows = _tiles.isEmpty() ? 0 : int((_tiles.size() + columns - 1) / columns);
        return headingHeight() + rows * (kTileHeight + 1);
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    bool event(QEvent *event) override
    {
        // The kept picture has the old palette's colours baked in, so it must be dropped. The
        // event still goes on to the base class.
        if (event->type() == QEvent::PaletteChange)
            _picture.invalidate();
        if (event->type() == QEvent::ToolTip) {
            // Tiles are not widgets, so the one under the pointer is found by testing rectangles.
            // Passing the tile's rectangle lets Qt hide the tip once the pointer leaves that tile.
            const QPoint at = static_cast<QHelpEvent *>(event)->pos();
            for (qsizetype i = 0; i < _tiles.size(); ++i)
                if (tileRect(i).contains(at)) {
                    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                        _tiles[i].name + QStringLiteral(": ") + _tiles[i].change, this,
                        tileRect(i));
                    return true;
                }
            // Over the heading or a gap between tiles, a tip left from an earlier tile is removed.
            QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *) override
    {
        _heading->setGeometry(0, 0, width(), headingHeight());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        _picture.draw(*this, painter, [this](QPainter &onPicture) {
            for (qsizetype i = 0; i < _tiles.size(); ++i)
                paintTile(onPicture, _tiles[i], tileRect(i));
        });
    }

private:
    // Replaces the tiles only if something visible differs, so an update with equal figures keeps
    // the cached picture. After a change the picture must be invalidated as well as the widget
    // updated, or the repaint would reuse the old image.
    void setTiles(const QList<MarketIndexQuote> &quotes)
    {
        QList<HeatTile> tiles;
        for (const MarketIndexQuote &quote : quotes)
            tiles.append(HeatTile(quote));
        if (tiles == _tiles)
            return;
        _tiles = std::move(tiles);
        _picture.invalidate();
        update();
    }

    int headingHeight() const { return _heading->sizeHint().height(); }

    // Shared by painting and tooltips so that both agree on the geometry. Edges are rounded
    // instead of widths, which spreads the leftover pixels: at width 400 with 3 columns a tile is
    // 132.67 wide, and the spans become 0–133, 134–266 and 267–400 with one-pixel gaps.
    QRect tileRect(qsizetype index) const
    {
        const int columns = heatColumns(int(_tiles.size()), width());
        const double tileWidth = (width() - (columns - 1)) / double(columns);
        const int column = int(index % columns);
        const int row = int(index / columns);
        const int left = int(std::round(column * (tileWidth + 1)));
        const int right = int(std::round(column * (tileWidth + 1) + tileWidth));
        return {left, headingHeight() + row * (kTileHeight + 1), right - left, kTileHeight};
    }

    static void paintTile(QPainter &painter, const HeatTile &tile, const QRect &box)
    {
        painter.fillRect(box, heatTileColor(tile.quoted, tile.changePercent));
        // QRect::bottom() is the last row inside the box, so adding 1 gives the true lower edge.
        // In a 64-pixel tile the track covers 59.5 to 60.5 and the tick 58 to 62, both centred on
        // 60.
        painter.fillRect(
            QRectF(box.left() + 4, box.bottom() + 1 - 4.5, box.width() - 8, 1), rangeTrack());
        // The travel is the width less 10: 4 pixels of padding on each side and 2 for the tick
        // itself. On a 133-pixel tile a position of 0.5 puts the tick at 65.5 to 67.5, the exact
        // middle.
        if (tile.position)
            painter.fillRect(QRectF(box.left() + 4 + (box.width() - 10) * *tile.position,
                                 box.bottom() + 1 - 6, 2, 4),
                ink());
        const struct {
            const QString &text;
            TextStyle style;
            ColorGetter color;
        } lines[] {{tile.name, {11, 500}, &ink}, {tile.value, {12, 600}, &ink},
            {tile.change, {11, 500}, heatTone(tile.changePercent)}};
        // The three lines share the tile's height inside its padding, as a column would.
        const QRect inner = box.adjusted(8, 5, -8, -9);
        qreal used = 0;
        for (const auto &line : lines)
            used += QFontMetricsF(textFont(line.style)).height();
        // Three lines have two gaps between them. The inner height is 64 - 5 - 9 = 50, so fonts
        // totalling 44 leave gaps of 3. The floor at zero stops taller fonts from producing a
        // negative gap.
        const qreal gap = std::max(0.0, (inner.height() - used) / 2);
        qreal top = inner.top();
        for (const auto &line : lines) {
            const QFont font = textFont(line.style);
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(line.color());
            // Drawing at a point places the text's baseline there, hence the ascent added to the
            // top of the line.
            painter.drawText(QPointF(inner.left(), top + metrics.ascent()),
                metrics.elidedText(line.text, Qt::ElideRight, inner.width()));
            top += metrics.height() + gap;
        }
    }

    QWidget *_heading;
    QList<HeatTile> _tiles;
    IndexPaintCache _picture;
};

QWidget *heatLegend()
{
    class Strip : public QWidget {
    public:
        Strip() { setFixedSize(120, 6); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            const double weights[] {0.38, 0.22, 0.08, 0.08, 0.22, 0.38};
            // Six swatches of 20 pixels fill the fixed 120. Opacity falls towards the middle on
            // the negative side and rises again on the positive side.
            for (int i = 0; i < 6; ++i) {
                QColor colour = i < 3 ? negative() : positive();
                colour.setAlphaF(float(weights[i]));
                painter.fillRect(QRect(i * 20, 0, 20, 6), colour);
            }
        }
    };
    auto *legend = new QWidget;
    auto *column = new QVBoxLayout(legend);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(indexText(QStringLiteral("-1.25%"), &muted, 10.5));
    row->addWidget(new Strip);
    row->addWidget(indexText(QStringLiteral("+1.25%"), &muted, 10.5));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(indexText(
        QStringLiteral("Tick under each tile: where it sits in its 52-week range"), &muted, 10.5));
    return legend;
}

QWidget *windowButton(DetailCardKind kind, std::function<void()> open)
{
    return makeOpenInWindowButton(
        detailCardKindId(kind), detailCardKindTitle(kind), std::move(open));
}

} // namespace

PulseHeroGrid::PulseHeroGrid(IndexCardUpdates &updates, PulseRange range, QWidget *parent)
    : QWidget(parent)
{
    // Cells are children without a layout, in the order of kHeroes. That order decides their row
    // and column in resizeEvent.
    for (const Hero &hero : kHeroes) {
        auto *cell = new HeroCell(updates, hero, range);
        cell->setParent(this);
        _heroes.append(cell);
    }
}

// Rounds up to whole rows: 5 heroes in 2 columns take 3 rows, so 3 * 150 = 450 pixels.
int PulseHeroGrid::heightForWidth(int width) const
{
    const int columns = pulseColumns(width);
    return int((_heroes.size() + columns - 1) / columns) * kHeroHeight;
}

QSize PulseHeroGrid::sizeHint() const
{
    return {800, heightForWidth(800)};
}

void PulseHeroGrid::resizeEvent(QResizeEvent *)
{
    const int columns = pulseColumns(width());
    const double cellWidth = width() / double(columns);
    for (qsizetype i = 0; i < _heroes.size(); ++i) {
        // The cast is sound because the constructor appends nothing but HeroCell objects. The
        // header stores them as QWidget pointers since the class is local to this source.
        auto *cell = static_cast<HeroCell *>(_heroes[i]);
        cell->dividers = heroDividers(int(i), columns);
        const int column = int(i % columns);
        // Neighbouring cells round the same shared edge, so they neither overlap nor leave a gap:
        // width 1000 in 3 columns gives edges 0, 333, 667 and 1000.
        const int left = int(std::round(column * cellWidth));
        const int right = int(std::round((column + 1) * cellWidth));
        cell->setGeometry(left, int(i / columns) * kHeroHeight, right - left, kHeroHeight);
        // Dividers can change while a cell keeps its geometry, so a repaint is requested
        // explicitly.
        cell->update();
    }
}

SectionCard *makeMarketPulseCard(const IndexBookRef &book, PulseRange range,
    std::function<void(PulseRange)> onRange, std::function<void()> openWindow)
{
    QList<IndexSegment> segments;
    // Segments follow the order of pulseRanges(), because the control's callback receives an index
    // and looks the range up in that same list.
    for (PulseRange each : pulseRanges())
        segments.append(
            {pulseRangeLabel(each), QStringLiteral("indices-pulse-range-") + pulseRangeCode(each),
                QStringLiteral("Market pulse ") + pulseRangeDescription(each)});
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(indexSegmentedControl(segments, int(pulseRanges().indexOf(range)),
        [onRange](int at) { onRange(pulseRanges()[at]); }));
    // An empty function means that the card offers no open-in-window button.
    if (openWindow)
        row->addWidget(windowButton(DetailCardKind::marketPulse, openWindow));
    auto *updates = new IndexCardUpdates(book);
    auto *card = new SectionCard(QStringLiteral("Market pulse"), new PulseHeroGrid(*updates, range),
        {.subtitle = QStringLiteral("One headline per asset class · ")
                + pulseRangeDescription(range)
                + QStringLiteral(" · 52-week range with 50- and 200-day ticks"),
            .trailing = actions,
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-pulse"));
    updates->attachTo(card);
    return card;
}

SectionCard *makeEquityHeatmapCard(const IndexBookRef &book, const std::optional<QString> &usChip,
    const std::optional<QString> &internationalChip, std::function<void()> openWindow)
{
    auto *updates = new IndexCardUpdates(book);
    // Joins each present category's name with its symbols. A category that appears, disappears or
    // lists other symbols alters the string, which is what allows each HeatBlock to look up its
    // category unchecked.
    updates->requireSame([](const IndexBook &each) {
        QStringList symbols;
        for (const QString &name : {QStringLiteral("U.S. Equity"), QStringLiteral("Global Equity")})
            if (const MarketIndexCategory *category = each.category(name))
                symbols << name << symbolShape(category->indices);
        return symbols.join(QLatin1Char(' '));
    });
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Tracks the first block actually shown, not the first one attempted. If only the global
    // category exists, its block gets the leading treatment; with neither category, the legend
    // does.
    bool first = true;
    const auto block = [&](const QString &category, const QString &title,
                           const std::optional<QString> &chip, const QString &key) {
        if (const MarketIndexCategory *found = book->category(category)) {
            column->addWidget(
                new IndexBlock(new HeatBlock(*updates, *found, title, chip, key), !first));
            first = false;
        }
    };
    block(QStringLiteral("U.S. Equity"), QStringLiteral("United States"), usChip,
        QStringLiteral("indices-session-us"));
    block(QStringLiteral("Global Equity"), QStringLiteral("International"), internationalChip,
        QStringLiteral("indices-session-intl"));
    column->addWidget(new IndexBlock(heatLegend(), !first));
    auto *card = new SectionCard(QStringLiteral("Equity heatmap"), body,
        {.subtitle = heatmapSubtitle(*book).value_or(QString()),
            .trailing
            = openWindow ? windowButton(DetailCardKind::equityHeatmap, openWindow) : nullptr,
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-heatmap"));
    // Registered after the card is built because the callback needs its pointer. A book without a
    // subtitle clears the text instead of leaving the previous one.
    updates->add([card](const IndexBook &each) {
        setCardSubtitle(*card, heatmapSubtitle(each).value_or(QString()));
        return true;
    });
    updates->attachTo(card);
    return card;
}

} // namespace orvex

#include "moc_index_pulse_cards.cpp"
