/*
 * Paints the splash's decorative market pictures from a seeded random source and runs that work on
 * background threads. A panel is built in layers: background, waves, a body chosen by kind, a
 * heading and a frame. They share one SplashRandom, so the picture depends on the order of the
 * draws as much as on the seed, and adding, dropping or moving a draw changes whatever is drawn
 * after it. The public functions at the end differ in how they spread the panels over workers and
 * hand back the images.
 */
#include "app/shell/splash_panels.h"

#include "app/models/decimal_text.h"
#include "app/shell/splash_palette.h"
#include "app/shell/splash_random.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvex {

namespace {

constexpr std::array<const char *, 19> kSymbols {"AAPL", "MSFT", "NVDA", "AMZN", "GOOGL", "META",
    "TSLA", "AVGO", "JPM", "COST", "NFLX", "AMD", "ASML", "TSM", "V", "MA", "LLY", "XOM", "ORCL"};

using namespace splash_palette;

// Several workers may read these colours at the same time; they are const, so no lock is needed.
const QColor kBackground = QColor::fromRgba(kPanel);
const QColor kUp = QColor::fromRgba(kTeal);
const QColor kDown = QColor::fromRgba(kRed);
const QColor kDark = QColor::fromRgba(kNight);

QString pickSymbol(SplashRandom &random)
{
    // The length and order of the list are part of the result: a draw of 0.5 gives int(0.5 * 19) =
    // 9, the tenth symbol, and one more entry would shift the picks of existing seeds.
    return QString::fromLatin1(kSymbols[size_t(random.nextInt(int(kSymbols.size())))]);
}

// Text with its top-left corner at `topLeft`, without a width limit.
void text(QPainter &painter, const QString &content, QPointF topLeft, int size, QColor colour,
    int weight = 500)
{
    QFont font = textFont(TextStyle {.size = qreal(size), .weight = weight});
    // Pixels, whatever resolution the target image claims.
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(colour);
    // drawText() places the baseline, so the font's ascent is added to make the given point the
    // top of the text.
    painter.drawText(topLeft + QPointF(0, QFontMetricsF(font).ascent()), content);
}

QPen stroke(QColor colour, qreal width, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, join);
}

// A random walk of n values inside 0.05 … 0.95 with a slight drift.
QList<double> walk(SplashRandom &random, int n)
{
    // Between -0.008 and 0.012 a step, so walks lean slightly upward on average. The drift costs
    // one draw before the n draws of the values.
    const double drift = (random.nextDouble() - 0.4) * 0.02;
    double v = 0.5;
    QList<double> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) {
        v = std::clamp(v + drift + (random.nextDouble() - 0.5) * 0.09, 0.05, 0.95);
        values.append(v);
    }
    return values;
}

// A change of exactly zero counts as a rise, as it does for the signs and arrows.
QColor toneOf(double change)
{
    return change >= 0 ? kUp : kDown;
}

// Draws 34 candles from 35 values, since each candle closes at the value where the next one opens.
void candles(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const QList<double> v = walk(random, 35);
    const double step = area.width() / 34;
    const double h = area.height();
    for (int i = 0; i < 34; ++i) {
        const double open = v[i];
        const double close = v[i + 1];
        // The wicks are not clamped: from a body at 0.95 one can reach almost 1.01, slightly above
        // the area. The two draws stand in separate statements, which fixes their order.
        const double hi = std::max(open, close) + 0.06 * random.nextDouble();
        const double lo = std::min(open, close) - 0.06 * random.nextDouble();
        const QColor colour = close >= open ? kUp : kDown;
        const double x = area.left() + i * step + step / 2;
        painter.setPen(stroke(colour, 2));
        painter.drawLine(QPointF(x, area.bottom() - hi * h), QPointF(x, area.bottom() - lo * h));
        // The body is 0.64 of a step wide, about 11 of 17 pixels. The extra 1.5 pixels at the
        // bottom keep it visible when open and close are equal.
        painter.fillRect(
            QRectF(QPointF(x - 0.32 * step, area.bottom() - std::max(open, close) * h),
                QPointF(x + 0.32 * step, area.bottom() - std::min(open, close) * h + 1.5)),
            colour);
    }
}

