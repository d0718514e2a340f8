#include "app/dashboard/dashboard_card_parts.h"

#include "app/ui/material_icons.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kPillText {12, 600};
constexpr qreal kPillIcon = 13;
constexpr qreal kPillIconGap = 4;
constexpr qreal kPillPadX = 9;
constexpr qreal kPillPadY = 4;
constexpr qreal kTintAlpha = 0.12;

QColor tinted(QColor color)
{
    color.setAlphaF(kTintAlpha);
    return color;
}

QCoro::Task<> openLink(DashboardOpen open, QString link, std::optional<QString> webUrl)
{
    co_await open(std::move(link), std::move(webUrl));
}

} // namespace

void openFromTap(
    const DashboardOpen &open, const QString &link, const std::optional<QString> &webUrl)
{
    if (open)
        spawn(openLink(open, link, webUrl), [](std::exception_ptr) {});
}

QColor accentTint()
{
    return tinted(accent());
}

DashboardPill::DashboardPill(const QString &text, ColorGetter color, char32_t icon, QWidget *parent)
    : QWidget(parent), _text(text), _color(color), _icon(icon)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize DashboardPill::sizeHint() const
{
    qreal width = QFontMetricsF(textFont(kPillText)).horizontalAdvance(_text) + 2 * kPillPadX;
    if (_icon)
        width += kPillIcon + kPillIconGap;
    const qreal height = std::max(lineAdvance(kPillText), _icon ? kPillIcon : 0) + 2 * kPillPadY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void DashboardPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tinted(color));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    painter.setPen(color);
    qreal x = kPillPadX;
    if (_icon) {
        painter.setFont(materialIconFont(kPillIcon));
        painter.drawText(QRectF(x, 0, kPillIcon, height()), Qt::AlignCenter, materialGlyph(_icon));
        x += kPillIcon + kPillIconGap;
    }
    painter.setFont(textFont(kPillText));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

DashboardIconDisc::DashboardIconDisc(char32_t glyph, QWidget *parent)
    : QWidget(parent), _glyph(materialGlyph(glyph))
{
    setFixedSize(sizeHint());
}

void DashboardIconDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentTint());
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(accent());
    painter.setFont(materialIconFont(16));
    painter.drawText(rect(), Qt::AlignCenter, _glyph);
}

DashboardInkArea::DashboardInkArea(QWidget *child, qreal radius, const QMargins &padding,
    std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), _onTap(std::move(onTap)), _radius(radius)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [this] { _onTap(); });
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
}

QSize DashboardInkArea::sizeHint() const
{
    return layout()->sizeHint();
}

QSize DashboardInkArea::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool DashboardInkArea::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int DashboardInkArea::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

void DashboardInkArea::paintEvent(QPaintEvent *)
{
    if (!_onTap || !(underMouse() || isDown()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? pick(QColor(0, 0, 0, 20), QColor(255, 255, 255, 26))
                              : pick(QColor(0, 0, 0, 10), QColor(255, 255, 255, 14)));
    painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

} // namespace orvex
