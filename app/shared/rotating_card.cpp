/*
 * Shows one card of several at a time and turns the page by timer or pager button. setCards wraps
 * each card in a holder; step, called by the buttons and by advance, picks an index for show,
 * which switches the holders, refreshes the pager and may play the cross-fade. start drops the
 * running timer and sets a new one, both after setCards and when the motion preference changes.
 * Hovering leaves the timer running but makes advance do nothing.
 */
#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_cards.h"

#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/reduced_motion.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "engine/engine.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace orvex {

namespace {

using std::chrono::milliseconds;

const TextStyle kLabelStyle {11, 700, 0.6};
const TextStyle kPositionStyle {10};
constexpr int kFadeMs = 450;
constexpr char32_t kChevronLeft = 0xE5CB;
constexpr char32_t kChevronRight = 0xE5CC;

// Takes the two inner control points; the curve itself runs from (0, 0) to (1, 1).
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({x1, y1}, {x2, y2}, {1, 1});
    return curve;
}

// The key becomes the object name by which refreshPager looks the button up, so the names in both
// places must match.
KitIconButton *pagerButton(char32_t glyph, const char *tooltip, const char *key)
{
    auto *button = new KitIconButton(glyph, muted);
    button->setToolTip(QString::fromUtf8(tooltip));
    button->setObjectName(QString::fromLatin1(key));
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

// Paints the outgoing card fading out and the incoming one fading in while it slides up from
// 6 % of its height below; the real cards stay hidden under it until it is done.
class RotatingCard::CrossFade : public QWidget {
public:
    explicit CrossFade(QWidget *parent) : QWidget(parent), _animation(new QVariantAnimation(this))
    {
        // Clicks go through the overlay to whatever lies beneath it during a fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        _animation->setDuration(kFadeMs);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(_animation, &QVariantAnimation::finished, this, [this] {
            hide();
            _incoming = _outgoing = {};
            // A null pointer here means the holder was deleted during the fade, as setCards does.
            if (_shown)
                _shown->setVisible(true);
        });
    }

    void play(QPixmap outgoing, QWidget *incoming)
    {
        _outgoing = std::move(outgoing);
        _shown = incoming;
        _incoming = incoming->grab();
        incoming->setVisible(false);
        // The overlay is not in the body's layout, so nothing else gives it the body's size.
        setGeometry(parentWidget()->rect());
        // setCards creates holders after the overlay, and later siblings stack on top of it.
        raise();
        show();
        // start alone does nothing on an animation that is already running; stopping first makes
        // it begin again from 0.
        _animation->stop();
        _animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal t = _animation->currentValue().toReal();
        QPainter painter(this);
        painter.setClipRect(rect());
        // kIn and kOut mirror each other, so the outgoing card runs through the incoming card's
        // opacity curve backwards.
        painter.setOpacity(1 - kIn.valueForProgress(t));
        painter.drawPixmap(0, 0, _outgoing);
        const qreal shown = kOut.valueForProgress(t);
        painter.setOpacity(shown);
        // A pixmap's height is in device pixels: 400 at a ratio of 2 is 200 logical pixels, so the
        // incoming card starts 12 px low and rises to 0.
        const qreal height = _incoming.height() / _incoming.devicePixelRatio();
        painter.drawPixmap(QPointF(0, 0.06 * height * (1 - shown)), _incoming);
    }

private:
    inline static const QEasingCurve kOut = cubic(0, 0, 0.58, 1);
    inline static const QEasingCurve kIn = cubic(0.42, 0, 1, 1);
    QVariantAnimation *_animation;
    QPixmap _outgoing;
    QPixmap _incoming;
    QPointer<QWidget> _shown;
};

RotatingCard::RotatingCard(RotatingCardOptions options, Clock &clock, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _clock(clock)
{
    auto *content = new QWidget;
    QVBoxLayout *column = bareColumn(content);
    _pager = new QWidget;
    QHBoxLayout *header = bareRow(_pager);
    if (_options.label) {
        auto *label = new StyledText(*_options.label, kLabelStyle, muted);
        header->addWidget(label, 1);
    } else {
        header->addStretch(1);
    }
    auto *previous = pagerButton(kChevronLeft, "Previous page", "wall-rotating-prev");
    auto *position = new StyledText({}, kPositionStyle, muted);
    position->setObjectName(QStringLiteral("wall-rotating-position"));
    auto *next = pagerButton(kChevronRight, "Next page", "wall-rotating-next");
    _position = position;
    header->addWidget(previous);
    header->addWidget(position);
    header->addWidget(next);
    connect(previous, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { step(1); });
    column->addWidget(_pager);
    // Must stay item 1 of the column, directly after the pager, because refreshPager finds this
    // spacer by that position.
    column->addSpacing(6);
    _body = new QWidget;
    bareColumn(_body);
    column->addWidget(_body);
    _fade = new CrossFade(_body);
    // The pace follows the desktop's wish for less motion, also when it changes.
    connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, &RotatingCard::start);
    if (_options.framed)
        fillWith(this, new WallCardFrame(content));
    else
        fillWith(this, content);
}

RotatingCard::~RotatingCard() = default;

