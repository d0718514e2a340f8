/*
 * Draws the strips above and below a detail window's card and reports lock clicks and drag starts
 * through callbacks. The widgets take their texts from the spec and summary once, in their
 * constructors, so a new lock state, company or verdict needs new widgets. After that only the
 * width changes what is shown: the bar's resize handler tells the lock toggle whether to drop its
 * label.
 */
#include "app/windows/detail_window_title_bar.h"

#include "app/ui/box_painting.h"
#include "app/ui/compact_table.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace orvex {

namespace {

constexpr char32_t kLockedIcon = 0xE3B1;
constexpr char32_t kFollowingIcon = 0xF196;
constexpr int kLockHeight = 20;
constexpr int kLockPadding = 8;
constexpr int kLockIconSize = 14;
constexpr int kLockGap = 4;
const TextStyle kLockLabel {11, 400};
const TextStyle kTitleStyle {11, 700, 0.6};

void fill(QWidget *widget, const QColor &colour)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), colour);
}

} // namespace

DetailVerdictColors detailVerdictColors(DetailVerdictTone tone)
{
    switch (tone) {
    case DetailVerdictTone::positive:
        return {&positive, &positiveSurface};
    case DetailVerdictTone::warning:
        return {&warningAmber, &warningSurface};
    case DetailVerdictTone::negative:
        return {&negative, &negativeSurface};
    // There is no default case, so a compiler can warn when a tone is added without colours.
    // Neutral takes the pair after the switch.
    case DetailVerdictTone::neutral:
        break;
    }
    return {&muted, &paper};
}

DetailLockToggle::DetailLockToggle(const DetailWindowSpec &spec, QWidget *parent)
    : QAbstractButton(parent), _locked(spec.locked()), _label(spec.followLabel())
{
    setObjectName(QStringLiteral("detail-window-lock"));
    setCursor(Qt::PointingHandCursor);
    // paintEvent draws _label itself; the button text gives accessibility tools a name even when
    // the label is hidden.
    setText(_label);
    setToolTip(_locked ? _label + QStringLiteral(". Follow the main window again")
                       : QStringLiteral("Following page. Keep this window on ") + spec.ticker());
    setFixedHeight(kLockHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DetailLockToggle::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    // The size policy is fixed, so the width comes from sizeHint(), which depends on the flag.
    // Without this call the layout would keep the old width and update() would only repaint inside
    // it.
    updateGeometry();
    update();
}

QSize DetailLockToggle::sizeHint() const
{
    // Compact is 2 * 8 + 14 = 30 wide. A label measuring 70 makes it 30 + 4 + 70 + 1 = 105, where
    // the last pixel is slack for the text.
    int width = 2 * kLockPadding + kLockIconSize;
    if (!_compact)
        width += kLockGap + QFontMetrics(textFont(kLockLabel)).horizontalAdvance(_label) + 1;
    return {width, kLockHeight};
}

void DetailLockToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), _locked ? faintTeal() : QColor(Qt::transparent),
        _locked ? accent() : line(), 4);
    const QColor colour = _locked ? accent() : muted();
    painter.setPen(colour);
    painter.setFont(materialIconFont(kLockIconSize));
    const QRect icon(kLockPadding, (height() - kLockIconSize) / 2, kLockIconSize, kLockIconSize);
    painter.drawText(icon, Qt::AlignCenter, materialGlyph(_locked ? kLockedIcon : kFollowingIcon));
    if (_compact)
        return;
    painter.setFont(textFont(kLockLabel));
    // QRect::right() is the last pixel inside, hence the + 1: the icon covers 8 to 21, so the
    // label starts at 22 + 4 = 26. At a width of 105 that leaves 105 - 26 - 8 = 71 for a label
    // measuring 70. Keep this in step with sizeHint().
    const int left = icon.right() + 1 + kLockGap;
    painter.drawText(QRect(left, 0, width() - left - kLockPadding, height()),
        Qt::AlignLeft | Qt::AlignVCenter, _label);
}

