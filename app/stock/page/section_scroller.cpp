/*
 * Keeps a page's active section and its scroll position in step. A user's scroll reaches onScroll,
 * which measures the cards and lets the spy rule choose the section. A jump goes the other way: it
 * sets the section first, holds it as _programmaticTarget and animates the scroll bar there. While
 * that target is held the spy is silent and realign corrects the position after layout changes; a
 * wheel turn, a scroll bar action or a scrolling key releases it. Keys arrive through an event
 * filter on the whole application.
 */
#include "app/stock/page/section_scroller.h"

#include "app/stock/page/section_navigation.h"
#include "app/ui/filled_box.h"
#include "app/ui/palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace orvex {

namespace {

// Climbs from the widget through its parents, because focus may sit on a child inside a text
// field. The nearest field decides, and a read-only one counts as not editable, so the page's keys
// still work there.
bool isEditable(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            return !field->isReadOnly();
        if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
            return !edit->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
            return !plain->isReadOnly();
    }
    return false;
}

} // namespace

SectionBody makeSectionBody(
    QWidget *content, const QString &scrollName, const QString &viewportName)
{
    auto *viewport = new FilledBox(canvas);
    viewport->setObjectName(viewportName);
    auto *layout = new QVBoxLayout(viewport);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Must come after setWidget, which turns the content's background filling on. Without this the
    // content would cover the canvas colour of the box.
    content->setAutoFillBackground(false);
    layout->addWidget(scroll);
    return {viewport, scroll};
}

SectionScroller::SectionScroller(QScrollArea *scroll, QWidget *content, QWidget *page, Hooks hooks)
    : _scroll(scroll), _content(content), _page(page), _hooks(std::move(hooks))
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &SectionScroller::onScroll);
    // Qt sends actionTriggered for the user's own handling of the bar but not for setValue, so
    // animation steps do not count as the user taking over.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { userTookOver(); });
    connect(bar, &QScrollBar::rangeChanged, this, &SectionScroller::realign);
    _scroll->viewport()->installEventFilter(this);
    _content->installEventFilter(this);
    qApp->installEventFilter(this);
}

SectionScroller::~SectionScroller()
{
    qApp->removeEventFilter(this);
}

void SectionScroller::onScroll()
{
    // During a jump, and until the user scrolls, the chosen tab stays; otherwise the sections
    // passed on the way would each become active in turn.
    if (_programmaticTarget)
        return;
    QList<sections::MeasuredSection> measured;
    for (const StockSectionItem &section : _hooks.sections()) {
        const QWidget *card = _hooks.card(section.id);
        std::optional<double> top;
        // A hidden card keeps an empty top, and the spy rule passes over it.
        if (card && card->isVisible())
            top = card->mapTo(_scroll->viewport(), QPoint(0, 0)).y();
        measured.append({section.id, top});
    }
    const QScrollBar *bar = _scroll->verticalScrollBar();
    const std::optional<QString> spied = sections::spiedSection(
        {double(bar->value()), double(bar->maximum()), double(_scroll->viewport()->height())},
        measured);
    if (spied)
        setActiveSectionId(*spied);
}

void SectionScroller::setActiveSectionId(const QString &id)
{
    if (id == _activeSectionId)
        return;
    // The tab follows once per frame.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Checked again because several calls with the same id can be queued before the first
            // one runs; only that one should report a change.
            if (id == _activeSectionId)
                return;
            _activeSectionId = id;
            _hooks.activeChanged();
        },
        Qt::QueuedConnection);
}

// Sets the target and the flag before anything moves, so the scroll signals that follow find the
// spy already silent. The section becomes active at once, not when the animation ends.
void SectionScroller::scrollToSection(const QString &id)
{
    QWidget *card = _hooks.card(id);
    if (!card || !card->isVisible())
        return;
    _programmaticTarget = id;
    _programmaticScroll = true;
    _activeSectionId = id;
    _hooks.activeChanged();
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The card's top is relative to the viewport, so it is added to the current value: at 200 with
    // the card 350 px down, the target is 550. The clamp covers cards too near the end to reach
    // the top.
    const int target = std::clamp(
        bar->value() + card->mapTo(_scroll->viewport(), QPoint(0, 0)).y(), 0, bar->maximum());
    QPointer<SectionScroller> self(this);
    animateTo(target, _hooks.jumpMs, [self] {
        if (!self)
            return;
        self->_programmaticScroll = false;
        // Cards may have grown during the animation, whose end value was fixed at its start, so
        // the position is corrected once here.
        self->realign();
    });
}

