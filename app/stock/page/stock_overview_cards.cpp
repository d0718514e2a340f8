/*
 * Builds the two overview cards of the stock page from one overview state, one with market figures
 * and one with the company's description and facts. Each setState first compares the new state
 * with the one shown, then builds either a placeholder or a complete new card and hands it to
 * swapCard, so nothing inside a card is updated in place. Width changes are handled below that
 * level: MetricsBody changes its column count and panel direction, and CompanyAbout measures and
 * places its two blocks itself. Missing values end as a dash or a fixed sentence, so tiles and
 * rows keep their place whatever the data lacks.
 */
#include "app/stock/page/stock_overview_cards.h"
#include "app/stock/page/stock_icons.h"

#include "app/models/decimal_text.h"
#include "app/models/key_financials.h"
#include "app/models/number_format.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/detail_screen_view.h"
#include "app/ui/kit_button.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/metric_tile.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Held as UTF-8 bytes, so each use goes through QString::fromUtf8; websiteAddress also compares
// against it to recognise a missing value.
const char kDash[] = "—";

QString orDash(const QString &text)
{
    return text.isEmpty() ? QString::fromUtf8(kDash) : text;
}

// The card while loading or after a failure.
QWidget *placeholderBody(const StockOverviewState &state, const std::function<void()> &onRetry)
{
    // The error is tested before anything else, so a state that is both loading and failed shows
    // the failure panel with its retry action.
    if (state.error)
        return new FailurePanel(*state.error, onRetry);
    auto *wait = new StyledText(QStringLiteral("Loading…"), {11, 400}, &muted);
    wait->setAlignment(Qt::AlignCenter);
    wait->setContentsMargins(0, 24, 0, 24);
    wait->setMinimumHeight(64);
    return wait;
}

