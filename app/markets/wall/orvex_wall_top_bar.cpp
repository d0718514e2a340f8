/*
 * Draws the bar above the market wall from the controller's current state. The constructor builds
 * the permanent parts: the clock, the session bar, three empty holders and the full-screen button.
 * refresh() empties the holders and fills them again for the market state, the delay or stale
 * notice and the volatility index, while tick() only updates texts and the fill in widgets that
 * already exist. The two share _chipText, a guarded pointer that becomes null when refresh()
 * deletes the chip, which tells tick() there is no age to update.
 */
#include "app/markets/wall/orvex_wall_top_bar.h"

#include "app/markets/wall/orvex_wall_controller.h"
#include "app/markets/wall/orvex_wall_view.h"
#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/ui/box_painting.h"
#include "app/ui/color_dot.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

const TextStyle kClockStyle {30, 300, 0, 1.05};
const TextStyle kMarketStyle {17, 600};
const TextStyle kChipStyle {13, 600};
const TextStyle kVixLabelStyle {15};
const TextStyle kVixPriceStyle {20, 600};
const TextStyle kVixChangeStyle {15, 600};
constexpr char32_t kWarningGlyph = 0xE002;
constexpr char32_t kEnterFullScreen = 0xE5D0;
constexpr char32_t kExitFullScreen = 0xE5D1;

// A thin track filled from the left by the share of the regular session behind us.
class SessionBar : public QWidget {
public:
    // The fixed size makes the fill easy to trace: a share of 0.25 paints 44 of the 176 pixels.
    // The share is not clamped here, so callers should pass 0 to 1.
    SessionBar() { setFixedSize(176, 3); }
    void setFill(qreal fill)
    {
        _fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), line());
        painter.fillRect(QRectF(0, 0, width() * _fill, height()), positive());
    }

private:
    qreal _fill = 0;
};

// "Delayed. Last update 2m ago" on the warning surface.
class DelayedChip : public QWidget {
public:
    DelayedChip() : _text(new StyledText({}, kChipStyle, ink))
    {
        setObjectName(QStringLiteral("orvexwall-delayed"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 7, 12, 7);
        layout->addWidget(_text);
    }
    // Exposes the label so that the bar can change its wording each tick without rebuilding the
    // chip. The chip owns it through its layout.
    StyledText *text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), warningSurface(),
            warningBorder(), 3);
    }

private:
    StyledText *_text;
};

// The code points lie in Unicode's private use area, where an ordinary font has no agreed shape,
// so the label's font is replaced with the icon font at the same size.
QWidget *glyph(char32_t codePoint, qreal size, ColorGetter color)
{
    auto *icon = new StyledText(QString::fromUcs4(&codePoint, 1), TextStyle {size}, color);
    icon->setFont(materialIconFont(size));
    return icon;
}

// Returns the widget it was given so the call fits in the constructor's initialiser list. The
// casts to QHBoxLayout in refresh() depend on the holders being set up here. Spacing is zero, so
// gaps come from explicit addSpacing calls.
QWidget *row(QWidget *parent)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return parent;
}

void clear(QWidget *holder)
{
    while (QLayoutItem *item = holder->layout()->takeAt(0)) {
        // Spacer items have no widget, and deleting null does nothing. Deletion is immediate, not
        // deferred, so _chipText is already null when clear() returns.
        delete item->widget();
        delete item;
    }
}

} // namespace