void SectionScroller::animateTo(int value, int ms, std::function<void()> done)
{
    // Two animations running together would both write to the bar. The pointer is guarded because
    // an animation deletes itself when it stops.
    if (_animation)
        _animation->stop();
    QScrollBar *bar = _scroll->verticalScrollBar();
    // With no duration the move and the callback both happen before this call returns.
    if (ms <= 0) {
        bar->setValue(value);
        done();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The duration also selects the curve: a length equal to jumpMs gets the jump's curve, any
    // other the plain ease in and out.
    if (ms == _hooks.jumpMs)
        curve.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1), QPointF(1, 1));
    else
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(ms);
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &at) { bar->setValue(at.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, std::move(done));
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Brings the held section back to the top after the range or the content's size has changed. If a
// card above grows by 120 px, the target's top is at 120 and the bar moves on by 120. It waits
// while a jump is running, since the jump calls it at its end.
void SectionScroller::realign()
{
    if (!_programmaticTarget || _programmaticScroll)
        return;
    QWidget *card = _hooks.card(*_programmaticTarget);
    if (!card || !card->isVisible())
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int dy = card->mapTo(_scroll->viewport(), QPoint(0, 0)).y();
    // Leaves a difference of 1 px alone, and also a card that sits below the top when the bar is
    // already at its end and cannot go further.
    if (std::abs(dy) <= 1 || (dy > 0 && bar->value() >= bar->maximum() - 1))
        return;
    // Marks the move as the scroller's own, so that userTookOver does not release the target
    // because of it.
    _realigning = true;
    bar->setValue(std::clamp(bar->value() + dy, 0, bar->maximum()));
    _realigning = false;
}

void SectionScroller::userTookOver()
{
    if (_programmaticScroll || _realigning)
        return;
    _programmaticTarget.reset();
}

bool SectionScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel)
        userTookOver();
    // Queued so that the layout can place the cards in the resized content before their positions
    // are measured.
    if (watched == _content && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &SectionScroller::realign, Qt::QueuedConnection);
    // The application filter sees a key press again for each parent it is passed on to. Accepting
    // it only at the focus widget, in the page's own window and while the page is visible, handles
    // it once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && _page->isVisible()
        && static_cast<QWidget *>(watched)->window() == _page->window()
        && static_cast<QWidget *>(watched) == QApplication::focusWidget())
        return handleKey(static_cast<QKeyEvent *>(event));
    return false;
}

bool SectionScroller::handleKey(QKeyEvent *event)
{
    // Shift and the keypad flag are ignored, so a capital J and the keypad's arrows work. Ctrl,
    // Alt and Meta combinations are left to others.
    const Qt::KeyboardModifiers mods
        = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (isEditable(QApplication::focusWidget()))
        return false;
    if (event->key() == Qt::Key_J || event->key() == Qt::Key_K) {
        QStringList order;
        for (const StockSectionItem &section : _hooks.sections())
            order.append(section.id);
        if (const auto next
            = sections::steppedSection(order, _activeSectionId, event->key() == Qt::Key_J))
            scrollToSection(*next);
        // The key is taken even at the first or last section, where there is nowhere to step to.
        return true;
    }
    return keyboardScroll(event);
}

bool SectionScroller::keyboardScroll(QKeyEvent *event)
{
    const int key = event->key();
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
    if (!page && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // A focused inner list that scrolls up and down takes the keys itself.
    for (QWidget *widget = QApplication::focusWidget(); widget && widget != _page;
         widget = widget->parentWidget()) {
        const auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (area && area != _scroll && area->verticalScrollBar()->maximum() > 0)
            return false;
    }
    if (!_page->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != _page)
        return false;
    QScrollBar *bar = _scroll->verticalScrollBar();
    // Counts from where the bar is now, even in mid-animation. With a viewport of 600, Page Down
    // at 100 aims for 580, or for the maximum if that is less.
    const int target = int(std::lround(sections::keyboardScrollTarget(
        bar->value(), 0, bar->maximum(), _scroll->viewport()->height(), page, down)));
    if (target == bar->value())
        return true;
    // Released before the move so that the spy follows it, and so that a later realign does not
    // pull the page back to the old section.
    _programmaticTarget.reset();
    animateTo(target, _hooks.keyScrollMs, [] {});
    return true;
}

} // namespace orvex

#include "moc_section_scroller.cpp"