void RotatingCard::setCards(const QList<QWidget *> &cards)
{
    // A card may come back in the new list, so the new cards are first taken out of their old
    // holders, which delete their children. Cards that are not passed again are deleted with their
    // holder.
    for (QWidget *card : cards)
        card->setParent(nullptr);
    qDeleteAll(_holders);
    _holders.clear();
    for (QWidget *card : cards) {
        auto *holder = new QWidget(_body);
        bareColumn(holder)->addWidget(card);
        // Reparenting hides a widget, so a card taken from an old holder has to be shown again.
        card->setVisible(true);
        _body->layout()->addWidget(holder);
        _holders.append(holder);
    }
    // The current page is kept when it still exists: index 2 survives a list of three cards but
    // falls back to 0 with two.
    if (_index >= _holders.size())
        _index = 0;
    show(_index, false);
    start();
}

// Swaps the card inside its holder, so the index, the visible page and the timer stay as they are.
// The old card is deleted at once. For a position without a card nothing happens, and the new card
// is not taken over.
void RotatingCard::replaceCard(int position, QWidget *card)
{
    QWidget *old = this->card(position);
    if (!old || old == card)
        return;
    delete old;
    _holders[position]->layout()->addWidget(card);
    card->setVisible(true);
}

QWidget *RotatingCard::card(int position) const
{
    QWidget *holder = _holders.value(position);
    QLayoutItem *item = holder ? holder->layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void RotatingCard::step(int delta)
{
    if (_holders.isEmpty())
        return;
    const int count = int(_holders.size());
    // The remainder keeps its sign in C++, hence the added count: with three cards, going back
    // from 0 gives -1, then 2, while going on from 2 gives 0.
    show(((_index + delta) % count + count) % count, true);
}

void RotatingCard::enterEvent(QEnterEvent *event)
{
    // The timer goes on ticking, so after the pointer leaves, the page turns at the next tick and
    // not a full period later.
    _paused = true;
    QWidget::enterEvent(event);
}

void RotatingCard::leaveEvent(QEvent *event)
{
    _paused = false;
    QWidget::leaveEvent(event);
}

void RotatingCard::start()
{
    // Dropped before the count is checked, so that a list cut to one card or none also ends the
    // rotation.
    _timer.reset();
    if (_holders.size() < 2)
        return;
    const milliseconds period
        = reducedMotion() ? _options.reducedMotionInterval : _options.interval;
    // The offset delays the first turn alone: with a period of 10 s and an offset of 3 s, pages
    // turn after 13, 23 and 33 s.
    _timer = _clock.singleShot(
        period + wallStaggerOffset(_options.stagger, period, _options.staggerStep), this,
        [this, period] {
            advance();
            _timer = _clock.repeating(period, this, [this] { advance(); });
        });
}

void RotatingCard::advance()
{
    if (_holders.size() < 2 || _paused)
        return;
    step(1);
}

void RotatingCard::show(int index, bool animate)
{
    QWidget *before = _holders.value(_index);
    // The fade needs a visible old page and a different new one; a single card, for example, steps
    // onto itself.
    const bool fades = animate && before && index != _index && before->isVisible()
        && !engine::Engine::isTestBinding() && !reducedMotion();
    // Taken before the loop below hides the old page.
    const QPixmap outgoing = fades ? before->grab() : QPixmap();
    _index = index;
    for (int i = 0; i < _holders.size(); ++i) {
        _holders[i]->setObjectName(QStringLiteral("wall-rotating-member-%1").arg(i));
        _holders[i]->setVisible(i == _index);
    }
    refreshPager();
    if (fades) {
        // Lays the new page out now instead of in the next event loop pass, so that play grabs it
        // at its final size.
        _body->layout()->activate();
        _fade->play(outgoing, _holders[_index]);
    }
}

void RotatingCard::refreshPager()
{
    const bool paged = _holders.size() >= 2;
    for (QWidget *button : {_pager->findChild<QWidget *>(QStringLiteral("wall-rotating-prev")),
             _pager->findChild<QWidget *>(QStringLiteral("wall-rotating-next")), _position})
        button->setVisible(paged);
    static_cast<StyledText *>(_position)->setText(
        QStringLiteral("%1 / %2").arg(_index + 1).arg(_holders.size()));
    // A label keeps the header up for a single card; without one, the header goes when there is
    // nothing to page through.
    _pager->setVisible(_options.label || paged);
    // The gap under the header goes with it.
    static_cast<QVBoxLayout *>(_pager->parentWidget()->layout())
        ->itemAt(1)
        ->spacerItem()
        ->changeSize(0, _pager->isVisibleTo(this) ? 6 : 0);
}

// Gives a delay from 0 up to but not including the interval. With an interval of 10 s and a step
// of 4 s, a stagger of 3 makes 12 s and so 2 s; -3 gives the same.
milliseconds wallStaggerOffset(int stagger, milliseconds interval, milliseconds step)
{
    // Also keeps the remainder below from dividing by zero.
    if (interval.count() <= 0)
        return milliseconds(0);
    const qint64 offset = (qint64(std::abs(stagger)) * step.count()) % interval.count();
    // A negative step leaves a negative remainder: -3 s in an interval of 10 s becomes 7 s.
    return milliseconds(offset < 0 ? offset + interval.count() : offset);
}

} // namespace orvex
