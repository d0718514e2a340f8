/*
 * Builds the volatility card and the card of distances below the 52-week highs, and registers how
 * both follow later books. A card builder creates an IndexCardUpdates from the first book, passes
 * it to the helpers that make the widgets, and attaches it to the finished card last. Helpers
 * register two kinds of callback: requireSame describes which parts a book can fill, and add or
 * forQuote writes new figures into widgets that already exist. The writing callbacks dereference
 * optionals and index lists without checks, so they depend on those descriptions staying equal to
 * the ones the card was built with.
 */
#include "app/markets/indices/index_risk_cards.h"

#include "app/markets/indices/index_card_updates.h"
#include "app/markets/indices/index_widgets.h"
#include "app/markets/indices/indices_view.h"
#include "app/models/decimal_text.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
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

// Top of the scale in VIX points. The band widths below must add up to it (15 + 5 + 10 + 10 + 10 =
// 50), or the bar would end short of its right edge or run past it.
constexpr double kVixScale = 50;

// A width is a span in VIX points, not a boundary: the bands start at 0, 15, 20, 30 and 40. The
// shade is the amount handed to mixColor between the surface and muted colours.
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
        // The bands are filled as plain rectangles, so clipping to a rounded outline is what
        // rounds the outer corners of the bar.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        painter.setClipPath(clip);
        const QFont font = textFont({8.5, 600});
        double left = 0;
        for (const RegimeBand &band : kRegimeBands) {
            // Edges stay fractional and the next band starts at this one's right edge, so rounding
            // opens no gaps. In a bar 300 wide, NORMAL runs from 90 to 120.
            const double right = left + width() * band.width / kVixScale;
            const QRectF box(left, 0, right - left, height());
            painter.fillRect(box, mixColor(surface(), muted(), band.shade));
            painter.setPen(muted());
            // A narrow band (NORMAL is a tenth of the scale) shows its label scaled down to fit.
            const QString label = QLatin1String(band.label);
            const qreal natural = QFontMetricsF(font).horizontalAdvance(label);
            const qreal room = std::max(0.0, box.width() - 4);
            QFont fitted = font;
            // With 26 of room for a label 40 wide, the size becomes 26/40 of the normal one. The
            // floor of 1 keeps it positive, as setPointSizeF requires, when the box is 4 wide or
            // less and the room is 0.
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
    // Without a price the row keeps its height but has no label. setPrice must not be called on
    // such a row, since it writes to the label unchecked; vixRegime registers its update only when
    // there is a price.
    explicit MarkerRow(std::optional<double> price)
    {
        setFixedHeight(16);
        if (!price)
            return;
        _marker = indexText(QString(), &ink, 11, 600);
        _marker->setObjectName(QStringLiteral("indices-vix-marker"));
        _marker->setParent(this);
        setPrice(*price);
    }
    double share() const { return _share; }

    void setPrice(double price)
    {
        // Only the position is clamped, not the text: a price of 62.3 reads "VIX 62.30" and sits
        // at share 1, the right end.
        _share = std::clamp(price, 0.0, kVixScale) / kVixScale;
        _marker->setText(QStringLiteral("VIX ") + fixedDecimal(price, 2) + QStringLiteral(" ▾"));
        // New text can have another width while the row keeps its size, so Qt would send no resize
        // event. The handler ignores its argument, which makes the direct call with null valid.
        resizeEvent(nullptr);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (!_marker)
            return;
        const int textWidth = _marker->sizeHint().width();
        // The share is applied to the free space beside the text, so the label never leaves a row
        // that is wide enough for it. With a row of 300, a text of 60 and a VIX of 20, the share
        // is 0.4 and the label starts at 96.
        _marker->setGeometry(int(std::round((width() - textWidth) * _share)), 0, textWidth, 16);
    }

private:
    StyledText *_marker = nullptr;
    double _share = 0;
};

// A missing end gives an empty string, label included, so that one end can be shown without the
// other.
QString vixRangeEnd(const MarketIndexQuote &vix, std::optional<double> value, const char *label)
{
    return value ? QLatin1String(label) + formatIndexValue(vix.symbol, value) : QString();
}

