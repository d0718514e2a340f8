/*
 * Shows the wall's panels in as many scrolling columns as the width allows. Data flows down
 * through apply(): the grid hands each panel to a view, the panel matches its stacks by key, and
 * each stack replaces only the cards whose signature changed. Widgets are thus kept across
 * updates, which lets a rotation go on and a quote tile compare its new price with the last.
 * Moving panels between columns is a separate step, taken after each update and when a resize
 * changes the column count.
 */
#include "app/markets/wall/orvex_wall_grid.h"

#include "app/markets/wall/orvex_wall_view.h"
#include "app/shared/wall_card_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/opacity_fade.h"
#include "app/ui/reduced_motion.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

namespace orvex {

namespace {

const TextStyle kPanelTitleStyle {15, 700, 0.2, 1.2};
const TextStyle kRetryingStyle {10.5, 600};
const TextStyle kPlaceholderStyle {12, 400, 0, 1.4};
const TextStyle kFootnoteStyle {11};
const TextStyle kDayLabelStyle {12, 600};
constexpr int kFlashMs = 1400;

QEasingCurve flashCurve()
{
    // The same curve as the CSS "ease-out": quick at first, then slowing down. A spline has to end
    // at (1, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    return curve;
}

// A quote tile that glows green or red for a moment when its price moves.
class PriceFlash : public QWidget {
public:
    PriceFlash() : _fade(new QVariantAnimation(this))
    {
        bareColumn(this);
        _fade->setStartValue(0.0);
        _fade->setEndValue(1.0);
        _fade->setDuration(kFlashMs);
        _fade->setEasingCurve(flashCurve());
        // The animation changes no property itself; each step only asks for a repaint, and
        // paintEvent reads the current value.
        connect(_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Takes ownership of `card` and deletes the one before. The glow needs two known prices that
    // differ, so a first card, or one after a missing price, appears without it.
    void setCard(QWidget *card, std::optional<double> price)
    {
        // The layout item does not own its widget, so both are deleted, the widget first while the
        // item can still name it.
        if (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout()->addWidget(card);
        if (_price && price && *_price != *price && !reducedMotion()) {
            const bool rose = *price > *_price;
            _tint = rose ? positiveSurface : negativeSurface;
            // Which way the last glow went, for whoever inspects the wall.
            setProperty("flash", rose ? QStringLiteral("up") : QStringLiteral("down"));
            // Stopped first because start() does nothing on a running animation; a second move
            // within the glow begins it afresh.
            _fade->stop();
            _fade->start();
        }
        // Remembered even when no glow ran, so the next comparison is with the price last shown.
        _price = price;
    }

    bool flashing() const { return _fade->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_tint || !flashing())
            return;
        // The colour is fetched on each paint. Its own alpha is scaled down as the fade goes on:
        // at an eased value of 0.25 three quarters of it are left, at the end nothing. Qt paints
        // children after their parent, so the glow lies behind the card.
        QColor tint = _tint();
        tint.setAlphaF(tint.alphaF() * (1 - _fade->currentValue().toReal()));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    QVariantAnimation *_fade;
    std::optional<double> _price;
    ColorGetter _tint = nullptr;
};

QWidget *cardWidget(const OrvexWallCard &card, const OrvexWallActions &actions)
{
    // Decides what a tap does: a stock symbol wins over a link, and with neither the card gets an
    // empty handler. The returned functions hold copies, since `card` and `actions` are only
    // borrowed for this call while the widget lives on.
    const auto opener = [&]() -> std::function<void()> {
        if (!card.openSymbol.isEmpty())
            return [open = actions.openStock, symbol = card.openSymbol] { open(symbol); };
        if (!card.openUrl.isEmpty())
            return [open = actions.openUrl, url = card.openUrl] { open(url); };
        return {};
    };
    if (const auto *quote = std::get_if<QuoteCardOptions>(&card.options)) {
        // Copied because the plan's card is const and the tap handler has to be added.
        QuoteCardOptions options = *quote;
        options.onTap = opener();
        return new QuoteCard(options);
    }
    if (const auto *news = std::get_if<NewsCardOptions>(&card.options)) {
        NewsCardOptions options = *news;
        options.onTap = opener();
        return new NewsCard(options);
    }
    DateCardOptions options = std::get<DateCardOptions>(card.options);
    options.onTap = opener();
    return new DateCard(options);
}

// The card of one plan entry as the stack holds it: quote tiles inside their glow.
QWidget *stackMember(const OrvexWallCard &card, const OrvexWallActions &actions)
{
    QWidget *made = cardWidget(card, actions);
    if (!std::holds_alternative<QuoteCardOptions>(card.options)) {
        made->setObjectName(card.key);
        return made;
    }
    auto *flash = new PriceFlash;
    flash->setObjectName(card.key);
    // Also records the first price, against which the next one is compared.
    flash->setCard(made, card.flashPrice);
    return flash;
}

// One rotating stack with the day heading and "Show more" footer of its group.
class WallStackView : public QWidget {
public:
    // The day heading and the rotation's label, stagger and frame are set once here; apply()
    // renews the cards and the footer only.
    WallStackView(const OrvexWallStack &stack, Clock &clock, const OrvexWallActions &actions)
        : _actions(actions)
    {
        QVBoxLayout *column = bareColumn(this);
        if (stack.groupLabel) {
            column->addWidget(new StyledText(*stack.groupLabel, kDayLabelStyle, muted));
            column->addSpacing(6);
        }
        _rotating = new RotatingCard(
            {.label = stack.label, .stagger = stack.stagger, .framed = stack.framed}, clock);
        _rotating->setObjectName(stack.key);
        column->addWidget(_rotating);
        _more = new KitButton(KitButton::Kind::text, {});
        _more->setForeground(accent);
        column->addWidget(_more, 0, Qt::AlignLeft);
        // Reads the request at the time of the click, so this one connection serves whatever page
        // apply() offered last.
        connect(_more, &QAbstractButton::clicked, this, [this] {
            if (_moreAsked)
                _actions.showMore(_moreAsked->date, _moreAsked->signature);
        });
        // Comes last because it uses the rotation and the button made above.
        apply(stack);
    }

    void apply(const OrvexWallStack &stack)
    {
        QStringList keys;
        for (const OrvexWallCard &card : stack.cards)
            keys.append(card.key);
        // A card added, removed or moved changes the list of keys, and then the whole set is made
        // anew. With equal keys each position still holds the same card, so single ones can be
        // exchanged in place.
        if (keys != _keys) {
            QList<QWidget *> members;
            for (const OrvexWallCard &card : stack.cards)
                members.append(stackMember(card, _actions));
            _rotating->setCards(members);
        } else {
            for (int i = 0; i < stack.cards.size(); ++i) {
                const OrvexWallCard &card = stack.cards[i];
                if (card.signature == _signatures.value(i))
                    continue;
                // A quote tile keeps its outer widget and changes only what is inside; replacing
                // the whole tile would lose the last price and with it the glow. The class has no
                // Q_OBJECT, so qobject_cast could not be used here.
                if (auto *flash = dynamic_cast<PriceFlash *>(_rotating->card(i)))
                    flash->setCard(cardWidget(card, _actions), card.flashPrice);
                else
                    _rotating->replaceCard(i, stackMember(card, _actions));
            }
        }
        // Stored only after the comparison above, which needs the previous lists.
        _keys = keys;
        _signatures.clear();
        for (const OrvexWallCard &card : stack.cards)
            _signatures.append(card.signature);
        _moreAsked = stack.more;
        _more->setVisible(bool(stack.more));
        if (stack.more) {
            _more->setObjectName(QStringLiteral("more-") + stack.more->date);
            _more->setText(orvexWallShowMoreText(*stack.more));
            // Disabled while its page is loading, so a second click sends no further request.
            _more->setEnabled(!stack.more->loading);
        }
    }

private:
    OrvexWallActions _actions;
    RotatingCard *_rotating;
    KitButton *_more;
    std::optional<OrvexWallShowMore> _moreAsked;
    QStringList _keys;
    QStringList _signatures;
};

} // namespace

// One panel: its heading, its stacks (or the empty or stale text) and its footnote.
class OrvexWallPanelView : public QWidget {
public:
    // The members are initialised in the order they are declared: `_notice` has to come before
    // `_noticeFrame`, which wraps it.
    OrvexWallPanelView(Clock &clock, const OrvexWallActions &actions)
        : _clock(clock),
          _actions(actions),
          _title(new StyledText({}, kPanelTitleStyle, ink)),
          _retrying(new StyledText(QStringLiteral("Retrying"), kRetryingStyle, warningAmber)),
          _body(new QWidget),
          _stacks(new QWidget),
          _notice(new StyledText({}, kPlaceholderStyle, muted)),
          _noticeFrame(new WallCardFrame(_notice)),
          _footnote(new StyledText({}, kFootnoteStyle, muted))
    {
        QVBoxLayout *column = bareColumn(this);
        QHBoxLayout *header = bareRow(new QWidget);
        header->addWidget(_title, 1);
        header->addWidget(_retrying);
        column->addWidget(header->parentWidget());
        column->addSpacing(8);
        QVBoxLayout *body = bareColumn(_body);
        body->addWidget(_stacks);
        body->addWidget(_noticeFrame);
        bareColumn(_stacks)->setSpacing(12);
        column->addWidget(_body);
        column->addSpacing(8);
        column->addWidget(_footnote);
    }

    void apply(const OrvexWallPanel &panel)
    {
        setObjectName(QStringLiteral("orvexwall-col-") + panel.keyWord);
        _title->setText(panel.title);
        // A stale column's placeholder is dimmed; an old row never shows through.
        if (panel.stale != _stale)
            fadeWidget(_body, {.to = panel.stale ? 0.45 : 1.0, .duration = Millis(250)});
        _stale = panel.stale;
        _retrying->setVisible(panel.stale);
        _retrying->setObjectName(QStringLiteral("stale-") + panel.title);
        // Stale wins over empty: such a panel shows a dash and not its empty text, and its
        // footnote is hidden as well.
        const bool showsContent = !panel.stale && !panel.empty;
        _stacks->setVisible(showsContent);
        _noticeFrame->setVisible(!showsContent);
        _notice->setText(panel.stale ? QStringLiteral("\u2014") : panel.emptyText);
        _notice->setObjectName(
            (panel.stale ? QStringLiteral("placeholder-") : QStringLiteral("empty-"))
            + panel.title);
        _footnote->setVisible(panel.footnote && !panel.stale);
        _footnote->setText(panel.footnote.value_or(QString()));
        // Stacks are updated even while hidden, so they are current when the panel shows them
        // again.
        applyStacks(panel.stacks);
    }

private:
    // Matches the new stacks to the views at hand by key. Keys have to be unique within a panel,
    // since the map holds one view for each.
    void applyStacks(const QList<OrvexWallStack> &stacks)
    {
        QHash<QString, WallStackView *> kept;
        // The old views move to `kept`; each one still wanted is taken out again, and what is left
        // at the end belongs to stacks that are gone.
        std::swap(kept, _views);
        auto *layout = static_cast<QVBoxLayout *>(_stacks->layout());
        for (int i = 0; i < stacks.size(); ++i) {
            const OrvexWallStack &stack = stacks[i];
            WallStackView *view = kept.take(stack.key);
            if (view)
                view->apply(stack);
            else
                view = new WallStackView(stack, _clock, _actions);
            _views.insert(stack.key, view);
            // Inserting a view that is already in the layout moves it. Positions before `i` are
            // settled by then, so the order follows `stacks` and leftovers drift to the end.
            layout->insertWidget(i, view);
        }
        qDeleteAll(kept);
    }

    Clock &_clock;
    OrvexWallActions _actions;
    StyledText *_title;
    StyledText *_retrying;
    QWidget *_body;
    QWidget *_stacks;
    StyledText *_notice;
    QWidget *_noticeFrame;
    StyledText *_footnote;
    QHash<QString, WallStackView *> _views;
    bool _stale = false;
};

OrvexWallGrid::OrvexWallGrid(Clock &clock, OrvexWallActions actions, QWidget *parent)
    : QWidget(parent), _clock(clock), _actions(std::move(actions))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
}

// Views are matched to panels by position and made when there are too few.
void OrvexWallGrid::apply(const QList<OrvexWallPanel> &panels)
{
    while (_panels.size() < panels.size())
        _panels.append(new OrvexWallPanelView(_clock, _actions));
    for (int i = 0; i < panels.size(); ++i)
        _panels[i]->apply(panels[i]);
    // Forgetting the count makes distribute() run even at an unchanged width; otherwise it would
    // return early and new views would be in no column.
    _columnCount = 0;
    distribute();
}

void OrvexWallGrid::resizeEvent(QResizeEvent *event)
{
    // Cheap during a drag: nothing moves until the width calls for another number of columns.
    distribute();
    QWidget::resizeEvent(event);
}

void OrvexWallGrid::distribute()
{
    const int count = orvexWallColumnCount(width());
    if (count == _columnCount || _panels.isEmpty())
        return;
    _columnCount = count;
    setObjectName(QStringLiteral("orvexwall-columns-%1").arg(count));
    // Columns are made when first needed and never removed; those beyond the count are hidden and
    // wait for a wider window.
    while (_columns.size() < count) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("orvexwall-grid-col-%1").arg(_columns.size()));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        QVBoxLayout *column = bareColumn(content);
        column->setContentsMargins(8, 12, 8, 24);
        scroll->setWidget(content);
        // Equal columns, whatever their cards would like.
        scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        static_cast<QHBoxLayout *>(layout())->addWidget(scroll, 1);
        _columns.append(scroll);
    }
    // All panels are detached before any column is refilled, so none is still held by its former
    // column.
    for (OrvexWallPanelView *panel : std::as_const(_panels))
        panel->setParent(nullptr);
    for (int c = 0; c < _columns.size(); ++c) {
        QWidget *content = _columns[c]->widget();
        QLayout *column = content->layout();
        // Clears the spacings and the stretch of the last round, which would otherwise pile up.
        // Deleting a layout item leaves its widget alone.
        while (QLayoutItem *item = column->takeAt(0))
            delete item;
        _columns[c]->setVisible(c < count);
        if (c >= count)
            continue;
        // Deals the panels out in turn, so reading across the tops keeps their order: 7 panels in
        // 3 columns give 0, 3, 6, then 1, 4, then 2, 5.
        for (int p = c; p < _panels.size(); p += count) {
            column->addWidget(_panels[p]);
            static_cast<QVBoxLayout *>(column)->addSpacing(24);
            // Changing a widget's parent hides it, so it has to be shown again.
            _panels[p]->setVisible(true);
        }
        // Takes up the spare height, so that short columns stay at the top.
        static_cast<QVBoxLayout *>(column)->addStretch(1);
    }
}

} // namespace orvex

#include "moc_orvex_wall_grid.cpp"
