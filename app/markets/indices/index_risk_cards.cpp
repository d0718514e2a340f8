#include "app/markets/indices/index_risk_cards.h"

#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_view.h"
#include "app/models/decimal_text.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

constexpr double kVixScale = 50;

struct RegimeBand {
    const char *label;
    int width;
    double shade;
};
const RegimeBand kRegimeBands[] {{"CALM", 15, 0.06}, {"NORMAL", 5, 0.15}, {"ELEVATED", 10, 0.24},
    {"STRESS", 10, 0.33}, {"CRISIS", 10, 0.42}};

class RegimeBar : public QWidget {
public:
    RegimeBar()
    {
        setObjectName(QStringLiteral("indices-vix-bands"));
        setFixedHeight(18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        painter.setClipPath(clip);
        const QFont font = textFont({8.5, 600});
        double left = 0;
        for (const RegimeBand &band : kRegimeBands) {
            const double right = left + width() * band.width / kVixScale;
            const QRectF box(left, 0, right - left, height());
            painter.fillRect(box, mixColor(surface(), muted(), band.shade));
            painter.setPen(muted());
            // A narrow band (NORMAL is a tenth of the scale) shows its label scaled down to fit.
            const QString label = QLatin1String(band.label);
            const qreal natural = QFontMetricsF(font).horizontalAdvance(label);
            const qreal room = std::max(0.0, box.width() - 4);
            QFont fitted = font;
            if (natural > room && natural > 0)
                fitted.setPointSizeF(std::max(1.0, font.pointSizeF() * room / natural));
            painter.setFont(fitted);
            painter.drawText(box, Qt::AlignCenter, label);
            left = right;
        }
    }
};

// The marker row places its text at the price's share of the scale.
class MarkerRow : public QWidget {
public:
    explicit MarkerRow(std::optional<double> price)
    {
        setFixedHeight(16);
        if (!price)
            return;
        _share = std::clamp(*price, 0.0, kVixScale) / kVixScale;
        _marker = indexText(
            QStringLiteral("VIX ") + fixedDecimal(*price, 2) + QStringLiteral(" ▾"), &ink, 11, 600);
        _marker->setObjectName(QStringLiteral("indices-vix-marker"));
        _marker->setParent(this);
    }
    double share() const { return _share; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!_marker)
            return;
        const int textWidth = _marker->sizeHint().width();
        _marker->setGeometry(int(std::round((width() - textWidth) * _share)), 0, textWidth, 16);
    }

private:
    StyledText *_marker = nullptr;
    double _share = 0;
};

QWidget *vixRegime(const MarketIndexQuote *vix, std::optional<double> price)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new MarkerRow(price));
    column->addWidget(new RegimeBar);
    if (vix && (vix->yearLow || vix->yearHigh)) {
        auto *foot = new QWidget;
        foot->setObjectName(QStringLiteral("indices-vix-marker-foot"));
        auto *row = new QHBoxLayout(foot);
        row->setContentsMargins(0, 0, 0, 0);
        const auto end = [vix](std::optional<double> value, const char *label) {
            return value ? QLatin1String(label) + formatIndexValue(vix->symbol, value) : QString();
        };
        row->addWidget(indexText(end(vix->yearLow, "52-week low "), &muted, 10.5));
        row->addStretch(1);
        row->addWidget(
            indexText(end(vix->yearHigh, "52-week high "), &muted, 10.5, 400, Qt::AlignRight));
        column->addWidget(foot);
    }
    return box;
}

const QList<IndexHeadCell> kGaugeColumns {{QStringLiteral("Gauge"), 0},
    {QStringLiteral("Last"), 56, Qt::AlignRight}, {QStringLiteral("Chg %"), 58, Qt::AlignRight},
    {QStringLiteral("52-week"), 64}};

QWidget *gaugeTable(const QList<const MarketIndexQuote *> &gauges)
{
    auto *table = new QWidget;
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indexTableHeader(kGaugeColumns));
    for (const MarketIndexQuote *gauge : gauges) {
        QWidget *range = yearRangeBar(gauge);
        column->addWidget(indexTableRow(QStringLiteral("indices-vol-") + gauge->symbol, 24,
            kGaugeColumns,
            {indexText(gauge->name),
                indexText(
                    formatIndexValue(gauge->symbol, gauge->price), &ink, 12, 500, Qt::AlignRight),
                indexChangeCell(isQuotedPrice(gauge->price) ? gauge->changePercent : std::nullopt),
                range}));
    }
    return table;
}

