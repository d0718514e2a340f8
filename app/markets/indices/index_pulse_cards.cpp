#include "app/markets/indices/index_pulse_cards.h"

#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_view.h"
#include "app/models/number_format.h"
#include "app/shared/detail_window_spec.h"
#include "app/ui/section_actions.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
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

class HeroCell : public QWidget {
public:
    HeroCell(const IndexBookRef &book, const Hero &hero, PulseRange range)
    {
        const QString symbol = QLatin1String(hero.symbol);
        setObjectName(QStringLiteral("hero-") + symbol);
        const MarketIndexQuote *quote = (*book)[symbol];
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->addWidget(indexText(QString::fromLatin1(hero.label).toUpper(), &muted, 10.5, 600), 1);
        head->addWidget(indexText(symbol, &muted, 10.5));
        column->addLayout(head);
        auto *value = new QHBoxLayout;
        value->setSpacing(8);
        QString shown = quote ? formatIndexValue(symbol, quote->price) : missingFigure();
        if (symbol == QLatin1String("^TNX") && quote && isQuotedPrice(quote->price))
            shown += QLatin1Char('%');
        value->addWidget(indexText(shown, &ink, 18, 600));
        value->addWidget(new ChangeLabel(changeOf(quote), 2));
        value->addStretch(1);
        column->addLayout(value);
        const QList<IndexClosePoint> closes
            = quote ? closesFor(*quote, range) : QList<IndexClosePoint>();
        const bool spark = closes.size() >= 2;
        if (spark) {
            auto *line = new IndexSparkline(closes, 40,
                (quote ? quote->name : symbol) + QStringLiteral(", ")
                    + pulseRangeDescription(range));
            line->setObjectName(QStringLiteral("hero-sparkline"));
            column->addWidget(line);
        }
        auto *foot = new QHBoxLayout;
        foot->addWidget(indexText(spark ? pulseRangeLabel(range) : QString(), &muted, 10.5));
        foot->addStretch(1);
        if (quote && isQuotedPrice(quote->price) && quote->avg200) {
            StyledText *trend
                = indexText(*quote->price >= *quote->avg200 ? QStringLiteral("Above 200-day")
                                                            : QStringLiteral("Below 200-day"),
                    &muted, 10.5, 500);
            trend->setObjectName(QStringLiteral("hero-trend"));
            foot->addWidget(trend);
        }
        column->addLayout(foot);
        if (IndexRangeBar *bar = yearRangeBar(quote, {.ends = true, .ticks = true}))
            column->addWidget(bar);
        column->addStretch(1);
    }

    HeroDividers dividers;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (dividers.right)
            painter.fillRect(QRect(width() - 1, 0, 1, height()), line());
        if (dividers.bottom)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }
};

class HeatTile : public QWidget {
public:
    explicit HeatTile(const MarketIndexQuote &quote)
        : _quoted(isQuotedPrice(quote.price)),
          _change(quote.changePercent),
          _position(indexRangePosition(quote.price, quote.yearLow, quote.yearHigh))
    {
        setObjectName(QStringLiteral("indices-heat-") + quote.symbol);
        setToolTip(quote.name + QStringLiteral(": ") + percent(quote.changePercent));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 5, 8, 9);
        column->setSpacing(0);
        column->addWidget(indexText(quote.name, &ink, 11, 500));
        column->addWidget(indexText(formatIndexValue(quote.symbol, quote.price), &ink, 12, 600));
        ColorGetter tone = &muted;
        if (_change && *_change > 0)
            tone = &positive;
        else if (_change && *_change < 0)
            tone = &negative;
        column->addWidget(indexText(percent(quote.changePercent), tone, 11, 500));
        if (_position) {
            _tick = new QWidget(this);
            _tick->setObjectName(QStringLiteral("indices-heat-tick-") + quote.symbol);
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (_tick)
            _tick->setGeometry(int(4 + (width() - 10) * *_position), height() - 6, 2, 4);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), heatTileColor(_quoted, _change));
        const QRectF track(4, height() - 4.5, width() - 8, 1);
        painter.fillRect(track, rangeTrack());
        if (_position)
            painter.fillRect(QRectF(4 + (width() - 10) * *_position, height() - 6, 2, 4), ink());
    }

