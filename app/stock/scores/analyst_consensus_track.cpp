/*
 * Paints two fixed-height widgets: a segmented bar of rating counts and a price target track. Both
 * keep copies of their constructor arguments and have no setters, so new figures need a new
 * widget. The bar works out its segments itself, while the track asks consensus::trackGeometry for
 * its horizontal positions at each paint, using the current width.
 */
#include "app/stock/scores/analyst_consensus_track.h"

#include "app/models/number_format.h"
#include "app/stock/scores/analyst_consensus.h"
#include "app/ui/text_style.h"

#include <QPainter>
#include <QPainterPath>

namespace orvex {

RatingDistributionBar::RatingDistributionBar(const std::array<qint64, 5> &counts, QWidget *parent)
    : QWidget(parent), _counts(counts)
{
    setObjectName(QStringLiteral("rating-distribution-bar"));
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RatingDistributionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    painter.setClipPath(clip);
    qint64 total = 0;
    int shown = 0;
    for (const qint64 count : _counts) {
        if (count > 0) {
            total += count;
            ++shown;
        }
    }
    if (total == 0)
        return;
    // The gaps come off the width first, so the last segment ends at the right edge. Counts {6, 3,
    // 0, 1, 0} in 120 px give 3 segments and 2 gaps, and the 116 px left are shared as 69.6, 34.8
    // and 11.6.
    const double free = std::max(0.0, width() - 2.0 * (shown - 1));
    double left = 0;
    for (int bucket = 0; bucket < 5; ++bucket) {
        if (_counts[bucket] <= 0)
            continue;
        const double span = free * double(_counts[bucket]) / double(total);
        painter.fillRect(QRectF(left, 0, span, height()), consensus::bucketColor(bucket)());
        left += span + 2;
    }
}

TargetRangeTrack::TargetRangeTrack(
    const PriceTargetRange &range, std::optional<double> price, QWidget *parent)
    : QWidget(parent), _range(range), _price(price)
{
    setObjectName(QStringLiteral("price-target-range"));
    setFixedHeight(58);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TargetRangeTrack::paintEvent(QPaintEvent *)
{
    const consensus::TrackGeometry track = consensus::trackGeometry(_range, _price, width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(line());
    painter.drawRoundedRect(QRectF(0, 38, width(), 6), 3, 3);
    if (track.bandLeft) {
        QColor band = accent();
        band.setAlphaF(0.28);
        painter.setBrush(band);
        painter.drawRoundedRect(QRectF(*track.bandLeft, 38, *track.bandWidth, 6), 3, 3);
    }
    // The pen straddles the outline, so the ellipse shrinks by half the border on each side and
    // the dot stays 14 px across: a 2.5 px border gives an 11.5 px ellipse. Its centre, y 41, is
    // also the centre of the track.
    const auto dot = [&](double x, const QColor &fill, qreal border) {
        painter.setPen(QPen(accent(), border));
        painter.setBrush(fill);
        const qreal inset = border / 2;
        painter.drawEllipse(QRectF(x - 7 + inset, 34 + inset, 14 - border, 14 - border));
    };
    if (track.medianX)
        dot(*track.medianX, surface(), 2.5);
    // Drawn second, so it covers the median dot where they overlap.
    if (track.consensusX)
        dot(*track.consensusX, accent(), 2);
    // The slot and alignment below are dereferenced on the strength of priceX alone, so the
    // geometry must set all three together.
    if (!track.priceX)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink());
    painter.drawRect(QRectF(*track.priceX - 1, 20, 2, 36));
    const QFont font = textFont({11, 600});
    painter.setFont(font);
    const QString text = QStringLiteral("Now ") + money(_price);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text) + 14;
    const double labelHeight = QFontMetricsF(font).height() + 4;
    const double slot = 104;
    const double free = std::max(0.0, slot - textWidth);
    // Turns the alignment into a share of the slot's spare width: a 64 px label leaves 40 px, so
    // -1 adds 0 and 1 adds 40, which ends the label at the slot's right edge.
    const double left = *track.slotLeft + (*track.labelAlignment + 1) / 2 * free;
    const QRectF label(left, 0, std::min(textWidth, slot), labelHeight);
    painter.drawRoundedRect(label, 4, 4);
    painter.setPen(surface());
    painter.drawText(label, Qt::AlignCenter, text);
}

} // namespace orvex

#include "moc_analyst_consensus_track.cpp"