DetailTitleBar::DetailTitleBar(const DetailWindowSpec &spec,
    const std::optional<DetailCardSummary> &summary, std::function<void()> onToggleLock,
    std::function<void()> onStartDrag, QWidget *parent)
    : QWidget(parent), _onStartDrag(std::move(onStartDrag))
{
    setObjectName(QStringLiteral("detail-window-title-bar"));
    setFixedHeight(28);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(76, 0, 8, 0);
    row->setSpacing(0);
    auto *title = new StyledText(detailCardKindTitle(spec.card()).toUpper(), kTitleStyle, &ink);
    // A market-wide bar has no company name to take up the slack, so the title gets the stretch.
    // The early return below also leaves _lock null, which lockToggle() then hands to its callers.
    row->addWidget(title, spec.marketWide() ? 1 : 0);
    if (spec.marketWide())
        return;
    row->addSpacing(12);
    row->addWidget(new StockMark(spec.ticker(), false, spec.image()));
    row->addSpacing(6);
    auto *ticker = new StyledText(spec.ticker(), {12, 700, 0.2}, &ink);
    ticker->setObjectName(QStringLiteral("detail-window-ticker"));
    row->addWidget(ticker);
    row->addSpacing(6);
    // A name that only repeats the ticker is left blank. The widget is still added, because its
    // stretch keeps the verdict and the lock at the right edge.
    auto *name = new StyledText(
        spec.name().isEmpty() || spec.name() == spec.ticker() ? QString() : spec.name(), {12, 400},
        &muted);
    name->setObjectName(QStringLiteral("detail-window-name"));
    name->setMinimumWidth(0);
    row->addWidget(name, 1);
    if (summary && !summary->label.isEmpty()) {
        const DetailVerdictColors colours = detailVerdictColors(summary->tone);
        auto *verdict = new CompactTag(summary->label, colours.text, colours.fill);
        verdict->setObjectName(QStringLiteral("detail-window-verdict"));
        row->addWidget(verdict);
        row->addSpacing(8);
    }
    _lock = new DetailLockToggle(spec);
    // The toggle does not flip itself on a click; its look stays as built until the owner acts on
    // the callback and builds a new bar. An empty callback is allowed.
    connect(_lock, &QAbstractButton::clicked, this, [onToggleLock = std::move(onToggleLock)] {
        if (onToggleLock)
            onToggleLock();
    });
    row->addWidget(_lock);
}

void DetailTitleBar::paintEvent(QPaintEvent *)
{
    fill(this, paper());
}

void DetailTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit itself still shows the label: 560 is full, 559 is compact. Qt sends a resize
    // before a widget is first shown, so the constructor need not set this.
    if (_lock)
        _lock->setCompact(width() < kDetailTitleBarCompactWidth);
}

void DetailTitleBar::mousePressEvent(QMouseEvent *event)
{
    // Each press starts a new gesture, and one with another button clears the flag, so only a left
    // press can lead to a drag.
    _pressed = event->button() == Qt::LeftButton;
    _dragging = false;
}

void DetailTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    // The held buttons are checked as well as _pressed, in case the release never reached this
    // widget.
    if (!_pressed || _dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // Set before the call, so moves that arrive while the callback runs cannot start a second
    // drag. A release or a new press clears it.
    _dragging = true;
    if (_onStartDrag)
        _onStartDrag();
}

void DetailTitleBar::mouseReleaseEvent(QMouseEvent *)
{
    _pressed = false;
    _dragging = false;
}

QString DetailFooter::followText(const DetailWindowSpec &spec)
{
    if (spec.marketWide())
        return QStringLiteral("Market-wide · not tied to a stock");
    if (spec.locked())
        return QStringLiteral("Locked to ") + spec.ticker();
    return QStringLiteral("Following the main window · ") + spec.ticker();
}

DetailFooter::DetailFooter(
    const DetailWindowSpec &spec, const std::optional<DetailCardSummary> &summary, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("detail-window-footer"));
    setFixedHeight(20);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    const TextStyle style {10.5, 600};
    auto *follows = new StyledText(followText(spec), style, &muted);
    follows->setObjectName(QStringLiteral("detail-window-follows"));
    follows->setMinimumWidth(0);
    row->addWidget(follows, 1);
    // The date is tested apart from the label, so a summary without a verdict can still show its
    // date.
    if (summary && !summary->asOf.isEmpty()) {
        auto *asOf = new StyledText(QStringLiteral("As of ") + summary->asOf, style, &muted);
        asOf->setObjectName(QStringLiteral("detail-window-as-of"));
        row->addWidget(asOf);
    }
}

void DetailFooter::paintEvent(QPaintEvent *)
{
    fill(this, paper());
}

} // namespace orvex

#include "moc_detail_window_title_bar.cpp"