// A bordered box with an upper-cased title and label/value rows.
QWidget *subPanel(const QString &title, const QList<std::pair<QString, QString>> &rows)
{
    auto *panel = new QWidget;
    // The style sheet below selects by this name, which keeps the border on the panel itself and
    // off the labels inside it. Renaming one without the other loses the border.
    panel->setObjectName(QStringLiteral("key-metrics-panel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    column->addWidget(new StyledText(title.toUpper(), {10, 700, 0.6}, &muted));
    for (const auto &[label, value] : rows) {
        auto *row = new QHBoxLayout;
        auto *name = new StyledText(label, {11, 500}, &muted);
        name->setMaxLines(2);
        // The stretch gives the label all spare width, and the figure keeps its own width at the
        // right edge.
        row->addWidget(name, 1);
        auto *figure = new StyledText(value, {12, 600}, &ink);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(figure);
        column->addLayout(row);
    }
    // The line colour is written into the string once, so a panel keeps the colour it was built
    // with until its card is built again.
    panel->setStyleSheet(QStringLiteral("#key-metrics-panel{border:1px solid %1;border-radius:4px}")
                             .arg(line().name()));
    return panel;
}

QString withTwo(std::optional<double> value)
{
    return value ? fixedDecimal(*value, 2) : QString::fromUtf8(kDash);
}

// The body of the key metrics card: its tile grid takes 6, 3 or 2 columns by width, and the two
// panels sit side by side from 480 px.
class MetricsBody : public QWidget {
public:
    // Takes a function that makes tiles instead of finished tiles, because each change of column
    // count needs a new set. The notice may be null; both panels must exist.
    MetricsBody(std::function<QList<QWidget *>()> makeTiles, QWidget *notice, QWidget *financials,
        QWidget *growth)
        : _makeTiles(std::move(makeTiles))
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(8);
        if (notice)
            _column->addWidget(notice);
        _panels = new QBoxLayout(QBoxLayout::LeftToRight);
        _panels->setSpacing(8);
        _panels->addWidget(financials, 1, Qt::AlignTop);
        _panels->addWidget(growth, 1, Qt::AlignTop);
        // The panels have to stay the last item of the column, since arrange inserts the grid just
        // before the last item.
        _column->addLayout(_panels);
        // Builds a first six-column grid before any resize event, so the body has its tiles from
        // the start; the first real width then corrects the layout.
        arrange(800);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    // Six tiles divide evenly by each result, so no row is left part empty: 720 px gives one row
    // of 6, 719 px gives two rows of 3, and 359 px gives three rows of 2.
    static int columnsFor(int width) { return width >= 720 ? 6 : (width >= 360 ? 3 : 2); }

    void arrange(int width)
    {
        // Set before the early return because the 480 px limit lies inside the three-column range:
        // going from 500 to 400 px keeps 3 columns but must still stack the panels.
        _panels->setDirection(width >= 480 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        const int columns = columnsFor(width);
        // Keeps the tiles during a resize that stays in the same range. The count starts at 0,
        // which columnsFor never returns, so the first call always builds a grid.
        if (columns == _columns)
            return;
        _columns = columns;
        // A grid of fresh tiles in place of the old one.
        auto *grid = new MetricTileGrid(_makeTiles(), columns);
        // With a notice and the panels in the column the count is 2, so the grid goes in at index
        // 1, between them. On a later change the old grid is still there and the new one lands
        // right after it.
        _column->insertWidget(_column->count() - 1, grid);
        if (_grid) {
            // Deletion waits for the event loop, so the old grid is hidden at once; otherwise both
            // grids would take up space until then.
            _grid->hide();
            _grid->deleteLater();
        }
        _grid = grid;
    }

    std::function<QList<QWidget *>()> _makeTiles;
    QVBoxLayout *_column;
    QBoxLayout *_panels;
    QWidget *_grid = nullptr;
    int _columns = 0;
};

// The look and the click are separate: the link flag picks colour and weight, while the hand
// cursor and the object name depend on a callback being given. A link without a callback is
// therefore coloured but does nothing.
class FactValue : public StyledText {
public:
    FactValue(const QString &text, bool link, std::function<void()> onClick)
        : StyledText(text, {12, link ? 500 : 400, 0, 1.2}, link ? &accent : &ink),
          _onClick(std::move(onClick))
    {
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setMaxLines(3);
        if (_onClick) {
            setCursor(Qt::PointingHandCursor);
            setObjectName(QStringLiteral("company-website-link"));
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release can arrive after the pointer has been dragged off the text, so the position
        // is checked and such a click is dropped.
        if (_onClick && rect().contains(event->position().toPoint()))
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

} // namespace

// The default state has loading set and nothing has been shown yet, so this call builds the
// loading card and the widget is never without one.
KeyMetricsCard::KeyMetricsCard(std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), _onRetry(std::move(onRetry))
{
    setState({}, std::nullopt, std::nullopt);
}

// Any difference in state, price or volume rebuilds the whole card, tiles and panels included,
// even when only the price moved.
void KeyMetricsCard::setState(
    const StockOverviewState &state, std::optional<double> price, std::optional<double> volume)
{
    // An empty _shown equals no tuple, so the first call always passes. A NaN price or volume is
    // unequal even to itself and would rebuild the card on every call.
    if (_shown == std::tuple(state, price, volume))
        return;
    _shown = std::tuple(state, price, volume);
    const QString title = QStringLiteral("Key Metrics");
    SectionCardOptions options {
        .subtitle
        = QStringLiteral("Market valuation, 52-week trading range, liquidity, and 5-year growth"),
        .icon = stockIcon(0xF00CE),
    };
    // Returns before the data is read, so a loading or failed card ignores whatever the state
    // still carries and has no update time.
    if (state.loading || state.error) {
        swapCard(this, _card, new SectionCard(title, placeholderBody(state, _onRetry), options));
        return;
    }
    const json::Object &data = state.data;
    const QString currency = json::text(data, "currency").value_or(QStringLiteral("USD"));
    const json::Value *marketCap = json::find(data, "market_cap");
    const bool hasCap = marketCap && !marketCap->is_null();
    const json::Value *rangeValue = json::find(data, "range");
    // Only a JSON string counts as a range; a value of another type is treated as absent.
    const std::optional<QString> rangeText = rangeValue && rangeValue->is_string()
        ? std::optional<QString>(json::toQString(rangeValue->get_string()))
        : std::nullopt;
    // The volume given by the caller wins over the one in the overview data, which is used only
    // when the caller has none.
    const std::optional<double> shownVolume = volume ? volume : json::number(data, "volume");
    const std::optional<double> beta = json::number(data, "beta");
    const std::optional<double> dividend = json::number(data, "last_dividend");
    const auto [low, high] = parsePriceRange(rangeText);
    std::optional<double> position;
    // With a range of 100 to 200, a price of 150 gives 0.5, and 230 gives 1.3, which is clamped to
    // 1.0. Requiring high above low also rules out a division by zero when the two are equal.
    if (price && low && high && *high > *low)
        position = std::clamp((*price - *low) / (*high - *low), 0.0, 1.0);
    // Both bounds parsed gives two formatted amounts; otherwise the raw text is shown as it came,
    // and the dash is left for a missing or empty one.
    const QString range = low && high        ? money(low) + QStringLiteral(" – ") + money(high)
        : rangeText && !rangeText->isEmpty() ? *rangeText
                                             : QString::fromUtf8(kDash);

    MetricTileOptions capOptions;
    capOptions.caption = marketCapCategory(marketCap).value_or(QString());
    MetricTileOptions volumeOptions;
    volumeOptions.caption = shownVolume ? formatVolume(shownVolume) + QStringLiteral(" today")
                                        : QStringLiteral("Today’s volume");
    MetricTileOptions averageOptions;
    averageOptions.caption = QStringLiteral("30-day average");
    MetricTileOptions rangeOptions;
    // A position needs the price and both bounds, so the tile shows either the marker with its two
    // end labels or the plain caption, not both.
    if (position) {
        rangeOptions.rangePosition = position;
        rangeOptions.lowLabel = low ? money(low) : QString();
        rangeOptions.highLabel = high ? money(high) : QString();
    } else {
        rangeOptions.caption = QStringLiteral("52-week trading span");
    }
    MetricTileOptions betaOptions;
    betaOptions.caption = betaCaption(beta);
    MetricTileOptions dividendOptions;
    dividendOptions.caption
        = dividend ? QStringLiteral("Per share dividend") : QStringLiteral("No dividend reported");
    // The null check comes first so that a missing market cap becomes a bare dash and not a
    // currency code with no amount behind it.
    const QString capText
        = hasCap ? currency + QLatin1Char(' ') + compact(marketCap) : QString::fromUtf8(kDash);
    const QString averageText = orDash(compact(json::find(data, "average_volume")));
    // Captures by value because MetricsBody keeps the function and calls it again on later
    // resizes, long after these locals are gone. Each call makes six new tiles from the same
    // texts.
    const auto makeTiles = [=]() -> QList<QWidget *> {
        return {
            new MetricTile(QStringLiteral("Market Cap"), capText, capOptions),
            new MetricTile(QStringLiteral("Volume"),
                orDash(shownVolume ? compact(shownVolume) : QString()), volumeOptions),
            new MetricTile(QStringLiteral("Average Volume"), averageText, averageOptions),
            new MetricTile(QStringLiteral("52-Week Range"), range, rangeOptions),
            new MetricTile(QStringLiteral("Beta (1Y)"), withTwo(beta), betaOptions),
            new MetricTile(QStringLiteral("Last Dividend"),
                dividend ? money(dividend) : QString::fromUtf8(kDash), dividendOptions),
        };
    };

    // Optional so that it can be declared outside the try block and filled by either branch.
    std::optional<StockKeyFinancials> financials;
    try {
        financials = StockKeyFinancials::fromMap(data, currency);
    } catch (const json::JsonTypeError &) {
        // A field of the wrong type costs only this panel its figures: an object holding just the
        // currency takes over and the rest of the card is still built.
        financials = StockKeyFinancials({.currency = currency});
    }
    // The panel's amounts use the currency the financials object reports, while the market cap
    // tile uses the one read from the data above.
    const QString resolved = financials->currency();
    QWidget *financialPanel = subPanel(QStringLiteral("Key Financials (TTM)"),
        {{QStringLiteral("EPS (TTM):"), formatEps(financials->eps(), resolved)},
            {QStringLiteral("P/E RATIO:"), withTwo(financials->peRatio())},
            {QStringLiteral("REVENUE (TTM):"),
                formatCompactCurrency(financials->revenue(), resolved)},
            {QStringLiteral("TOTAL ASSETS:"),
                formatCompactCurrency(financials->totalAssets(), resolved)},
            {QStringLiteral("TOTAL DEBT:"),
                formatCompactCurrency(financials->totalDebt(), resolved)},
            {QStringLiteral("CASH & EQUIV:"),
                formatCompactCurrency(financials->cashAndEquivalents(), resolved)}});
    const StockGrowthMetrics growth = StockGrowthMetrics::fromMap(data);
    QWidget *growthPanel = subPanel(QStringLiteral("Growth & Efficiency (5Y)"),
        {{QStringLiteral("REV GROWTH (5Y):"), formatGrowthPercent(growth.revenueGrowth())},
            {QStringLiteral("EPS GROWTH (5Y):"), formatGrowthPercent(growth.epsGrowth())},
            {QStringLiteral("FCF GROWTH (5Y):"), formatGrowthPercent(growth.fcfGrowth())},
            {QStringLiteral("ROCE (5Y AVG):"), formatGrowthPercent(growth.roce())},
            {QStringLiteral("ROE (5Y AVG):"), formatGrowthPercent(growth.roe())},
            {QStringLiteral("DEBT/EQUITY:"), withTwo(growth.debtToEquity())}});

    QWidget *notice = nullptr;
    // Any status other than "available" adds a notice: "stale" has its own wording, and every
    // other value counts as unavailable. The tiles and panels are shown below it in either case.
    if (state.status != QLatin1String("available")) {
        notice = new Notice(state.status == QLatin1String("stale")
                ? QStringLiteral("Company overview may be out of date.")
                : QStringLiteral("Company overview is unavailable for this ticker."),
            NoticeTone::caution);
        notice->setObjectName(QStringLiteral("key-metrics-notice"));
    }
    auto *updated = new StyledText(updatedTime(state.sourceTimestamp), {10.5, 400}, &muted);
    options.trailing = updated;
    swapCard(this, _card,
        new SectionCard(
            title, new MetricsBody(makeTiles, notice, financialPanel, growthPanel), options));
}

// Labels are compared trimmed and in lower case, so " Website " counts as present. Only the label
// is looked at: a website fact without a value still stops the separate address from being added.
// A blank address is ignored.
QList<CompanyFact> effectiveFacts(
    const QList<CompanyFact> &facts, const std::optional<QString> &website)
{
    QList<CompanyFact> result = facts;
    const bool hasWebsite = std::any_of(facts.cbegin(), facts.cend(), [](const CompanyFact &fact) {
        return fact.label.trimmed().toLower() == QLatin1String("website");
    });
    if (!hasWebsite && website && !website->trimmed().isEmpty())
        result.prepend({QStringLiteral("Website"), website->trimmed()});
    return result;
}

// The dash is refused because it is the text shown for a missing value, not an address. The
// address is trimmed before the scheme is tested, so leading blanks do not hide one.
std::optional<QString> websiteAddress(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == QString::fromUtf8(kDash))
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("http://"))
        || trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

CompanyAbout::CompanyAbout(QString description, QList<CompanyFact> facts,
    std::optional<QString> website, QString title, bool showTitle,
    std::function<void(const QString &)> openWebsite, QWidget *parent)
    : QWidget(parent),
      _description(std::move(description)),
      _facts(effectiveFacts(facts, website)),
      _showTitle(showTitle)
{
    // Neither block is in a layout of this widget; relayout sets their geometry by hand, and
    // heightForWidth has to report the matching height to the parent.
    _descriptionBlock = new QWidget(this);
    _descriptionBlock->setObjectName(QStringLiteral("company-about"));
    auto *column = new QVBoxLayout(_descriptionBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _title = new StyledText(title, {12, 600}, &ink);
    _title->setVisible(showTitle);
    column->addWidget(_title);
    _text = new StyledText(_description, {12, 400, 0, 1.5}, &ink);
    _text->setObjectName(QStringLiteral("company-description"));
    // Stands for no limit in practice; relayout sets the same number again whenever the text is
    // not truncated.
    _text->setMaxLines(1000);
    column->addWidget(_text);
    _toggle = new KitButton(KitButton::Kind::text, QStringLiteral("See more"));
    _toggle->setObjectName(QStringLiteral("company-about-toggle"));
    _toggle->setGlyph(0xE5CF, 14);
    column->addWidget(_toggle, 0, Qt::AlignLeft);
    // Takes the spare height when the facts are taller, so the title and text stay at the top.
    column->addStretch(1);
    connect(_toggle, &QAbstractButton::clicked, this, [this] {
        _expanded = !_expanded;
        // The width has not changed, so no resize event would come by itself: the blocks are
        // placed at once, and updateGeometry then tells the parent layout to ask for the new
        // height.
        relayout(width());
        updateGeometry();
    });

    _factsBlock = new QWidget(this);
    _factsBlock->setObjectName(QStringLiteral("company-facts"));
    auto *rows = new QVBoxLayout(_factsBlock);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const CompanyFact &fact : _facts) {
        auto *row = new QWidget;
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 4, 0, 4);
        auto *label = new StyledText(fact.label, {11, 500}, &muted);
        // One width for all labels lines the values up in a column across the separate rows.
        label->setFixedWidth(95);
        cells->addWidget(label, 0, Qt::AlignTop);
        const QString value
            = fact.value && !fact.value->isEmpty() ? *fact.value : QString::fromUtf8(kDash);
        std::function<void()> onClick;
        // The callback is set only when the fact is a link and a handler was given. Both captures
        // are copies, since the click comes after the constructor has returned.
        if (fact.isLink() && openWebsite)
            onClick = [openWebsite, value] { openWebsite(value); };
        cells->addWidget(new FactValue(value, fact.isLink(), onClick), 1);
        rows->addWidget(row);
        auto *rule = new QWidget;
        rule->setFixedHeight(1);
        // A plain widget paints its Window colour only with this switched on; without it the rule
        // would be an invisible gap.
        rule->setAutoFillBackground(true);
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, line());
        rule->setPalette(palette);
        rows->addWidget(rule);
    }
}

// Works out all sizes for a width without touching a widget, so heightForWidth and relayout reach
// the same result. It depends on _expanded, so it must run again after a toggle.
CompanyAbout::Geometry CompanyAbout::measure(int width) const
{
    Geometry g;
    g.narrow = width < 700;
    // Side by side, 40 px go to the gap and the rest is split 3 to 2: a width of 1040 gives 600
    // and 400. Below 700 px both blocks take the full width.
    g.descriptionWidth = g.narrow ? width : (width - 40) * 3 / 5;
    g.factsWidth = g.narrow ? width : (width - 40) * 2 / 5;
    // A layout whose height does not depend on its width answers -1, which is raised to 0 to keep
    // the sums below from going negative.
    g.facts = std::max(_factsBlock->layout()->heightForWidth(g.factsWidth), 0);
    // The 6 is the column spacing between title and text set in the constructor, and the two must
    // change together.
    g.titleHeight = _showTitle ? _title->sizeHint().height() + 6 : 0;
    // The whole description, whatever line limit is set now.
    const TextStyle body {12, 400, 0, 1.5};
    const QFontMetricsF metrics(textFont(body));
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, std::max(1, g.descriptionWidth), 1e7), Qt::TextWordWrap, _description);
    g.lineHeight = int(std::ceil(lineAdvance(body)));
    // The font metrics know only the font's own spacing, so the text height is turned into a line
    // count first and then multiplied by the taller styled line: 75 px at a spacing of 15 is 5
    // lines, which at 18 px a line take 90.
    const int lines = int(std::ceil(bounds.height() / metrics.lineSpacing()));
    g.full = g.titleHeight + lines * g.lineHeight;
    g.overflow = g.full > g.facts;
    const int toggle = 28;
    // With facts of 150, a title of 22 and ten lines of 18, the full text is 202 and overflows.
    // Collapsed it takes 150, the height of the facts; expanded it takes 202 + 4 + 28 = 234. The
    // minimum leaves room for the title, one line and the toggle when the facts are very short.
    g.description = g.overflow && !_expanded
        ? std::max(g.facts, g.titleHeight + g.lineHeight + 4 + toggle)
        : g.full + (g.overflow ? 4 + toggle : 0);
    return g;
}

