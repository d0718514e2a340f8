/*
 * Provides the small widgets and text helpers from which dashboard cards are put together. Colours
 * travel as getter functions rather than values; the pill and the disc call theirs on each paint,
 * so a repaint picks up the current colour. Their backgrounds and accentTint share one tint
 * strength. Taps on the ink area go to the callback it was built with, while openFromTap hands the
 * page's open action to a coroutine.
 */
#include "app/dashboard/dashboard_card_parts.h"

#include "app/models/decimal_text.h"
#include "app/models/reading_rules.h"
#include "app/ui/material_icons.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr qreal kPillIcon = 13;
constexpr qreal kPillIconGap = 4;
constexpr qreal kTintAlpha = 0.12;

QColor tinted(QColor color)
{
    color.setAlphaF(kTintAlpha);
    return color;
}

// Takes its arguments by value: the coroutine then holds its own copies, which stay valid while
// the action is awaited, even after the references given to openFromTap are gone.
QCoro::Task<> openLink(DashboardOpen open, QString link, std::optional<QString> webUrl)
{
    co_await open(std::move(link), std::move(webUrl));
}

} // namespace

QList<json::Object> payloadRows(const json::Value *value)
{
    return admin::objectList(value);
}

// Booleans, nulls, arrays and objects give no label; an empty string gives an empty one.
std::optional<QString> payloadLabel(const json::Value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return json::toQString(value->get_string());
    if (value->is_number())
        return shortestNumber(value->to_number<double>());
    return std::nullopt;
}

ColorGetter changeColor(std::optional<double> change)
{
    if (!change)
        return &muted;
    return *change >= 0 ? &positive : &negative;
}

QString wholeOrOneDecimal(double magnitude)
{
    // The test looks at the unrounded value, so 12.0 gets no decimals while 2.96 gets one.
    return fixedDecimal(magnitude, magnitude == std::floor(magnitude) ? 0 : 1);
}

StyledText *stripLabel(const QString &text, bool padded)
{
    auto *label = new StyledText(text, {10.5, 700, 1.0}, &muted);
    // Fixed at the measured width, so a layout can neither squeeze nor stretch the label.
    label->setFixedWidth(label->naturalWidth() + (padded ? 4 : 0));
    return label;
}

StyledText *cardTitle(const QString &text)
{
    auto *title = new StyledText(text, {14, 600}, &ink);
    title->setMaxLines(2);
    return title;
}

void openFromTap(
    const DashboardOpen &open, const QString &link, const std::optional<QString> &webUrl)
{
    // An unset action turns the tap into a no-op.
    if (open)
        spawn(openLink(open, link, webUrl), [](std::exception_ptr) {});
}

QColor accentTint()
{
    return tinted(accent());
}

DashboardPill::DashboardPill(const QString &text, ColorGetter color, char32_t icon, QWidget *parent,
    const DashboardPillLook &look)
    : QWidget(parent), _text(text), _color(color), _icon(icon), _look(look)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize DashboardPill::sizeHint() const
{
    const TextStyle style {_look.fontSize, 600};
    // Must add up the same parts that paintEvent lays out. With the default look, a 40.2 px text
    // with an icon needs 40.2 + 18 + 17 = 75.2, rounded up to 76 so the text keeps its room.
    qreal width = QFontMetricsF(textFont(style)).horizontalAdvance(_text) + 2 * _look.padX;
    if (_icon)
        width += kPillIcon + kPillIconGap;
    const qreal height = std::max(lineAdvance(style), _icon ? kPillIcon : 0) + 2 * _look.padY;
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
    qreal x = _look.padX;
    if (_icon) {
        painter.setFont(materialIconFont(kPillIcon));
        painter.drawText(QRectF(x, 0, kPillIcon, height()), Qt::AlignCenter, materialGlyph(_icon));
        x += kPillIcon + kPillIconGap;
    }
    painter.setFont(textFont({_look.fontSize, 600}));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

DashboardIconDisc::DashboardIconDisc(char32_t glyph, QWidget *parent, ColorGetter color)
    : QWidget(parent), _glyph(materialGlyph(glyph)), _color(color)
{
    // Called from a constructor, sizeHint() resolves to this class's own version, even when a
    // subclass overrides it.
    setFixedSize(sizeHint());
}

void DashboardIconDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor color = _color();
    painter.setBrush(tinted(color));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(color);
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
    // The child and the widgets inside it would otherwise take the mouse presses, and the button
    // would not see the click.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves, which the hover wash in paintEvent
        // relies on.
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [this] { _onTap(); });
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
}

// The four size methods answer from the layout, so the padding counts and a child that wraps can
// grow taller as the width shrinks.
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
    // Qt draws children after their parent, so the wash lies beneath the child. A press wins over
    // hover and uses the stronger alpha, 20 or 26 against 10 or 14.
    painter.setBrush(isDown() ? pick(QColor(0, 0, 0, 20), QColor(255, 255, 255, 26))
                              : pick(QColor(0, 0, 0, 10), QColor(255, 255, 255, 14)));
    painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
}

} // namespace orvex

#include "moc_dashboard_card_parts.cpp"
