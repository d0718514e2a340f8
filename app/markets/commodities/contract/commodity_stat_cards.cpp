/*
 * Builds the positioning card and the seasonality card of the futures page out of shared widgets.
 * Each constructor picks one body for its status, which is a progress ring, the data, or a message
 * with a Retry button, and passes it to frame, which adds title and subtitle. The data bodies
 * combine metric tiles with charts that keep their own copies of the values and repaint from them.
 * Two helper widgets adapt to the width: ResponsiveGrid rebuilds its tiles when the column count
 * changes, while SeasonalCharts only moves its two blocks.
 */
#include "app/markets/commodities/contract/commodity_stat_cards.h"

#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kHeadingStyle {10, 600, 0.6};
const TextStyle kSourceStyle {10.5};
const TextStyle kUnavailableStyle {12};
const TextStyle kLetterStyle {10.5};
constexpr char32_t kInfoGlyph = 0xE88E;
// Shared by the charts and the "No weekly history" text, so the positioning card keeps its height
// when the series is empty.
constexpr int kChartHeight = 96;
// The same width at which cotColumns goes to six columns.
constexpr int kSideBySide = 780;

// Draws signed values as bars around a zero line, for the weekly net positions as well as for the
// mean monthly returns. The colours are asked for at each paint, so a repaint picks up the palette
// of that moment.
class CotBarsChart : public QWidget {
public:
    explicit CotBarsChart(QList<double> values) : _values(std::move(values))
    {
        setFixedHeight(kChartHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCotBars(painter, _values, size(), positive(), negative(), line());
    }

private:
    QList<double> _values;
};

class SeasonalPathChart : public QWidget {
public:
    SeasonalPathChart(QList<double> average, QList<double> current)
        : _average(std::move(average)), _current(std::move(current))
    {
        setFixedHeight(kChartHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The paths are sloped lines and would look jagged without smoothing; the bar chart
        // consists of upright rectangles and does without it.
        painter.setRenderHint(QPainter::Antialiasing);
        paintSeasonalPaths(painter, _average, _current, size(), muted(), accent(), line());
    }

private:
    QList<double> _average;
    QList<double> _current;
};

StyledText *heading(const QString &text)
{
    return new StyledText(text, kHeadingStyle, muted);
}

// The key becomes the object name, by which the block can be found in the widget tree. The block
// has no parent until a layout takes it in.
QWidget *loadingBlock(const QString &key)
{
    auto *block = new QWidget;
    block->setObjectName(key);
    block->setFixedHeight(48);
    auto *column = new QVBoxLayout(block);
    column->addWidget(new ProgressRing(16, 2, accent), 0, Qt::AlignCenter);
    return block;
}

QWidget *unavailableRow(const QString &key, const QString &retryKey, const QString &text,
    const std::function<void()> &onRetry)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *message = new StyledText(text, kUnavailableStyle, muted);
    message->setMaxLines(2);
    layout->addWidget(message, 1);
    auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
    retry->setObjectName(retryKey);
    // Without a callback the button stays visible but disabled, and nothing is connected, since
    // calling an empty std::function throws.
    retry->setEnabled(bool(onRetry));
    // The row is the context object of the connection, so the callback is cut off when the row is
    // destroyed.
    if (onRetry)
        QObject::connect(retry, &QAbstractButton::clicked, row, onRetry);
    layout->addWidget(retry);
    return row;
}

MetricTile *tile(
    const char *key, const QString &label, const QString &value, const QString &caption = {})
{
    auto *made = new MetricTile(label, value, {.upperCaseLabel = false, .caption = caption});
    made->setObjectName(QString::fromLatin1(key));
    return made;
}

// A grid whose column count follows its width.
class ResponsiveGrid : public QWidget {
public:
    // Takes a function that makes the tiles, not the tiles themselves, because a change of column
    // count deletes the old ones and needs a fresh set. The grid is empty until the first resize
    // event, which fills it.
    ResponsiveGrid(std::function<QList<QWidget *>()> tiles, std::function<int(int)> columns)
        : _tiles(std::move(tiles)), _columns(std::move(columns))
    {
        new QVBoxLayout(this);
        layout()->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int columns = _columns(width());
        // A resize that leaves the column count alone keeps the existing tiles. The count starts
        // at 0, which cotColumns never returns, so the first resize always builds.
        if (columns == _shown)
            return;
        // Stored before the rebuild, so a resize event set off by the new content finds the count
        // up to date and does not start another rebuild.
        _shown = columns;
        // takeAt gives up the layout item but leaves its widget a child of this one, so both have
        // to be deleted or the old grid would remain beneath the new one.
        while (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout()->addWidget(new MetricTileGrid(_tiles(), columns));
    }

private:
    std::function<QList<QWidget *>()> _tiles;
    std::function<int(int)> _columns;
    int _shown = 0;
};

QWidget *cotBody(const CommodityPositioning &data)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The data is captured by value because the grid calls this again on later resizes, long after
    // cotBody has returned and its reference may have gone.
    const auto tiles = [data] {
        const QString change = data.managedMoneyNetChange
            ? cotContracts(data.managedMoneyNetChange, true) + QStringLiteral(" this week")
            : QString();
        // The finite check comes before the conversion to an integer, which is undefined for NaN
        // and infinity. A percentile of 87.6 is shown as 88.
        const QString percentile
            = data.managedMoneyNetPercentile && std::isfinite(*data.managedMoneyNetPercentile)
            ? QString::number(qint64(std::round(*data.managedMoneyNetPercentile)))
            : QStringLiteral("\u2014");
        return QList<QWidget *> {
            tile("cot-mm-net", QStringLiteral("Managed money net"),
                cotContracts(data.managedMoneyNet, true), change),
            tile("cot-mm-pct-oi", QStringLiteral("Net % of OI"),
                cotShareOfOpenInterest(data.managedMoneyNetPctOi),
                QStringLiteral("Long %1 · short %2")
                    .arg(
                        cotContracts(data.managedMoneyLong), cotContracts(data.managedMoneyShort))),
            tile("cot-mm-percentile", QStringLiteral("3-year percentile"), percentile,
                QStringLiteral("0 = most short, 100 = most long")),
            tile("cot-prod-merc-net", QStringLiteral("Producer/merchant net"),
                cotContracts(data.producerMerchantNet, true)),
            tile("cot-swap-net", QStringLiteral("Swap dealer net"),
                cotContracts(data.swapDealerNet, true)),
            tile("cot-open-interest", QStringLiteral("Open interest"),
                cotContracts(data.openInterest)),
        };
    };
    column->addWidget(new ResponsiveGrid(tiles, cotColumns));
    column->addSpacing(10);
    column->addWidget(heading(QStringLiteral("MANAGED MONEY NET, 52 WEEKS")));
    column->addSpacing(4);
    QWidget *chart = nullptr;
    // An empty series would leave the chart blank, so a text takes its place with the same height
    // and, below, the same object name.
    if (data.series.isEmpty()) {
        auto *empty = new StyledText(QStringLiteral("No weekly history"), kUnavailableStyle, muted);
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kChartHeight);
        chart = empty;
    } else {
        QList<double> nets;
        for (const CotPoint &point : data.series)
            nets.append(point.net);
        chart = new CotBarsChart(nets);
    }
    chart->setObjectName(QStringLiteral("cot-chart"));
    column->addWidget(chart);
    column->addSpacing(8);
    // The report name has its own pattern, so no stray comma is left behind when it is empty.
    auto *source = new StyledText(data.report.isEmpty()
            ? QStringLiteral("Source: %1 · %2").arg(data.source, data.market)
            : QStringLiteral("Source: %1, %2 · %3").arg(data.source, data.report, data.market),
        kSourceStyle, muted);
    source->setObjectName(QStringLiteral("cot-source"));
    source->setMaxLines(2);
    column->addWidget(source);
    return body;
}