int CompanyAbout::heightForWidth(int width) const
{
    const Geometry g = measure(width);
    // Stacked blocks add up with a 16 px gap, the same gap relayout uses; side by side the taller
    // one decides.
    return g.narrow ? g.description + 16 + g.facts : std::max(g.description, g.facts);
}

void CompanyAbout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

// Applies what measure found: first the toggle and the line limit, then the two positions. It must
// run after every change of width or of _expanded.
void CompanyAbout::relayout(int width)
{
    const Geometry g = measure(width);
    const bool truncated = g.overflow && !_expanded;
    _toggle->setVisible(g.overflow);
    _toggle->setText(_expanded ? QStringLiteral("See less") : QStringLiteral("See more"));
    _toggle->setGlyph(_expanded ? 0xE5CE : 0xE5CF, 14);
    const int available = g.facts - g.titleHeight - 4 - 28;
    // Takes the same 4 px gap and 28 px toggle off as measure does. With facts of 150 and a title
    // of 22, 96 px remain, which is 5 lines of 18. Very short facts would give zero or less, so at
    // least one line is kept.
    _text->setMaxLines(truncated ? std::max(1, available / std::max(1, g.lineHeight)) : 1000);
    // Side by side the block is stretched to the height of the facts when those are taller, and
    // its bottom stretch takes up the difference.
    _descriptionBlock->setGeometry(
        0, 0, g.descriptionWidth, g.narrow ? g.description : std::max(g.description, g.facts));
    if (g.narrow)
        _factsBlock->setGeometry(0, g.description + 16, g.factsWidth, g.facts);
    else
        _factsBlock->setGeometry(g.descriptionWidth + 40, 0, g.factsWidth, g.facts);
}