// Keeps a reference to the controller, which must therefore outlive the bar. The widgets created
// here without a parent are adopted when they are added to the layout.
OrvexWallTopBar::OrvexWallTopBar(const OrvexWallController &controller, bool immersive,
    std::function<void()> toggleFullScreen, QWidget *parent)
    : QWidget(parent),
      _controller(controller),
      _clock(new StyledText({}, kClockStyle, ink)),
      _session(new SessionBar),
      _marketState(row(new QWidget)),
      _status(row(new QWidget)),
      _vix(row(new QWidget))
{
    _clock->setObjectName(QStringLiteral("orvexwall-clock"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 16, 12);
    layout->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(5);
    left->addWidget(_clock);
    left->addWidget(_session);
    layout->addLayout(left);
    layout->addSpacing(12);
    // The stretch of 1 gives this holder the spare width, pushing the notice, the index and the
    // button to the right edge.
    layout->addWidget(_marketState, 1);
    layout->addSpacing(16);
    layout->addWidget(_status);
    layout->addWidget(_vix);
    layout->addSpacing(12);
    auto *fullScreen = new KitIconButton(immersive ? kExitFullScreen : kEnterFullScreen, ink);
    fullScreen->setObjectName(QStringLiteral("orvexwall-fullscreen"));
    fullScreen->setToolTip(
        immersive ? QStringLiteral("Exit full screen (Esc)") : QStringLiteral("Full screen"));
    connect(fullScreen, &QAbstractButton::clicked, this, std::move(toggleFullScreen));
    layout->addWidget(fullScreen);
    // Comes last because it fills the holders and sets the clock, all of which must exist by now.
    refresh();
}

void OrvexWallTopBar::tick()
{
    const OrvexWallController::Snapshot &snapshot = _controller.snapshot();
    const std::optional<int> seconds = _controller.exchangeSeconds();
    _clock->setText(orvexWallClockText(seconds));
    // With no snapshot yet, or with a stale market section, the session counts as not open,
    // whatever the flag says.
    const bool open = snapshot && snapshot->market.isOpen && !snapshot->market.stale;
    // The header declares _session as a plain QWidget, which keeps SessionBar private to this
    // file; the cast holds because the constructor creates nothing else there.
    static_cast<SessionBar *>(_session)->setFill(orvexWallSessionFill(seconds, open));
    if (!_chipText)
        return;
    const std::optional<QDateTime> last = _controller.lastUpdate();
    // The age is measured against the controller's own clock: an update at 12:00:00 seen at
    // 12:02:05 passes 125 seconds on for formatting. With no update so far there is no age to
    // show, so the text says it is retrying.
    _chipText->setText(last
            ? QStringLiteral("Delayed. Last update %1 ago")
                  .arg(orvexWallAgo(std::chrono::seconds(last->secsTo(_controller.now()))))
            : QStringLiteral("Delayed. Retrying"));
}

void OrvexWallTopBar::refresh()
{
    const OrvexWallController::Snapshot &snapshot = _controller.snapshot();
    clear(_marketState);
    _marketState->setVisible(bool(snapshot));
    if (snapshot) {
        // Stale outranks open, the same precedence statusLabel() uses, so dot and wording agree.
        auto *dot = new ColorDot(9,
            snapshot->market.stale        ? muted
                : snapshot->market.isOpen ? positive
                                          : warningAmber);
        auto *label = new StyledText(snapshot->market.statusLabel(), kMarketStyle, ink);
        label->setObjectName(QStringLiteral("orvexwall-market-state"));
        _marketState->layout()->addWidget(dot);
        static_cast<QHBoxLayout *>(_marketState->layout())->addSpacing(9);
        _marketState->layout()->addWidget(label);
    }

    clear(_status);
    auto *status = static_cast<QHBoxLayout *>(_status->layout());
    // A single failure does not raise the chip; it takes a count of two. The chip also takes
    // precedence over the stale warning, so the two never appear together. The trailing space is
    // added inside the holder and vanishes with its notice.
    if (_controller.failures() >= 2) {
        auto *chip = new DelayedChip;
        _chipText = chip->text();
        status->addWidget(chip);
        status->addSpacing(16);
    } else if (snapshot && snapshot->anyStale()) {
        QWidget *warning = glyph(kWarningGlyph, 16, warningAmber);
        warning->setObjectName(QStringLiteral("orvexwall-stale"));
        warning->setToolTip(QStringLiteral("Some columns can\u2019t refresh right now"));
        status->addWidget(warning);
        status->addSpacing(16);
    }

    // Must follow the chip's creation, since a new chip has no text until tick() writes it, and
    // must precede the early returns below so the clock is updated even without a snapshot.
    tick();
    clear(_vix);
    _vix->setVisible(bool(snapshot));
    if (!snapshot)
        return;
    auto *vix = static_cast<QHBoxLayout *>(_vix->layout());
    const OrvexWallMarket &market = snapshot->market;
    // A stale price is replaced by a dash instead of being shown as if current.
    if (market.stale || !market.vixPrice) {
        vix->addWidget(new StyledText(QStringLiteral("VIX \u2014"), kVixLabelStyle, muted));
        return;
    }
    vix->addWidget(new StyledText(QStringLiteral("VIX"), kVixLabelStyle, muted));
    vix->addSpacing(8);
    vix->addWidget(new StyledText(fixedDecimal(*market.vixPrice, 2), kVixPriceStyle, ink));
    // Without a change value the price stands alone. A change of exactly 0 takes the same colour
    // as a rise.
    if (market.vixChangePercent) {
        vix->addSpacing(8);
        // A rising volatility index reads as bad news.
        vix->addWidget(new StyledText(percent(*market.vixChangePercent), kVixChangeStyle,
            *market.vixChangePercent >= 0 ? negative : positive));
    }
}

} // namespace orvex

#include "moc_orvex_wall_top_bar.cpp"
