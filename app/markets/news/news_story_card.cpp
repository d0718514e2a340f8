/*
 * Lays out, paints and handles input for one story card as a single widget, with no child widgets
 * for its texts or ticker chips. partsAt() computes the box of each part for a width and caches
 * the last result; painting, hit testing, tooltips and the height all read those boxes, so they
 * agree with each other. As the chips are not widgets, the card keeps the focused, pressed and
 * held chip itself and imitates a row of buttons for mouse, keyboard and screen reader. The
 * picture is requested on first show, and new quotes discard the cached layout.
 */
#include "app/markets/news/news_story_card.h"

#include "app/core/cached_network_image.h"
#include "app/markets/news/news_story_card_accessible.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/material_icons.h"
#include "app/ui/network_image.h"
#include "app/ui/palette.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>

#include <cmath>

namespace orvex {

namespace {

constexpr int kPadding = 16;
constexpr int kWideThumbnailWidth = 148;
constexpr int kWideThumbnailHeight = 100;
constexpr int kNarrowThumbnailHeight = 130;
constexpr int kThumbnailGap = 16;
constexpr int kNarrowThumbnailGap = 12;
constexpr char32_t kPlaceholderGlyph = 0xF0639;
constexpr TextStyle kTagStyle {10.5, 600};

const QString &lawFirmLabel()
{
    static const QString label = QStringLiteral("Law firm");
    return label;
}

// Worked out on first use and then kept, because font metrics need a running application and the
// label does not change. The extra 12 leaves 6 pixels on either side of the text.
QSize lawFirmTagSize()
{
    static const QSize size = [] {
        const QFontMetrics metrics(textFont(kTagStyle));
        return QSize(metrics.horizontalAdvance(lawFirmLabel()) + 12, metrics.height() + 2);
    }();
    return size;
}

// A symbol missing from the map gives nullopt, which setQuotes() passes on to the chip like any
// other value.
std::optional<NewsQuote> quoteFor(const NewsQuotes &quotes, const QString &symbol)
{
    const auto found = quotes.constFind(symbol);
    return found == quotes.cend() ? std::nullopt : std::optional<NewsQuote>(found.value());
}

// A one-line text's box: its own width, or less down to `least` when the row is short of room.
int squeezed(int natural, int least, int room)
{
    // With natural 120 and least 40, a room of 80 gives 80 and a room of 10 gives 40. A text only
    // 25 wide stays at 25: taking the smaller of least and natural keeps the lower bound from
    // exceeding the upper one, which std::clamp requires.
    return std::clamp(room, std::min(least, natural), natural);
}

} // namespace

// The texts are built from _story and not from the parameter, which has been moved from by then.
// The age is worked out once from `now`, so it does not advance while the card lives.
NewsStoryCard::NewsStoryCard(NewsArticle story, const NewsQuotes &quotes, const QDateTime &now,
    NewsStoryCardOptions options, QWidget *parent)
    : QWidget(parent),
      _story(std::move(story)),
      _options(std::move(options)),
      _source(_story.source(), {12, 600}),
      _title(_story.title(), {14, 700, 0, 1.3}, 2)
{
    // Before anything tells a screen reader about the card, which makes its interface.
    installNewsStoryCardAccessible();
    if (_options.open)
        setCursor(Qt::PointingHandCursor);
    const QString age = relativeNewsTime(_story.publishedAt(), now);
    // The separator is part of the age text, so the two are measured and cut together, and a story
    // without an age shows no stray dot.
    if (!age.isEmpty())
        _age.emplace(QStringLiteral(" · ") + age, TextStyle {12});
    const QString summary = _story.summary();
    if (!summary.isEmpty())
        _summary.emplace(summary, TextStyle {13, 400, 0, 1.45}, 3);
    // The card paints its texts, so a screen reader reads them from the card itself.
    setAccessibleName(_story.title());
    // Reads as "source, age. summary"; a missing age or summary takes its punctuation with it.
    setAccessibleDescription(_story.source()
        + (age.isEmpty() ? QString() : QStringLiteral(", ") + age)
        + (summary.isEmpty() ? QString() : QStringLiteral(". ") + summary));
    _chips.reserve(_story.tickers().size());
    for (const QString &symbol : _story.tickers())
        _chips.append(NewsTickerChip(symbol, quoteFor(quotes, symbol)));
    if (!_chips.isEmpty()) {
        // The card is the tab stop on behalf of its chips, so a card without chips is left out of
        // the tab order.
        setFocusPolicy(Qt::TabFocus);
        // Chips point wherever the card does not.
        setMouseTracking(!_options.open);
    }
    if (_story.imageUri()) {
        _watch = new NetworkImageWatch(this);
        connect(_watch, &NetworkImageWatch::changed, this, [this] {
            // A stage other than loaded clears the picture, which brings the placeholder back.
            _picture = _watch->stage() == NetworkImageWatch::Stage::loaded ? _watch->picture()
                                                                           : QImage();
            update();
        });
    }
    // Called last, when the card is complete. The destructor reports the same story through
    // `gone`, so a listener can pair the two.
    if (_options.built)
        _options.built(_story);
}

NewsStoryCard::~NewsStoryCard()
{
    if (_options.gone)
        _options.gone(_story);
}

void NewsStoryCard::setQuotes(const NewsQuotes &quotes)
{
    bool changed = false;
    // The |= does not short-circuit, so the chips after the first changed one get their quotes as
    // well.
    for (NewsTickerChip &chip : _chips)
        changed |= chip.setQuote(quoteFor(quotes, chip.symbol()));
    if (!changed)
        return;
    // Chips change width with their quotes: they flow again in the room they had.
    _parts.width = -1;
    update();
}

// The result refers to the one cached layout, so it holds only until a call with another width or
// the next setQuotes(). Don't keep it across either.
const NewsStoryCard::Parts &NewsStoryCard::partsAt(int width) const
{
    if (_parts.width == width)
        return _parts;
    Parts parts;
    parts.width = width;
    // A card narrower than its padding gets an inner width of 0 and not a negative one.
    const int inner = std::max(0, width - 2 * kPadding);
    const bool wide = inner >= kWideLayoutWidth;
    QRect details;
    // At a card width of 632 the inner width is 600. If that counts as wide, the details start at
    // x 16 + 148 + 16 = 180 and are 600 - 148 - 16 = 436 wide. In the narrow form they take the
    // full inner width below the picture, from y 16 + 130 + 12 = 158. Their height of 0 is a
    // placeholder; the running y measures it.
    if (wide) {
        parts.thumbnail = QRect(kPadding, kPadding, kWideThumbnailWidth, kWideThumbnailHeight);
        details = QRect(kPadding + kWideThumbnailWidth + kThumbnailGap, kPadding,
            inner - kWideThumbnailWidth - kThumbnailGap, 0);
    } else {
        parts.thumbnail = QRect(kPadding, kPadding, inner, kNarrowThumbnailHeight);
        details
            = QRect(kPadding, kPadding + kNarrowThumbnailHeight + kNarrowThumbnailGap, inner, 0);
    }
    const int room = details.width();

    // Source, age and tag on one line, each centred in its height; the source gives way first.
    const int lineHeight = int(std::ceil(_source.lineAdvance()));
    const QSize tag = _story.isLawFirmNews() ? lawFirmTagSize() : QSize();
    const int tagRoom = _story.isLawFirmNews() ? 8 + tag.width() : 0;
    const int ageNatural = _age ? _age->naturalWidth() : 0;
    const int metaHeight = std::max(lineHeight, tag.height());
    // Take a source of 180, an age of 60 and a tag room of 70. With room 200 the source shrinks to
    // 70 and the age keeps its 60. With room 140 the source stops at its least width of 40 and the
    // age is cut to the remaining 30.
    const int sourceWidth = squeezed(_source.naturalWidth(), 40, room - ageNatural - tagRoom);
    const int ageWidth = std::clamp(room - sourceWidth - tagRoom, 0, ageNatural);
    const int lineTop = details.top() + (metaHeight - lineHeight) / 2;
    parts.source = QRect(details.left(), lineTop, sourceWidth, lineHeight);
    // QRect::right() is the last column inside the box, so one more is where the next box starts.
    if (_age)
        parts.age = QRect(parts.source.right() + 1, lineTop, ageWidth, lineHeight);
    if (_story.isLawFirmNews())
        parts.tag = QRect(QPoint(details.left() + sourceWidth + ageWidth + 8,
                              details.top() + (metaHeight - tag.height()) / 2),
            tag);
    int y = details.top() + metaHeight + 6;
    parts.title = QRect(details.left(), y, room, _title.heightForWidth(room));
    y += parts.title.height();
    if (_summary) {
        y += 6;
        parts.summary = QRect(details.left(), y, room, _summary->heightForWidth(room));
        y += parts.summary.height();
    }
    if (!_chips.isEmpty()) {
        y += 10;
        QList<QSize> sizes;
        sizes.reserve(_chips.size());
        for (const NewsTickerChip &chip : _chips)
            sizes.append(chip.size());
        FlowPlacement placement = placeInFlow(sizes, QRect(details.left(), y, room, 0), 8, 6);
        parts.chips = std::move(placement.boxes);
        // Chips may be placed wider than the room; this area is what chipBox() and paintEvent()
        // cut them to.
        parts.chipArea = QRect(details.left(), y, room, placement.height);
        y += placement.height;
    }
    const int detailsHeight = y - details.top();
    // A wide card is as high as the taller of picture and details: details of 70 give 32 + 100 =
    // 132, details of 140 give 172. In a narrow card they are stacked, so details of 90 starting
    // at 158 give 158 + 90 + 16 = 264.
    parts.height = wide ? 2 * kPadding + std::max(kWideThumbnailHeight, detailsHeight)
                        : details.top() + detailsHeight + kPadding;
    _parts = std::move(parts);
    return _parts;
}

int NewsStoryCard::heightForWidth(int width) const
{
    return partsAt(width).height;
}

QSize NewsStoryCard::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QRect NewsStoryCard::chipBox(qsizetype index) const
{
    // A chip wider than the room is cut at its edge, neither shown nor pressed beyond it.
    const Parts &parts = partsAt(width());
    return parts.chips.at(index) & parts.chipArea;
}

// Gives -1 where no chip is hit, which callers test for before they use the index.
qsizetype NewsStoryCard::chipAt(const QPoint &point) const
{
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        if (chipBox(i).contains(point))
            return i;
    }
    return -1;
}