// A month passed in here comes from strongestMonth or weakestMonth and so has a mean; the dash
// stands for no such month at all.
QString monthValue(const std::optional<SeasonalMonth> &month)
{
    return month ? month->label + QLatin1Char(' ') + seasonalPct(month->meanPct)
                 : QStringLiteral("\u2014");
}

// Gives "Mean · up 9 of 15 years", or just "Mean" when the up share is missing.
QString monthCaption(const std::optional<SeasonalMonth> &month)
{
    return month ? QStringLiteral("Mean") + upCountText(*month) : QString();
}

QWidget *monthBlock(const CommoditySeasonality &data)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        heading(QStringLiteral("MEAN RETURN BY MONTH, %1 YEARS").arg(data.yearCount)));
    column->addSpacing(4);
    QList<double> means;
    // A month without a mean still gets an entry, a bar of no length. Leaving it out would shift
    // the later bars away from their letters below, while its tooltip still shows the mean as
    // missing.
    for (const SeasonalMonth &month : data.months)
        means.append(month.meanPct.value_or(0));
    auto *chart = new CotBarsChart(means);
    chart->setObjectName(QStringLiteral("seasonality-month-chart"));
    column->addWidget(chart);
    column->addSpacing(4);
    // No spacing and equal stretch give each letter the same share of the width as a bar's slot in
    // cotBars, which keeps the letters under their bars.
    auto *letters = new QHBoxLayout;
    letters->setSpacing(0);
    for (const SeasonalMonth &month : data.months) {
        auto *letter = new StyledText(month.label.left(1), kLetterStyle, muted);
        letter->setAlignment(Qt::AlignCenter);
        letter->setToolTip(monthTooltip(month));
        letters->addWidget(letter, 1);
    }
    column->addLayout(letters);
    return block;
}