void line(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const QList<double> v = walk(random, 80);
    QPainterPath path;
    // Dividing by 79, not 80, puts the first point on the left edge and the last on the right
    // edge.
    for (int i = 0; i < 80; ++i) {
        const QPointF point(
            area.left() + i * area.width() / 79, area.bottom() - v[i] * area.height());
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    // The fill closes a copy of the curve along the bottom; the original stays open, so the stroke
    // follows only the values and not the sides.
    QPainterPath fill = path;
    fill.lineTo(area.bottomRight());
    fill.lineTo(area.bottomLeft());
    fill.closeSubpath();
    // The gradient spans the whole area and not the curve, so the shade at a given height is the
    // same wherever the curve runs.
    QLinearGradient shade(
        QPointF(area.center().x(), area.top()), QPointF(area.center().x(), area.bottom()));
    shade.setColorAt(0, withOpacity(kAmber, 0.45));
    shade.setColorAt(1, withOpacity(kAmber, 0));
    painter.fillPath(fill, shade);
    painter.strokePath(path, stroke(QColor::fromRgba(kAmber), 4, Qt::RoundJoin));
    // Hairlines: one device pixel whatever the scale.
    QPen hairline(withOpacity(kAmber, 0.15), 0);
    painter.setPen(hairline);
    for (int i = 1; i <= 3; ++i) {
        const double y = area.top() + area.height() * i / 4;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
}

void volume(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const double bw = area.width() / 40;
    for (int i = 0; i < 40; ++i) {
        // The floor of 0.15 keeps the shortest bar at 34.5 of the area's 230 pixels.
        const double height = (0.15 + 0.85 * random.nextDouble()) * area.height();
        const QRgb colour = random.nextInt(2) == 0 ? kOrange : kAmber;
        const double x = area.left() + i * bw + 1;
        // One pixel is left free before the bar and two after it, so with a pitch of 14.6 pixels a
        // bar is 11.6 wide.
        painter.fillRect(
            QRectF(QPointF(x, area.bottom() - height), QPointF(x + bw - 3, area.bottom())),
            withOpacity(colour, 0.85));
    }
}

// Seven rows with columns at fixed offsets from the left edge. Each row uses four draws in this
// order: symbol, price, change, and the amount in the last column.
void tape(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const double rh = area.height() / 7;
    const double left = area.left();
    for (int i = 0; i < 7; ++i) {
        const double y = area.top() + i * rh;
        const QString symbol = pickSymbol(random);
        const double price = 20 + 900 * random.nextDouble();
        const double change = (random.nextDouble() - 0.45) * 7;
        text(painter, symbol, {left, y}, 26, QColor::fromRgba(kAmber), 700);
        text(painter, fixedDecimal(price, 2), {left + 150, y}, 26, withOpacity(kAmber, 0.75));
        const QString arrow = change >= 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ");
        // The arrow carries the sign, so the number is printed without one.
        text(painter, arrow + fixedDecimal(std::abs(change), 2) + QLatin1Char('%'), {left + 330, y},
            26, toneOf(change));
        text(painter, fixedDecimal(90 * random.nextDouble(), 1) + QLatin1Char('M'), {left + 490, y},
            22, withOpacity(kAmber, 0.5));
    }
}

// Two staircases climbing outward from the centre: bids on the left, asks on the right.
void depth(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const double cx = area.center().x();
    const double w = area.width();
    const double h = area.height();
    for (const int side : {-1, 1}) {
        const QColor colour = side < 0 ? kUp : kDown;
        QPainterPath path(QPointF(cx, area.bottom()));
        double level = 0;
        for (int j = 0; j < 15; ++j) {
            // Fifteen steps over fourteen intervals, so the last one lands exactly on the side
            // edge.
            const double x = cx + j * (side * w / 2) / 14;
            // Goes across at the old level first and then up at the same x, which makes square
            // stairs instead of a slope. The level rises by 0.06 a step on average and is capped
            // at the full height.
            path.lineTo(x, area.bottom() - level * h);
            level = std::min(1.0, level + 0.12 * random.nextDouble());
            path.lineTo(x, area.bottom() - level * h);
        }
        path.lineTo(cx + side * w / 2, area.bottom());
        path.closeSubpath();
        painter.fillPath(path, withOpacity(colour.rgba(), 0.35));
        painter.strokePath(path, stroke(colour, 3));
    }
}

void heat(QPainter &painter, const QRectF &area, SplashRandom &random)
{
    const double cw = area.width() / 8;
    const double ch = area.height() / 4;
    for (int k = 0; k < 4; ++k) {
        for (int m = 0; m < 8; ++m) {
            const double x = area.left() + m * cw;
            const double y = area.top() + k * ch;
            const double change = (random.nextDouble() - 0.45) * 6;
            // Stronger moves give denser cells: a change of 1.5 gives 0.25 + 0.5 = 0.75. The clamp
            // holds from 2.1 upward, so no cell goes beyond 0.95.
            const double opacity = 0.25 + std::clamp(std::abs(change) / 3, 0.0, 0.7);
            painter.fillRect(
                QRectF(x, y, cw - 4, ch - 4), withOpacity(toneOf(change).rgba(), opacity));
            text(painter, pickSymbol(random), {x + 6, y + 6}, 15, kDark, 700);
            const QString sign = change >= 0 ? QStringLiteral("+") : QString();
            text(painter, sign + fixedDecimal(change, 1), {x + 6, y + ch / 2}, 14, kDark);
        }
    }
}

// The number of waves, and with it the number of draws, depends on the drawn gaps and on the panel
// height. Changing that height therefore also changes the symbols and curves painted afterwards.
void waves(QPainter &painter, SplashRandom &random)
{
    const QPen pen = stroke(withOpacity(kWave, 0.55), 1.2);
    double y = 6;
    while (y < kSplashPanelSize.height()) {
        const double amp = 2 + 4 * random.nextDouble();
        QPainterPath path(QPointF(0, y));
        for (int x = 0; x <= kSplashPanelSize.width(); x += 40)
            path.lineTo(x, y + amp * std::sin(x / 70.0 + y));
        painter.strokePath(path, pen);
        // The gap is at least 9 pixels, so the loop ends after 35 waves at most.
        y += 9 + 10 * random.nextDouble();
    }
}

} // namespace

void paintSplashPanelOn(QPainter &painter, SplashPanelKind kind, SplashRandom &random)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), kSplashPanelSize), kBackground);
    waves(painter, random);

    // Drawn ahead of the body and for the tape too, although it prints no heading, so the body
    // starts at the same place in the sequence whatever the kind. The order matters more than
    // where the values are used.
    const QString symbol = pickSymbol(random);
    const double price = 40 + 900 * random.nextDouble();
    const double change = (random.nextDouble() - 0.42) * 9;

    // The tape has no heading, so its rows start at 20 instead of 64.
    const QRectF area = kind == SplashPanelKind::tape ? QRectF(QPointF(28, 20), QPointF(612, 304))
                                                      : QRectF(QPointF(28, 64), QPointF(612, 294));
    switch (kind) {
    case SplashPanelKind::candles:
        candles(painter, area, random);
        break;
    case SplashPanelKind::line:
        line(painter, area, random);
        break;
    case SplashPanelKind::volume:
        volume(painter, area, random);
        break;
    case SplashPanelKind::tape:
        tape(painter, area, random);
        break;
    case SplashPanelKind::depth:
        depth(painter, area, random);
        break;
    case SplashPanelKind::heat:
        heat(painter, area, random);
        break;
    }

    // Painted after the body, so the heading stays readable where the two meet.
    if (kind != SplashPanelKind::tape) {
        text(painter, symbol, {28, 18}, 26, QColor::fromRgba(kAmber), 700);
        text(painter, fixedDecimal(price, 2), {150, 22}, 21, withOpacity(kAmber, 0.8));
        const QString sign = change >= 0 ? QStringLiteral("+") : QString();
        text(painter, sign + fixedDecimal(change, 2) + QLatin1Char('%'), {290, 22}, 21,
            toneOf(change));
    }

    painter.setPen(stroke(withOpacity(kAmber, 0.45), 3));
    // A brush left in the caller's painter would otherwise fill the rectangle and cover the panel.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(0, 0), kSplashPanelSize).adjusted(3, 3, -3, -3));
    painter.restore();
}