QWidget *vixRegime(
    IndexCardUpdates &updates, const MarketIndexQuote *vix, std::optional<double> price)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *marker = new MarkerRow(price);
    column->addWidget(marker);
    column->addWidget(new RegimeBar);
    // The price is dereferenced unchecked. That holds because makeVolatilityCard makes the
    // presence of a quoted price part of the shape it requires to stay the same.
    if (price)
        updates.add([marker](const IndexBook &book) {
            marker->setPrice(*book.quotedPrice(QStringLiteral("^VIX")));
            return true;
        });
    // One known end is enough for the foot, and both labels are then created. The required shape
    // records just whether either end exists, so a single end may come or go later and its label
    // is filled or emptied in place.
    if (vix && (vix->yearLow || vix->yearHigh)) {
        auto *foot = new QWidget;
        foot->setObjectName(QStringLiteral("indices-vix-marker-foot"));
        auto *row = new QHBoxLayout(foot);
        row->setContentsMargins(0, 0, 0, 0);
        StyledText *low = indexText(vixRangeEnd(*vix, vix->yearLow, "52-week low "), &muted, 10.5);
        StyledText *high = indexText(
            vixRangeEnd(*vix, vix->yearHigh, "52-week high "), &muted, 10.5, 400, Qt::AlignRight);
        row->addWidget(low);
        row->addStretch(1);
        row->addWidget(high);
        column->addWidget(foot);
        updates.forQuote(vix->symbol, [low, high](const MarketIndexQuote &now) {
            low->setText(vixRangeEnd(now, now.yearLow, "52-week low "));
            high->setText(vixRangeEnd(now, now.yearHigh, "52-week high "));
        });
    }
    return box;
}

// A width of 0 marks the column that takes the remaining space. Header and rows share this list,
// which keeps them aligned, so the cells in gaugeTable must follow its order.
const QList<IndexHeadCell> kGaugeColumns {{QStringLiteral("Gauge"), 0},
    {QStringLiteral("Last"), 56, Qt::AlignRight}, {QStringLiteral("Chg %"), 58, Qt::AlignRight},
    {QStringLiteral("52-week"), 64}};

QWidget *gaugeTable(IndexCardUpdates &updates, const QList<const MarketIndexQuote *> &gauges)
{
    auto *table = new QWidget;
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(indexTableHeader(kGaugeColumns));
    for (const MarketIndexQuote *gauge : gauges) {
        StyledText *name = indexText(gauge->name);
        StyledText *value = indexText(
            formatIndexValue(gauge->symbol, gauge->price), &ink, 12, 500, Qt::AlignRight);
        auto *change = new ChangeLabel(changeOf(gauge), 2);
        // yearRangeBar may return null when the gauge has no usable range; indexTableRow then puts
        // an empty widget in that column. The bar registers its own update, so the callback below
        // leaves it out.
        column->addWidget(indexTableRow(QStringLiteral("indices-vol-") + gauge->symbol, 24,
            kGaugeColumns, {name, value, indexAlignedRight(change), yearRangeBar(updates, gauge)}));
        updates.forQuote(gauge->symbol, [name, value, change](const MarketIndexQuote &now) {
            name->setText(now.name);
            value->setText(formatIndexValue(now.symbol, now.price));
            change->setPercent(changeOf(&now), 2);
        });
    }
    return table;
}

// Draws one index's distance on a track whose right edge stands for the 52-week high. The sign is
// fixed at construction and decides the mark: a bar reaching left when below, a thin tick at the
// edge when above, nothing when signAtOneDecimal gives 0. The child widget only carries a name and
// the mark's geometry, while the track itself does the painting. The depth is a divisor, so it
// must be above zero; a distance of -7.5 at depth 10 gives a share of 0.75.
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

    // Another distance of the same sign; false when the sign and so the mark changes.
    bool show(double distance, double depth)
    {
        // Checked before anything is changed, because the child's name was chosen from the sign
        // and cannot turn from below to above.
        if (signAtOneDecimal(distance) != _sign)
            return false;
        const double share = std::min(std::abs(distance), depth) / depth;
        // The depth is shared by the whole ladder, so a share can change although this index's own
        // distance did not. The child has to be moved by hand, as the track's size stays the same.
        if (share != _share) {
            _share = share;
            resizeEvent(nullptr);
            update();
        }
        return true;
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The lookup finds nothing when the sign is 0, since no child was created then.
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
        // Above the high the share is ignored and the tick is 2 wide at any distance. Below it, a
        // track 200 wide with share 0.75 has its bar from 50 to 200.
        if (_sign > 0)
            return {width() - 2.0, 0, 2, 10};
        const double barWidth = width() * _share;
        return {width() - barWidth, 0, barWidth, 10};
    }

    int _sign;
    double _share;
};