CompanyProfileCard::CompanyProfileCard(std::function<void()> onRetry,
    std::function<void(const QString &)> openWebsite, QWidget *parent)
    : QWidget(parent), _onRetry(std::move(onRetry)), _openWebsite(std::move(openWebsite))
{
    setState({});
}

// A changed state makes a new CompanyAbout, so a description the user had opened starts collapsed
// again; the comparison keeps it open when an equal state arrives.
void CompanyProfileCard::setState(const StockOverviewState &state)
{
    if (_shown == state)
        return;
    _shown = state;
    const QString title = QStringLiteral("Company Profile");
    SectionCardOptions options {
        .subtitle = QStringLiteral("Business model, leadership, and corporate directory"),
        .icon = stockIcon(0xF6D0),
    };
    if (state.loading || state.error) {
        swapCard(this, _card, new SectionCard(title, placeholderBody(state, _onRetry), options));
        return;
    }
    const json::Object &data = state.data;
    const json::Value *sectorValue = json::find(data, "sector");
    const QString sector = sectorValue && sectorValue->is_string()
        ? json::toQString(sectorValue->get_string())
        : QString();
    // The chip exists only for a non-empty string, so the card's trailing place stays unused
    // otherwise.
    if (!sector.isEmpty()) {
        auto *chip = new StyledText(sector, {11, 600}, &accent);
        chip->setObjectName(QStringLiteral("company-sector-chip"));
        chip->setContentsMargins(8, 3, 8, 3);
        options.trailing = chip;
    }
    const json::Value *websiteValue = json::find(data, "website");
    std::optional<QString> website;
    // A value that is not a string is shown as its JSON text, so the number 42 becomes "42". A
    // blank result is harmless, as effectiveFacts skips it.
    if (websiteValue && !websiteValue->is_null())
        website = (websiteValue->is_string()
                ? json::toQString(websiteValue->get_string())
                : QString::fromStdString(boost::json::serialize(*websiteValue)))
                      .trimmed();
    const json::Value *descriptionValue = json::find(data, "description");
    const QString description = descriptionValue && descriptionValue->is_string()
        ? json::toQString(descriptionValue->get_string())
        : QStringLiteral("No company description is available.");
    // The website is passed beside the facts, which may hold it already; effectiveFacts adds it
    // only when no fact has that label, so it does not appear twice.
    swapCard(this, _card,
        new SectionCard(title,
            new CompanyAbout(description, companyProfileFacts(data), website,
                QStringLiteral("About the company"), true, _openWebsite),
            options));
}

} // namespace orvex

#include "moc_stock_overview_cards.cpp"