namespace {

QImage renderSplashPanel(SplashPanelKind kind, quint64 seed, bool mirrored)
{
    QImage image(kSplashPanelSize, QImage::Format_ARGB32_Premultiplied);
    // An image whose memory could not be allocated is null and cannot be painted on; it is
    // returned as it is, for the caller to check.
    if (image.isNull())
        return image;
    {
        // The inner block ends the painter before the image is flipped or returned.
        QPainter painter(&image);
        SplashRandom random(seed);
        paintSplashPanelOn(painter, kind, random);
    }
    // Flipping the finished picture gives the exact mirror; painting through a flipped
    // transform would rasterise text and edges differently.
    return mirrored ? image.mirrored(true, false) : image;
}

} // namespace

QFuture<QImage> paintSplashPanel(SplashPanelKind kind, quint64 seed, bool mirrored)
{
    return QtConcurrent::run(
        [kind, seed, mirrored] { return renderSplashPanel(kind, seed, mirrored); });
}

// Starts one task per panel. They may finish in any order, but the list keeps them by position:
// entry 7 has kind 7 % 6 = 1 and seed 1907 + 31 * 7 = 2124.
QList<QFuture<QImage>> paintSplashPanels(int count, bool mirrored)
{
    QList<QFuture<QImage>> panels;
    for (int i = 0; i < count; ++i)
        panels.append(paintSplashPanel(
            SplashPanelKind(i % kSplashPanelKindCount), splashPanelSeed(i), mirrored));
    return panels;
}