void NewsStoryCard::openChip(qsizetype index) const
{
    if (_options.openStock)
        _options.openStock(_chips.at(index).symbol());
}

void NewsStoryCard::showEvent(QShowEvent *event)
{
    // The picture is requested when the card is first shown, so a card that stays hidden loads
    // nothing. _watch exists only for a story with an image link, so imageUri() has a value here.
    if (_watch && !_watch->watched())
        _watch->watch(CachedNetworkImage(_story.imageUri()->toString()));
    QWidget::showEvent(event);
}

// A chip comes first, then the tag, then the texts. A text gives a tooltip only when it is elided
// in its box, as otherwise the card already shows all of it.
QString NewsStoryCard::toolTipAt(const QPoint &point) const
{
    if (const qsizetype chip = chipAt(point); chip >= 0)
        return QStringLiteral("Open ") + _chips.at(chip).symbol();
    const Parts &parts = partsAt(width());
    if (parts.tag.contains(point))
        return QStringLiteral("Law-firm investor solicitation");
    const std::pair<const StyledLines *, QRect> texts[]
        = {{&_source, parts.source}, {_age ? &*_age : nullptr, parts.age}, {&_title, parts.title},
            {_summary ? &*_summary : nullptr, parts.summary}};
    for (const auto &[text, box] : texts) {
        if (text && box.contains(point))
            return text->elidedAt(box.width()) ? text->text() : QString();
    }
    return {};
}

