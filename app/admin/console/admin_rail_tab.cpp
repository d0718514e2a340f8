/*
 * Draws one tab of the console's rail by hand: a tinted rounded box when selected, then the icon,
 * then the label cut with an ellipsis if it is too long. setSelected() changes the state that
 * paintEvent() reads, while clicks come from QAbstractButton.
 */
#include "app/admin/console/admin_rail_tab.h"

#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

namespace {

// Outer padding around the rounded tab, then the inner padding of its content.
constexpr int kOuterX = 10;
constexpr int kOuterY = 2;
constexpr int kInnerX = 10;
constexpr int kInnerY = 8;
constexpr int kIcon = 16;

} // namespace

AdminRailTab::AdminRailTab(const AdminSection &section, QWidget *parent)
    : QAbstractButton(parent), _section(section)
{
    setObjectName(QStringLiteral("admin-tab-") + QLatin1String(section.id));
    setText(QString::fromUtf8(section.label));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AdminRailTab::setSelected(bool selected)
{
    // Setting the same state again costs no repaint.
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

QSize AdminRailTab::sizeHint() const
{
    // Measured at the selected weight of 600 so the height is the same in both states. A text
    // height of 18 gives 18 + 2 * (8 + 2) = 38; one below 16 gives way to the icon's 16, for 36.
    const qreal text = QFontMetricsF(textFont({13, 600})).height();
    return {120, int(std::max<qreal>(text, kIcon)) + 2 * (kInnerY + kOuterY)};
}

void AdminRailTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tab = QRectF(rect()).adjusted(kOuterX, kOuterY, -kOuterX, -kOuterY);
    if (_selected) {
        QPainterPath shape;
        shape.addRoundedRect(tab, 4, 4);
        painter.fillPath(shape, faintTeal());
    }
    const QRectF inner = tab.adjusted(kInnerX, kInnerY, -kInnerX, -kInnerY);
    painter.setFont(materialIconFont(kIcon));
    painter.setPen(_selected ? accent() : muted());
    painter.drawText(QRectF(inner.left(), inner.top(), kIcon, inner.height()), Qt::AlignCenter,
        materialGlyph(_section.icon));
    const QFont font = textFont({13, _selected ? 600 : 400});
    painter.setFont(font);
    painter.setPen(_selected ? accent() : ink());
    // Content starts at x = 10 + 10 = 20, so the label starts at 20 + 16 + 10 = 46.
    const QRectF label = inner.adjusted(kIcon + 10, 0, 0, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace orvex

#include "moc_admin_rail_tab.cpp"