// Call this on the receiver's thread, because the watcher becomes its child. The worker itself
// never touches the receiver and may go on after it has gone.
void deliverSplashPanels(
    int count, bool mirrored, QObject *receiver, std::function<void(const QList<QImage> &)> arrived)
{
    // One worker paints them one after another: a single set of font caches and allocator
    // arenas instead of one per thread, and still ready long before the flight needs them.
    QFuture<QList<QImage>> all = QtConcurrent::run([count, mirrored] {
        QList<QImage> images;
        for (int i = 0; i < count; ++i) {
            QImage image = renderSplashPanel(
                SplashPanelKind(i % kSplashPanelKindCount), splashPanelSeed(i), mirrored);
            // One failure drops the pictures already made, so the callback gets an empty list and
            // never a partial one.
            if (image.isNull())
                return QList<QImage>();
            images.append(std::move(image));
        }
        return images;
    });
    // A watcher owned by the receiver, not a continuation with a context: Qt 6.4 runs those
    // even after their context has gone.
    auto *watcher = new QFutureWatcher<QList<QImage>>(receiver);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, receiver, [watcher, arrived = std::move(arrived)] {
            // The watcher is still emitting its signal here, so it is deleted later; its result
            // stays readable for the next line.
            watcher->deleteLater();
            arrived(watcher->result());
        });
    // Set only after the connection is made, so that a future that has already finished is still
    // reported.
    watcher->setFuture(all);
}

} // namespace orvex