// A plain QWidget paints its window colour only with autoFillBackground on. The colour is read
// once, when the swatch is made.
QWidget *swatch(ColorGetter color)
{
    auto *box = new QWidget;
    box->setFixedSize(12, 2);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color());
    box->setPalette(palette);
    return box;
}

// The legend has to match the colours SeasonalPathChart paints with: accent for the current year
// and muted for the average. A change to one needs the same change to the other.
QWidget *pathBlock(const CommoditySeasonality &data)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(heading(QStringLiteral("THIS YEAR VS AVERAGE YEAR (START = 100)")));
    column->addSpacing(4);
    auto *chart = new SeasonalPathChart(data.averagePath, data.currentPath);
    chart->setObjectName(QStringLiteral("seasonality-path-chart"));
    column->addWidget(chart);
    column->addSpacing(4);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(4);
    legend->addWidget(swatch(accent));
    legend->addWidget(new StyledText(
        data.currentYear ? QString::number(*data.currentYear) : QStringLiteral("This year"),
        kSourceStyle, muted));
    legend->addSpacing(8);
    legend->addWidget(swatch(muted));
    legend->addWidget(new StyledText(QStringLiteral("Average year"), kSourceStyle, muted));
    legend->addStretch(1);
    column->addLayout(legend);
    return block;
}

// The month and path blocks side by side from 780 px, stacked below.
class SeasonalCharts : public QWidget {
public:
    // The two blocks are placed by hand in resizeEvent and not by a layout, so they are made
    // children here, which also hands their deletion to this widget.
    explicit SeasonalCharts(const CommoditySeasonality &data)
        : _months(monthBlock(data)), _paths(pathBlock(data))
    {
        _months->setParent(this);
        _paths->setParent(this);
    }

    bool hasHeightForWidth() const override { return true; }
    // Must use the same breakpoint and the same gap of 10 as resizeEvent, or the blocks would be
    // cut off or leave a hole. With block heights of 130 and 140 the result is 140 side by side
    // and 280 stacked.
    int heightForWidth(int width) const override
    {
        const int months = _months->sizeHint().height();
        const int paths = _paths->sizeHint().height();
        return width >= kSideBySide ? std::max(months, paths) : months + 10 + paths;
    }
    // The hint depends on the current width, so it goes out of date with a resize.
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int months = _months->sizeHint().height();
        if (width() >= kSideBySide) {
            // The gap is 16 and the right block takes what is left, so an odd pixel is not lost: a
            // width of 801 gives 392 on the left and 393 on the right.
            const int half = (width() - 16) / 2;
            _months->setGeometry(0, 0, half, months);
            _paths->setGeometry(half + 16, 0, width() - half - 16, _paths->sizeHint().height());
        } else {
            _months->setGeometry(0, 0, width(), months);
            _paths->setGeometry(0, months + 10, width(), _paths->sizeHint().height());
        }
        // Tells the parent layout to ask for the size again, since crossing the breakpoint changes
        // the height needed.
        updateGeometry();
    }

private:
    QWidget *_months;
    QWidget *_paths;
};