// Uses the same rounding of the sign as LadderTrack, so the figure's colour agrees with the mark
// beside it.
ColorGetter distanceTone(double distance)
{
    const int sign = signAtOneDecimal(distance);
    return sign < 0 ? &negative : sign > 0 ? &positive : &muted;
}

// The label is rounded to whole percent, so half of a depth of 25 reads "-13%".
QString depthLabel(double depth)
{
    return QStringLiteral("-%1%").arg(std::round(depth));
}

// An index above its high counts as 0 here, so it cannot stretch an axis that shows only falls:
// -4.2 and 1.3 go in as -4.2 and 0.
double ladderDepth(const QList<DistanceRow> &rows)
{
    QList<double> depths;
    for (const DistanceRow &row : rows)
        depths.append(std::min(row.distance, 0.0));
    return distanceAxisMax(depths);
}

QWidget *distanceLadder(IndexCardUpdates &updates, const QList<DistanceRow> &rows)
{
    const double depth = ladderDepth(rows);
    QList<LadderTrack *> tracks;
    QList<StyledText *> values;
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
        tracks.append(new LadderTrack(row, depth));
        cells->addWidget(tracks.back(), 1);
        values.append(indexText(
            signedTenth(row.distance), distanceTone(row.distance), 12, 500, Qt::AlignRight));
        values.back()->setFixedWidth(46);
        cells->addWidget(values.back());
        column->addWidget(line);
    }
    auto *axis = new QWidget;
    auto *labels = new QHBoxLayout(axis);
    // The margins line the axis up with the tracks: 120 is the name's 112 plus the spacing of 8,
    // and 54 is the value's 46 plus 8. Change them together with those widths.
    labels->setContentsMargins(120, 2, 54, 0);
    StyledText *deepest = indexText(depthLabel(depth), &muted, 10.5);
    StyledText *middle = indexText(depthLabel(depth / 2), &muted, 10.5);
    labels->addWidget(deepest);
    labels->addStretch(1);
    labels->addWidget(middle);
    labels->addStretch(1);
    labels->addWidget(indexText(QStringLiteral("0"), &muted, 10.5));
    column->addWidget(axis);
    // The card keeps the ladder only while the rows stand in the same order.
    updates.add([=](const IndexBook &book) {
        const QList<DistanceRow> now = distanceRows(book);
        const double nowDepth = ladderDepth(now);
        // Position i must mean the same index as at construction, and there may be no more rows
        // than tracks. makeDistanceCard ensures both by requiring the same symbols in the same
        // order.
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (!tracks[i]->show(now[i].distance, nowDepth))
                return false;
            showIndexText(*values[i], signedTenth(now[i].distance), distanceTone(now[i].distance));
        }
        deepest->setText(depthLabel(nowDepth));
        middle->setText(depthLabel(nowDepth / 2));
        return true;
    });
    return ladder;
}

// The note under a card: its text follows the polls while there is one.
IndexBlock *liveIndexNote(IndexCardUpdates &updates, const QString &key,
    const std::function<std::optional<QString>(const IndexBook &)> &note)
{
    const std::optional<QString> text = note(*updates);
    // Registered before the early return, so that a note appearing later counts as a change too.
    // It also makes the unchecked dereference in the update below valid.
    updates.requireSame(
        [note](const IndexBook &book) { return presenceShape({bool(note(book))}); });
    if (!text)
        return nullptr;
    IndexBlock *block = indexNote(*text, key);
    auto *label = block->findChild<StyledText *>();
    updates.add([label, note](const IndexBook &book) {
        label->setText(*note(book));
        return true;
    });
    return block;
}

// Gauges missing from the book are left out of the list, while the VIX is passed on even when it
// is null.
std::optional<QString> volatilityNoteOf(const IndexBook &book)
{
    QList<const MarketIndexQuote *> gauges;
    for (const QString &symbol : volatilityGaugeSymbols())
        if (const MarketIndexQuote *gauge = book[symbol])
            gauges.append(gauge);
    return volatilityNote(book[QStringLiteral("^VIX")], gauges);
}