bool NewsStoryCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void NewsStoryCard::paintThumbnail(QPainter &painter, const QRect &box) const
{
    // The story's picture covering its box, or the placeholder glyph when it has none or it fails.
    painter.save();
    painter.translate(box.topLeft());
    const QRect area(QPoint(), box.size());
    painter.setClipRect(area);
    // The half pixel keeps the one-pixel outline, drawn last along the same path, on pixel
    // centres.
    const QRectF frame = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 3, 3);
    painter.fillPath(clip, faintTeal());
    if (!_picture.isNull()) {
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Finds the largest part of the picture with the box's proportions and takes it from the
        // middle. For a 148 by 100 box and a 1200 by 600 picture the scale is the smaller of 8.1
        // and 6, so an 888 by 600 part is drawn, starting at x (1200 - 888) / 2 = 156.
        const QSizeF source = QSizeF(area.size()).scaled(_picture.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(area), _picture,
            QRectF(QPointF((_picture.width() - source.width()) / 2,
                       (_picture.height() - source.height()) / 2),
                source));
        painter.restore();
    } else {
        painter.setFont(materialIconFont(28));
        painter.setPen(accent());
        painter.drawText(area, Qt::AlignCenter, materialGlyph(kPlaceholderGlyph));
    }
    painter.setPen(QPen(line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(clip);
    painter.restore();
}

void NewsStoryCard::paintEvent(QPaintEvent *)
{
    const Parts &parts = partsAt(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintThumbnail(painter, parts.thumbnail);
    // The tag's box stays empty unless the story is law firm news.
    if (!parts.tag.isEmpty()) {
        painter.save();
        painter.translate(parts.tag.topLeft());
        const QRect tag(QPoint(), parts.tag.size());
        paintBox(painter, QRectF(tag), warningSurface(), warningBorder(), 4);
        painter.setFont(textFont(kTagStyle));
        painter.setPen(warningAmber());
        painter.drawText(tag, Qt::AlignCenter, lawFirmLabel());
        painter.restore();
    }
    // Texts as styled texts in their boxes draw them: plain hints, cut at their edges.
    painter.setRenderHints(QPainter::TextAntialiasing);
    const std::tuple<const StyledLines *, QRect, QColor> texts[] = {
        {&_source, parts.source, accent()}, {_age ? &*_age : nullptr, parts.age, muted()},
        {&_title, parts.title, ink()}, {_summary ? &*_summary : nullptr, parts.summary, muted()}};
    for (const auto &[text, box, color] : texts) {
        // The pointer is null for a missing age or summary, and a box is empty when the row left
        // no room for it.
        if (!text || box.isEmpty())
            continue;
        painter.setClipRect(box);
        painter.setPen(color);
        text->paint(painter, box, Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        const QRect &box = parts.chips[i];
        painter.save();
        // setClipRect() replaces the clip left by the last text, which would otherwise hide the
        // chips.
        painter.setClipRect(box & parts.chipArea);
        painter.translate(box.topLeft());
        _chips[i].paint(painter, box.width(), box.height());
        painter.restore();
    }
}

void NewsStoryCard::mousePressEvent(QMouseEvent *event)
{
    // Other buttons count as a press beside the chips and go to the base class.
    const qsizetype chip = event->button() == Qt::LeftButton ? chipAt(event->pos()) : -1;
    if (chip < 0)
        return QWidget::mousePressEvent(event);
    // A pressed chip takes the keyboard, as a button does when clicked.
    _pressedChip = chip;
    // The chip is chosen before the card takes focus, because focusInEvent() announces the
    // remembered chip for a mouse focus. If the card has focus already, focusChip() announces the
    // change itself.
    focusChip(chip);
    setFocus(Qt::MouseFocusReason);
}

void NewsStoryCard::mouseMoveEvent(QMouseEvent *event)
{
    // A card that opens its story has the hand cursor all over, set in the constructor, so only
    // other cards switch it here.
    if (!_options.open) {
        if (chipAt(event->pos()) >= 0)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void NewsStoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _pressedChip >= 0) {
        // A press that began on a chip opens its stock or nothing, never the story.
        const qsizetype pressed = std::exchange(_pressedChip, -1);
        if (chipAt(event->pos()) == pressed)
            openChip(pressed);
        return;
    }
    // Releasing outside the card cancels the click.
    if (event->button() == Qt::LeftButton && _options.open && rect().contains(event->pos()))
        _options.open();
    QWidget::mouseReleaseEvent(event);
}

void NewsStoryCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        // The key only arms the chip; keyReleaseEvent() opens it, as with a push button. Repeats
        // from a held key are swallowed.
        if (!event->isAutoRepeat())
            _chipDown = true;
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // Arrows step between the chips and on to the next stops, as between buttons.
        const bool back = event->key() == Qt::Key_Up || event->key() == Qt::Key_Left
            || (event->key() == Qt::Key_Right && layoutDirection() == Qt::RightToLeft);
        focusNextPrevChild(!back);
        return;
    }
    default:
        // Cancel disarms a held chip and is used up by that. With no chip held it is ignored like
        // other keys, so a parent can act on it.
        if (event->matches(QKeySequence::Cancel) && _chipDown)
            _chipDown = false;
        else
            event->ignore();
    }
}