QWidget *seasonalityBody(const CommoditySeasonality &data)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::optional<SeasonalMonth> best = strongestMonth(data.months);
    const std::optional<SeasonalMonth> worst = weakestMonth(data.months);
    // These three tiles stay in three columns at every width, so they go straight into a
    // MetricTileGrid without the rebuilding wrapper.
    const QList<QWidget *> tiles {
        tile("seasonality-this-year",
            data.currentYear ? QStringLiteral("%1 so far").arg(*data.currentYear)
                             : QStringLiteral("This year"),
            seasonalPct(data.currentYtdPct),
            data.averageYtdPct
                ? QStringLiteral("Average year %1 by now").arg(seasonalPct(data.averageYtdPct))
                : QString()),
        tile("seasonality-best-month", QStringLiteral("Strongest month"), monthValue(best),
            monthCaption(best)),
        tile("seasonality-worst-month", QStringLiteral("Weakest month"), monthValue(worst),
            monthCaption(worst)),
    };
    column->addWidget(new MetricTileGrid(tiles, 3));
    column->addSpacing(10);
    auto *charts = new SeasonalCharts(data);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The policy flag says the same as the hasHeightForWidth override: the height has to be worked
    // out from the width.
    policy.setHeightForWidth(true);
    charts->setSizePolicy(policy);
    column->addWidget(charts);
    column->addSpacing(8);
    auto *basis = new StyledText(QStringLiteral("Basis: %1. Roll jumps between expiries are "
                                                "included, which can bias monthly returns in "
                                                "steep-curve markets.")
                                     .arg(data.basis),
        kSourceStyle, muted);
    basis->setObjectName(QStringLiteral("seasonality-basis"));
    basis->setMaxLines(2);
    column->addWidget(basis);
    return body;
}

// Call it once per card, as a widget can hold just one layout. The key names the card itself, not
// the section inside it.
void frame(QWidget *owner, const QString &key, const QString &title, QWidget *body,
    const QString &subtitle, QWidget *trailing)
{
    owner->setObjectName(key);
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SectionCard(
        title, body, {.subtitle = subtitle, .trailing = trailing, .padding = {10, 10, 10, 10}}));
}

} // namespace

CommodityCotCard::CommodityCotCard(CotStatus status,
    const std::optional<CommodityPositioning> &data, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    QWidget *body = nullptr;
    QString subtitle;
    if (status == CotStatus::loading) {
        body = loadingBlock(QStringLiteral("cot-loading"));
    } else if (status == CotStatus::ready && data) {
        body = cotBody(*data);
        subtitle = cotSubtitle(*data);
    } else {
        body = unavailableRow(QStringLiteral("cot-unavailable"), QStringLiteral("cot-retry"),
            QStringLiteral("Positioning data is unavailable right now."), onRetry);
    }
    frame(this, QStringLiteral("commodity-cot-card"), QStringLiteral("Positioning (CFTC)"), body,
        subtitle, nullptr);
}

CommoditySeasonalityCard::CommoditySeasonalityCard(SeasonalityStatus status,
    const std::optional<CommoditySeasonality> &data, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    QWidget *body = nullptr;
    if (status == SeasonalityStatus::loading)
        body = loadingBlock(QStringLiteral("seasonality-loading"));
    else if (status == SeasonalityStatus::ready && data)
        body = seasonalityBody(*data);
    else
        body = unavailableRow(QStringLiteral("seasonality-unavailable"),
            QStringLiteral("seasonality-retry"),
            QStringLiteral("Seasonality data is unavailable right now."), onRetry);
    auto *info = new KitIconButton(kInfoGlyph, muted);
    // The button serves to carry a tooltip and has no click handler here, so it is kept out of the
    // keyboard focus order.
    info->setFocusPolicy(Qt::NoFocus);
    info->setObjectName(QStringLiteral("seasonality-basis-info"));
    // The backend's own note wins when there is one; missing data and an empty note both lead to
    // the general text.
    info->setToolTip(data && !data->basisNote.isEmpty()
            ? data->basisNote
            : QStringLiteral("Computed from the front-month continuous price. Rolls from one "
                             "expiry to the next add jumps that are not price moves."));
    // The subtitle depends on the status alone, so a ready card without data still names the
    // default basis, which seasonalitySubtitle supplies for a null pointer.
    frame(this, QStringLiteral("commodity-seasonality-card"), QStringLiteral("Seasonality"), body,
        status == SeasonalityStatus::ready ? seasonalitySubtitle(data ? &*data : nullptr)
                                           : QString(),
        info);
}

} // namespace orvex

#include "moc_commodity_stat_cards.cpp"