class LadderTrack : public QWidget {
public:
    LadderTrack(const DistanceRow &row, double depth)
        : _sign(signAtOneDecimal(row.distance)),
          _share(std::min(std::abs(row.distance), depth) / depth)
    {
        setFixedHeight(10);
        if (_sign < 0)
            (new QWidget(this))
                ->setObjectName(QStringLiteral("indices-ladder-bar-") + row.quote->symbol);
        else if (_sign > 0)
            (new QWidget(this))
                ->setObjectName(QStringLiteral("indices-ladder-above-") + row.quote->symbol);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (auto *mark = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            mark->setGeometry(barRect().toAlignedRect());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF bar = barRect();
        if (_sign < 0) {
            painter.fillRect(bar, negativeSurface());
            painter.fillRect(QRectF(bar.left(), 0, 2, 10), negative());
        } else if (_sign > 0) {
            painter.fillRect(bar, positive());
        }
    }

private:
    QRectF barRect() const
    {
        if (_sign > 0)
            return {width() - 2.0, 0, 2, 10};
        const double barWidth = width() * _share;
        return {width() - barWidth, 0, barWidth, 10};
    }

    int _sign;
    double _share;
};

ColorGetter distanceTone(double distance)
{
    const int sign = signAtOneDecimal(distance);
    return sign < 0 ? &negative : sign > 0 ? &positive : &muted;
}

QWidget *distanceLadder(const QList<DistanceRow> &rows, double depth)
{
    auto *ladder = new QWidget;
    auto *column = new QVBoxLayout(ladder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const DistanceRow &row : rows) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("indices-distance-") + row.quote->symbol);
        line->setFixedHeight(22);
        auto *cells = new QHBoxLayout(line);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(8);
        StyledText *name = indexText(row.quote->name);
        name->setFixedWidth(112);
        cells->addWidget(name);
        cells->addWidget(new LadderTrack(row, depth), 1);
        StyledText *value = indexText(
            signedTenth(row.distance), distanceTone(row.distance), 12, 500, Qt::AlignRight);
        value->setFixedWidth(46);
        cells->addWidget(value);
        column->addWidget(line);
    }
    auto *axis = new QWidget;
    auto *labels = new QHBoxLayout(axis);
    labels->setContentsMargins(120, 2, 54, 0);
    labels->addWidget(indexText(QStringLiteral("-%1%").arg(std::round(depth)), &muted, 10.5));
    labels->addStretch(1);
    labels->addWidget(indexText(QStringLiteral("-%1%").arg(std::round(depth / 2)), &muted, 10.5));
    labels->addStretch(1);
    labels->addWidget(indexText(QStringLiteral("0"), &muted, 10.5));
    column->addWidget(axis);
    return ladder;
}

} // namespace

SectionCard *makeVolatilityCard(const IndexBookRef &book, IndexExplain explain)
{
    const MarketIndexQuote *vix = (*book)[QStringLiteral("^VIX")];
    const std::optional<double> price = book->quotedPrice(QStringLiteral("^VIX"));
    QList<const MarketIndexQuote *> gauges;
    for (const QString &symbol : volatilityGaugeSymbols())
        if (const MarketIndexQuote *gauge = (*book)[symbol])
            gauges.append(gauge);
    const std::optional<QString> note = volatilityNote(vix, gauges);
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (price)
        row->addWidget(indexBadge(vixBandName(vixBand(*price))));
    if (vix)
        row->addWidget(indexInfoButton(QStringLiteral("^VIX"), QStringLiteral("About the VIX"),
            [explain, quote = *vix] { explain(quote); }));
    QWidget *body = indexColumn({new IndexBlock(vixRegime(vix, price), false),
        new IndexBlock(gaugeTable(gauges), true, {10, 4, 10, 4}),
        note ? indexNote(*note, QStringLiteral("indices-note-volatility")) : nullptr});
    auto *card = new SectionCard(QStringLiteral("Volatility"), body,
        {.subtitle = QStringLiteral("VIX regime · implied vol across assets"),
            .trailing = actions,
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-volatility"));
    return card;
}

SectionCard *makeDistanceCard(const IndexBookRef &book)
{
    const QList<DistanceRow> rows = distanceRows(*book);
    QWidget *body;
    if (rows.isEmpty()) {
        StyledText *empty = indexText(QStringLiteral("52-week highs unavailable"), &muted);
        empty->setObjectName(QStringLiteral("indices-distance-empty"));
        body = new IndexBlock(empty, false);
    } else {
        QList<double> depths;
        QList<DistanceNoteRow> named;
        for (const DistanceRow &row : rows) {
            depths.append(std::min(row.distance, 0.0));
            named.append({row.quote->name, row.distance});
        }
        const std::optional<QString> note = distanceNote(named);
        body = indexColumn({new IndexBlock(distanceLadder(rows, distanceAxisMax(depths)), false),
            note ? indexNote(*note, QStringLiteral("indices-note-distance")) : nullptr});
    }
    auto *card = new SectionCard(QStringLiteral("Distance from high"), body,
        {.subtitle = QStringLiteral("Below each 52-week high"), .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-distance"));
    return card;
}

} // namespace orvex
