/*
 * Replaces the geometry and painting of scroll bars and hands other complex controls to the base
 * style. scrollBarPart divides the bar along its length, and subControlRect mirrors the result for
 * right-to-left layouts. drawComplexControl gets its thumb from subControlRect, so a change to the
 * geometry reaches the painting too.
 */
#include "app/ui/kit_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

namespace orvex {

namespace {

// The thumb keeps this far from the bar's long edges, and from its ends.
constexpr int kThumbInset = 3;
constexpr int kThumbEndInset = 2;

QRect scrollBarPart(const QStyleOptionSlider &bar, QStyle::SubControl part, int minimumThumb)
{
    const QRect whole = bar.rect;
    const bool across = bar.orientation == Qt::Horizontal;
    const int length = across ? whole.width() : whole.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    // The thumb's share of the bar is the page's share of range plus page. Length 200, range 300
    // and page 100 give 100 * 200 / 400 = 50. The arithmetic is in 64 bits because the range and
    // the product can both exceed an int.
    if (range > 0)
        thumb = int(qint64(qMax(bar.pageStep, 0)) * length / (range + qMax(bar.pageStep, 0)));
    // The minimum is itself capped at the length, because qBound needs a lower bound no greater
    // than its upper one, even on a very short bar.
    thumb = qBound(qMin(minimumThumb, length), thumb, length);
    // The thumb travels over the length it does not cover. In the example above, with a minimum of
    // 0, position 150 lands at 75 of 150.
    const int start = QStyle::sliderPositionFromValue(
        bar.minimum, bar.maximum, bar.sliderPosition, length - thumb, bar.upsideDown);
    const auto along = [&](int from, int size) {
        return across ? QRect(whole.x() + from, whole.y(), size, whole.height())
                      : QRect(whole.x(), whole.y() + from, whole.width(), size);
    };
    switch (part) {
    case QStyle::SC_ScrollBarGroove:
        return whole;
    case QStyle::SC_ScrollBarSlider:
        return along(start, thumb);
    case QStyle::SC_ScrollBarSubPage:
        return along(0, start);
    case QStyle::SC_ScrollBarAddPage:
        // The two page areas and the thumb fill the bar without gaps: 0 to 75, 75 to 125 and 125
        // to 200 in the same example.
        return along(start + thumb, length - start - thumb);
    default:
        // No arrows.
        return {};
    }
}

} // namespace

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // With nothing to scroll, or when disabled, not even the hover track is painted.
    if (bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
        return;
    const QColor ink = bar->palette.color(QPalette::WindowText);
    const bool hovered = bar->state & State_MouseOver;
    const bool dragged
        = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    // The painter belongs to the caller, so its hint, pen and brush are put back at the end.
    painter->save();
    if (hovered) {
        QColor track = ink;
        track.setAlphaF(0.05f);
        painter->fillRect(bar->rect, track);
    }
    const bool across = bar->orientation == Qt::Horizontal;
    const QRect part = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    const QRectF thumb = across
        ? QRectF(part).adjusted(kThumbEndInset, kThumbInset, -kThumbEndInset, -kThumbInset)
        : QRectF(part).adjusted(kThumbInset, kThumbEndInset, -kThumbInset, -kThumbEndInset);
    QColor fill = ink;
    // Dragging is tested first because the bar can be hovered at the same time.
    fill.setAlphaF(dragged ? 0.55f : hovered ? 0.42f : 0.28f);
    // Half the shorter side makes the ends fully round: a vertical bar 14 wide has a thumb 8 wide
    // and a radius of 4.
    const qreal radius = qMin(thumb.width(), thumb.height()) / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
    SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const QRect part
        = scrollBarPart(*bar, subControl, pixelMetric(PM_ScrollBarSliderMin, option, widget));
    return visualRect(bar->direction, bar->rect, part);
}

void installKitStyle()
{
    // A later call finds the style in place and does nothing. The application takes ownership of
    // the new one.
    if (!dynamic_cast<KitStyle *>(QApplication::style()))
        QApplication::setStyle(new KitStyle);
}

} // namespace orvex