void NewsStoryCard::keyReleaseEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (!press || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    // Opens only if the press is still armed: Cancel, a move to another chip or a loss of focus in
    // between clears the flag.
    if (std::exchange(_chipDown, false))
        openChip(_focusedChip);
}

// Tab enters at the first chip and Shift+Tab at the last, as if the chips were separate widgets.
// Other reasons, such as the window becoming active again, return to the chip last used.
void NewsStoryCard::focusInEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::TabFocusReason)
        focusChip(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        focusChip(_chips.size() - 1);
    else
        focusChip(_focusedChip);
    QWidget::focusInEvent(event);
}

void NewsStoryCard::focusOutEvent(QFocusEvent *event)
{
    // The key's release will go to another widget, so the chip must not stay armed.
    _chipDown = false;
    QWidget::focusOutEvent(event);
}

// Steps inside the card while a neighbouring chip exists and leaves the card at either end. With
// three chips, next from index 2 gives 3, which is out of range, so the base class moves on to the
// next widget.
bool NewsStoryCard::focusNextPrevChild(bool next)
{
    const qsizetype target = _focusedChip + (next ? 1 : -1);
    if (!hasFocus() || target < 0 || target >= _chips.size())
        return QWidget::focusNextPrevChild(next);
    focusChip(target);
    // The list scrolls to the chip as it would to a button of its own.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            // Qt asks inputMethodQuery() for the box to show, so the new chip has to be set before
            // this call.
            scroll->ensureWidgetVisible(this);
            break;
        }
    }
    return true;
}

QVariant NewsStoryCard::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Where the keyboard is: the list scrolls to show this box, not the whole card.
    if (query == Qt::ImCursorRectangle && !_chips.isEmpty())
        return chipBox(std::clamp<qsizetype>(_focusedChip, 0, _chips.size() - 1));
    return QWidget::inputMethodQuery(query);
}

void NewsStoryCard::focusChip(qsizetype index)
{
    if (_chips.isEmpty())
        return;
    // Moving to another chip drops a held key, or its release would open a chip that was not the
    // one pressed.
    _chipDown = false;
    _focusedChip = std::clamp<qsizetype>(index, 0, _chips.size() - 1);
    // Without focus the chip is only remembered; focusInEvent() comes back here and announces it
    // once the card has the keyboard.
    if (hasFocus())
        announceFocusedChip(this, _focusedChip);
}

} // namespace orvex

#include "moc_news_story_card.cpp"