std::optional<QString> distanceNoteOf(const IndexBook &book)
{
    QList<DistanceNoteRow> named;
    for (const DistanceRow &row : distanceRows(book))
        named.append({row.quote->name, row.distance});
    return distanceNote(named);
}

} // namespace

// The updates object is captured by reference and must therefore live as long as the button can be
// clicked. If the symbol has left the book, a click does nothing.
QWidget *indexExplainButton(IndexCardUpdates &updates, const QString &symbol,
    const QString &tooltip, const IndexExplain &explain)
{
    // Explains the quote of the latest poll, not the one the card was built from.
    return indexInfoButton(symbol, tooltip, [&updates, symbol, explain] {
        if (const MarketIndexQuote *quote = (*updates)[symbol])
            explain(*quote);
    });
}

SectionCard *makeVolatilityCard(const IndexBookRef &book, IndexExplain explain)
{
    auto *updates = new IndexCardUpdates(book);
    const QString symbol = QStringLiteral("^VIX");
    const MarketIndexQuote *vix = (*book)[symbol];
    const std::optional<double> price = book->quotedPrice(symbol);
    QList<const MarketIndexQuote *> gauges;
    for (const QString &each : volatilityGaugeSymbols())
        if (const MarketIndexQuote *gauge = (*book)[each])
            gauges.append(gauge);
    // The shape lists the gauges present, then whether the VIX has a quote, a price and a year
    // range. Those facts decide which rows, badge, button and foot are built, so a new condition
    // on building a widget belongs here as well.
    updates->requireSame([symbol](const IndexBook &each) {
        QStringList shape;
        for (const QString &gauge : volatilityGaugeSymbols())
            if (each[gauge])
                shape.append(gauge);
        const MarketIndexQuote *now = each[symbol];
        shape.append(presenceShape({now != nullptr, bool(each.quotedPrice(symbol)),
            now && (now->yearLow || now->yearHigh)}));
        return shape.join(QLatin1Char(' '));
    });
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (price) {
        IndexPill *badge = indexBadge(vixBandName(vixBand(*price)));
        row->addWidget(badge);
        updates->add([badge, symbol](const IndexBook &each) {
            badge->setText(vixBandName(vixBand(*each.quotedPrice(symbol))));
            return true;
        });
    }
    if (vix)
        row->addWidget(
            indexExplainButton(*updates, symbol, QStringLiteral("About the VIX"), explain));
    QWidget *body = indexColumn({new IndexBlock(vixRegime(*updates, vix, price), false),
        new IndexBlock(gaugeTable(*updates, gauges), true, {10, 4, 10, 4}),
        liveIndexNote(*updates, QStringLiteral("indices-note-volatility"), volatilityNoteOf)});
    auto *card = new SectionCard(QStringLiteral("Volatility"), body,
        {.subtitle = QStringLiteral("VIX regime · implied vol across assets"),
            .trailing = actions,
            .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-volatility"));
    updates->attachTo(card);
    return card;
}

SectionCard *makeDistanceCard(const IndexBookRef &book)
{
    auto *updates = new IndexCardUpdates(book);
    const QList<DistanceRow> rows = distanceRows(*book);
    // The symbols are joined in row order, so two indices changing places alters the key just as a
    // missing one does. The ladder's update addresses its rows by position and needs this.
    updates->requireSame([](const IndexBook &each) {
        QStringList symbols;
        for (const DistanceRow &row : distanceRows(each))
            symbols.append(row.quote->symbol);
        return symbols.join(QLatin1Char(' '));
    });
    QWidget *body;
    // This branch registers no update of its own; the key above changes as soon as a first row
    // appears.
    if (rows.isEmpty()) {
        StyledText *empty = indexText(QStringLiteral("52-week highs unavailable"), &muted);
        empty->setObjectName(QStringLiteral("indices-distance-empty"));
        body = new IndexBlock(empty, false);
    } else {
        body = indexColumn({new IndexBlock(distanceLadder(*updates, rows), false),
            liveIndexNote(*updates, QStringLiteral("indices-note-distance"), distanceNoteOf)});
    }
    auto *card = new SectionCard(QStringLiteral("Distance from high"), body,
        {.subtitle = QStringLiteral("Below each 52-week high"), .padding = {}});
    card->setObjectName(QStringLiteral("indices-card-distance"));
    updates->attachTo(card);
    return card;
}

} // namespace orvex