private:
    bool _quoted;
    std::optional<double> _change;
    std::optional<double> _position;
    QWidget *_tick = nullptr;
};

class HeatBlock : public QWidget {
public:
    HeatBlock(const IndexBookRef &book, const MarketIndexCategory &category, const QString &title,
        const std::optional<QString> &chip, const QString &chipKey)
        : _book(book)
    {
        _heading = indexSubHeading(title, chip, chipKey);
        _heading->setParent(this);
        for (const MarketIndexQuote &quote : category.indices) {
            auto *tile = new HeatTile(quote);
            tile->setParent(this);
            _tiles.append(tile);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int columns = heatColumns(int(_tiles.size()), width);
        const int rows = _tiles.isEmpty() ? 0 : int((_tiles.size() + columns - 1) / columns);
        return headingHeight() + rows * (kTileHeight + 1);
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _heading->setGeometry(0, 0, width(), headingHeight());
        const int columns = heatColumns(int(_tiles.size()), width());
        const double tileWidth = (width() - (columns - 1)) / double(columns);
        for (qsizetype i = 0; i < _tiles.size(); ++i) {
            const int column = int(i % columns);
            const int row = int(i / columns);
            const int left = int(std::round(column * (tileWidth + 1)));
            const int right = int(std::round(column * (tileWidth + 1) + tileWidth));
            _tiles[i]->setGeometry(
                left, headingHeight() + row * (kTileHeight + 1), right - left, kTileHeight);
        }
    }

private:
    int headingHeight() const { return _heading->sizeHint().height(); }

    IndexBookRef _book;
    QWidget *_heading;
    QList<QWidget *> _tiles;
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

PulseHeroGrid::PulseHeroGrid(const IndexBookRef &book, PulseRange range, QWidget *parent)
    : QWidget(parent)
{
    for (const Hero &hero : kHeroes) {
        auto *cell = new HeroCell(book, hero, range);
        cell->setParent(this);
        _heroes.append(cell);
    }
}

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
        auto *cell = static_cast<HeroCell *>(_heroes[i]);
        cell->dividers = heroDividers(int(i), columns);
        const int column = int(i % columns);
        const int left = int(std::round(column * cellWidth));
        const int right = int(std::round((column + 1) * cellWidth));
        cell->setGeometry(left, int(i / columns) * kHeroHeight, right - left, kHeroHeight);
        cell->update();
    }
}

SectionCard *makeMarketPulseCard(const IndexBookRef &book, PulseRange range,
    std::function<void(PulseRange)> onRange, std::function<void()> openWindow)
{
    QList<IndexSegment> segments;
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
    if (openWindow)
        row->addWidget(windowButton(DetailCardKind::marketPulse, openWindow));
    auto *card = new SectionCard(QStringLiteral("Market pulse"), new PulseHeroGrid(book, range),
        {.subtitle = QStringLiteral("One headline per asset class · ")
                + pulseRangeDescription(range)
                + QStringLiteral(" · 52-week range with 50- and 200-day ticks"),
            .trailing = actions,
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-pulse"));
    return card;
}

SectionCard *makeEquityHeatmapCard(const IndexBookRef &book, const std::optional<QString> &usChip,
    const std::optional<QString> &internationalChip, std::function<void()> openWindow)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    const auto block = [&](const QString &category, const QString &title,
                           const std::optional<QString> &chip, const QString &key) {
        if (const MarketIndexCategory *found = book->category(category)) {
            column->addWidget(
                new IndexBlock(new HeatBlock(book, *found, title, chip, key), !first));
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
    return card;
}

} // namespace orvex

#include "moc_index_pulse_cards.cpp"
