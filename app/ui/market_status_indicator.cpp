/*
 * Turns a market status and a saved-data time into the chip's texts, and paints them beside a dot.
 * The setters store what they are handed and end in refresh(), which rebuilds the texts, starts or
 * stops the pulse and asks for a new layout and repaint. sizeHint and paintEvent both derive their
 * parts from those texts, so measuring and drawing have to use the same fonts and gaps.
 * updatedTime is a separate formatter that shares no state with the chip.
 */
#include "app/ui/market_status_indicator.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"
#include "engine/engine.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kStrong {10.5, 600};
const TextStyle kPlain {10.5, 400};

struct ChipPart {
    QString text;
    TextStyle style;
    QColor color;
};

// The label comes first whatever else is shown; paintEvent relies on that when it takes the dot's
// colour from the first part.
QList<ChipPart> chipParts(const MarketChipTexts &texts)
{
    QList<ChipPart> parts {{texts.label, kStrong, texts.open ? positive() : muted()}};
    if (!texts.summary.isEmpty())
        parts.append({QStringLiteral("· ") + texts.summary, kPlain, muted()});
    if (texts.savedData)
        parts.append({QStringLiteral("· Saved data"), kStrong, negative()});
    return parts;
}

qreal advance(const ChipPart &part)
{
    return QFontMetricsF(textFont(part.style)).horizontalAdvance(part.text);
}

} // namespace

MarketChipTexts marketChipTexts(const std::optional<bool> &open, const QString &summary,
    const std::optional<QDateTime> &servingSavedSince)
{
    MarketChipTexts texts;
    // An unknown status reads as closed in the label; the tooltip tells the two apart, with "US
    // Market Closed • Checking US market hours…" for the unknown one.
    texts.open = open.value_or(false);
    texts.label
        = texts.open ? QStringLiteral("US Market Open") : QStringLiteral("US Market Closed");
    texts.summary = open ? summary : QString();
    texts.savedData = servingSavedSince.has_value();
    texts.tooltip = texts.label + QStringLiteral(" • ")
        + (open ? texts.summary : QStringLiteral("Checking US market hours…"));
    if (servingSavedSince) {
        texts.tooltip += QStringLiteral("\nShowing saved data from %1 while the server is slow or "
                                        "unreachable")
                             .arg(QLocale().toString(
                                 servingSavedSince->toLocalTime().time(), QLocale::ShortFormat));
    }
    return texts;
}

MarketStatusChip::MarketStatusChip(QWidget *parent)
    : QWidget(parent), _pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("market-status-indicator"));
    setFixedHeight(20);
    // One run takes the opacity from 0.45 to 1 in 1.8 s, and the next takes it back, so a full
    // pulse lasts 3.6 s.
    _pulse->setStartValue(0.45);
    _pulse->setEndValue(1.0);
    _pulse->setDuration(1800);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    _pulse->setEasingCurve(curve);
    connect(_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The signal comes when a run reaches its end, not when stop() cuts it short, so turning round
    // here keeps the pulse going without undoing a stop in refresh().
    connect(_pulse, &QVariantAnimation::finished, this, [this] {
        _pulse->setDirection(_pulse->direction() == QAbstractAnimation::Forward
                ? QAbstractAnimation::Backward
                : QAbstractAnimation::Forward);
        _pulse->start();
    });
    // Fills the texts before the first size hint or paint, with the market shown as closed.
    refresh();
}

void MarketStatusChip::setStatus(const std::optional<MarketStatus> &status, const QDateTime &now)
{
    // The status itself is not kept: open state and summary are fixed as of this call, and stay so
    // until the caller hands over a status again.
    _open = status ? std::optional<bool>(status->isOpen()) : std::nullopt;
    _summary = status ? status->summary(now) : QString();
    refresh();
}

void MarketStatusChip::setServingSavedSince(const std::optional<QDateTime> &since)
{
    _savedSince = since;
    refresh();
}

void MarketStatusChip::refresh()
{
    _texts = marketChipTexts(_open, _summary, _savedSince);
    setToolTip(_texts.tooltip);
    setAccessibleName(_texts.label);
    // The pulse runs only while open, and never under the test binding.
    const bool pulse = _texts.open && !engine::Engine::isTestBinding();
    // A refresh during a run leaves the pulse where it is, so new texts do not make the dot jump.
    if (pulse && _pulse->state() != QAbstractAnimation::Running)
        _pulse->start();
    else if (!pulse)
        _pulse->stop();
    // The width hint follows the texts, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize MarketStatusChip::sizeHint() const
{
    // Left padding 6, dot 6, gap 4 and right padding 6. The loop adds a gap of 4 after every part,
    // and the last one is taken off below: parts of 90 and 60 give 22 + 94 + 64 - 4 = 176.
    qreal width = 6 + 6 + 4 + 6;
    for (const ChipPart &part : chipParts(_texts))
        width += advance(part) + 4;
    return {int(std::ceil(width - 4)), 20};
}

void MarketStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), paper(), line(), 3);
    const QList<ChipPart> parts = chipParts(_texts);
    // The same sum without the side padding: parts of 90 and 60 give 164, so a chip 176 wide
    // starts its dot at x = 6. A wider chip keeps the content centred.
    qreal content = 6 + 4 - 4;
    for (const ChipPart &part : parts)
        content += advance(part) + 4;
    qreal x = (width() - content) / 2;
    const qreal cy = height() / 2.0;
    QColor dot = parts.first().color;
    if (_texts.open) {
        const qreal opacity = _pulse->state() == QAbstractAnimation::Running
            ? _pulse->currentValue().toReal()
            : 1.0;
        QColor glow = dot;
        // The halo follows the pulse at a fraction of its strength: alpha 0.15 at full opacity,
        // 0.0675 at 0.45.
        glow.setAlphaF(float(0.3 * opacity * 0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(QPointF(x + 3, cy), 5, 5);
        dot.setAlphaF(float(opacity));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QPointF(x + 3, cy), 3, 3);
    x += 6 + 4;
    for (const ChipPart &part : parts) {
        painter.setFont(textFont(part.style));
        painter.setPen(part.color);
        const qreal w = advance(part);
        // One pixel of slack keeps rounding from clipping the last glyph; x moves on by the
        // measured width alone.
        painter.drawText(
            QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, part.text);
        x += w + 4;
    }
}

QString updatedTime(const std::optional<QString> &isoTimestamp)
{
    const QString unavailable = QStringLiteral("Update time unavailable");
    if (!isoTimestamp)
        return unavailable;
    // A time with a zone is converted and one without is taken as local: 15:05Z on 7 March reads
    // "Updated 3/7 at 10:05" five hours behind UTC. Text that neither format can parse is treated
    // like a missing timestamp.
    QDateTime when = QDateTime::fromString(isoTimestamp->trimmed(), Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(isoTimestamp->trimmed(), Qt::ISODate);
    if (!when.isValid())
        return unavailable;
    const QDateTime local = when.toLocalTime();
    return QStringLiteral("Updated %1/%2 at %3")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

} // namespace orvex

#include "moc_market_status_indicator.cpp"
