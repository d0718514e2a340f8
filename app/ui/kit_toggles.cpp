/*
 * Three checkable buttons that paint themselves instead of using the platform style.
 * QAbstractButton holds the checked state and handles clicks and keys; the code here supplies
 * sizes and drawing, and reads isChecked() and isEnabled() anew at every paint. SwitchRow leaves
 * its texts to child widgets and paints the switch itself, while KitSwitch is that switch alone,
 * through the same paintSwitch. CheckRow has no children and draws both box and title.
 */
#include "app/ui/kit_toggles.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

namespace {

constexpr int kTrackWidth = 30;
constexpr int kTrackHeight = 16;
constexpr int kGap = 12;
constexpr int kBox = 14;

// The track and knob with the track's top left at `at`; the accent colour marks it on.
void paintSwitch(QPainter &painter, QPointF at, bool checked, bool enabled)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(at, QSizeF(kTrackWidth, kTrackHeight));
    QColor fill = checked ? accent() : lineStrong();
    if (!enabled)
        fill.setAlphaF(0.45);
    // A radius of half the height turns the ends into half circles.
    paintBox(painter, track, fill, Qt::transparent, kTrackHeight / 2.0);
    // The knob is 16 - 4 = 12 across, with 2 free on its sides. In the 30 wide track it starts at
    // 2 when off and at 30 - 2 - 12 = 16 when on.
    const qreal knob = kTrackHeight - 4;
    const qreal x = checked ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(checked ? onAccent() : surface());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace

SwitchRow::SwitchRow(const QString &title, const QString &subtitle, TextStyle titleStyle,
    TextStyle subtitleStyle, QWidget *parent)
    : QAbstractButton(parent), _title(new StyledText(title, titleStyle, &ink, this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    _title->setMaxLines(2);
    // Clicks on the text must fall through to the row, or it would toggle only beside its labels.
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!subtitle.isEmpty()) {
        _subtitle = new StyledText(subtitle, subtitleStyle, &muted, this);
        _subtitle->setMaxLines(4);
        _subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Must agree with place(): 4 above, the title, 2 between, the subtitle, 4 below. A row 320 wide
// leaves 320 - 30 - 12 = 278 for text.
int SwitchRow::heightForWidth(int width) const
{
    const int textWidth = qMax(40, width - kTrackWidth - kGap);
    // A widget may answer heightForWidth with a value of 0 or less for no preference; the size
    // hint stands in then.
    int height = _title->heightForWidth(textWidth) > 0 ? _title->heightForWidth(textWidth)
                                                       : _title->sizeHint().height();
    if (_subtitle)
        height += 2 + _subtitle->heightForWidth(textWidth);
    return qMax(height, kTrackHeight) + 8;
}

QSize SwitchRow::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize SwitchRow::minimumSizeHint() const
{
    return {120, heightForWidth(320)};
}

void SwitchRow::resizeEvent(QResizeEvent *)
{
    place();
}

void SwitchRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The subtitle is muted already, so just the title changes colour; update() repaints the
        // switch, which fades when disabled.
        _title->setColor(isEnabled() ? &ink : &muted);
        update();
    }
    QAbstractButton::changeEvent(event);
}

void SwitchRow::place()
{
    const int textWidth = qMax(40, width() - kTrackWidth - kGap);
    const int titleHeight = _title->heightForWidth(textWidth) > 0
        ? _title->heightForWidth(textWidth)
        : _title->sizeHint().height();
    // The title starts at 4, level with the top of the track that paintEvent draws.
    _title->setGeometry(0, 4, textWidth, titleHeight);
    if (_subtitle)
        _subtitle->setGeometry(0, 6 + titleHeight, textWidth, _subtitle->heightForWidth(textWidth));
}

void SwitchRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSwitch(painter, QPointF(width() - kTrackWidth, 4), isChecked(), isEnabled());
}

KitSwitch::KitSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KitSwitch::sizeHint() const
{
    // The 8 is the 4 above and 4 below the track; paintEvent starts at 4 to match.
    return {kTrackWidth, kTrackHeight + 8};
}

void KitSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSwitch(painter, QPointF(0, 4), isChecked(), isEnabled());
}

CheckRow::CheckRow(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckRow::sizeHint() const
{
    const QFontMetrics metrics(textFont({13, 400}));
    // Measured in the font that paintEvent draws with; a change to one needs the other, or titles
    // get cut.
    return {kBox + 10 + metrics.horizontalAdvance(text()), 28};
}

void CheckRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal alpha = isEnabled() ? 1.0 : 0.45;
    // At height 28 the box runs from 0.5 to 13.5 across and from 7.5 to 20.5 down, so its edges
    // lie on pixel centres.
    const QRectF box(0.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);
    QColor fill = isChecked() ? accent() : surface();
    QColor border = isChecked() ? accent() : lineStrong();
    // Multiplied, so that a fill colour with transparency of its own keeps it.
    fill.setAlphaF(fill.alphaF() * alpha);
    border.setAlphaF(alpha);
    paintBox(painter, box, fill, border, 3);
    if (isChecked()) {
        QPainterPath tick;
        // With the box above, the tick goes from (3.5, 14) down to (6, 17) and up to (10.5, 11).
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 5.5, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 3.5);
        painter.setPen(QPen(onAccent(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    QColor textColor = ink();
    textColor.setAlphaF(alpha);
    painter.setPen(textColor);
    painter.setFont(textFont({13, 400}));
    painter.drawText(QRectF(kBox + 10, 0, width() - kBox - 10, height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace orvex

#include "moc_kit_toggles.cpp"
