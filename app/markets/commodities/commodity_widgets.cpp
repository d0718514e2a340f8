/*
 * Draws and lays out the shared pieces of the commodity cards. The range bar maps positions to
 * pixels through trackRect and xAt for painting, tooltips and change detection alike, so the three
 * agree. A card stack turns resizes and layout requests into relayout(), which places the cards
 * through the subclass's arrange() and takes the resulting height as its minimum. A card frame
 * keeps one body for its whole life and swaps the SectionCard around it: a new trailing control or
 * fill mode rebuilds that card, while a subtitle goes to the existing header.
 */
#include "app/markets/commodities/commodity_widgets.h"

#include "app/markets/commodities/commodity_math.h"
#include "app/models/number_format.h"
#include "app/ui/hairline.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

const TextStyle kSegmentStyle {10.5, 600};
const TextStyle kNoteStyle {11, 400, 0, 16.0 / 11};
constexpr qreal kTrackTop = 4;
constexpr qreal kTrackHeight = 3;
constexpr qreal kMarkerRadius = 3.5;

class Segment : public QAbstractButton {
public:
    // The selected state is fixed here and a click does not change it; showing another selection
    // takes a new segment.
    Segment(const QString &label, bool selected) : _selected(selected)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        setFixedHeight(18);
    }

    QSize sizeHint() const override
    {
        // The 12 px are 6 on each side of the text. It measures with the font that paintEvent
        // uses, so the two must stay the same.
        return {QFontMetrics(textFont(kSegmentStyle)).horizontalAdvance(text()) + 12, 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), _selected ? faintTeal() : surface());
        painter.setFont(textFont(kSegmentStyle));
        painter.setPen(_selected ? accent() : muted());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool _selected;
};

// Clamps, so a position outside [0, 1] lands on the nearer end of the track.
qreal xAt(const QRectF &track, double position)
{
    return track.left() + track.width() * std::clamp(position, 0.0, 1.0);
}

// Insets the track by one marker radius at each end to make room for the marker. A 60 px bar has a
// track from 3.5 to 56.5, and position 0.5 falls at 30. A bar narrower than the two insets gets
// width 0, not a negative one.
QRectF trackRect(const QWidget &bar)
{
    return QRectF(
        kMarkerRadius, kTrackTop, std::max(0.0, bar.width() - 2 * kMarkerRadius), kTrackHeight);
}

} // namespace

CommodityRangeBar::CommodityRangeBar(
    std::optional<double> position, QList<Tick> ticks, QWidget *parent)
    : QWidget(parent), _position(position), _ticks(std::move(ticks))
{
    setFixedHeight(11);
    setMinimumWidth(20);
}

// Stores the new values even when it returns false, so a tooltip shows the latest average though
// nothing is repainted. Both lists are taken at the same width, so only the data can make them
// differ.
bool CommodityRangeBar::setRange(std::optional<double> position, QList<Tick> ticks)
{
    const QList<int> drawnBefore = drawnPlaces();
    _position = position;
    _ticks = std::move(ticks);
    // Prices move by fractions of a pixel between polls; what would look the same is not drawn.
    if (drawnPlaces() == drawnBefore)
        return false;
    update();
    return true;
}

// On a 60 px bar 0.5 gives 120 and 0.501 also gives 120, so nothing is redrawn; 0.51 gives 122 and
// is. The track starts at 3.5 px, so no real place can equal the -1 that stands for a missing
// marker.
QList<int> CommodityRangeBar::drawnPlaces() const
{
    const QRectF track = trackRect(*this);
    const auto quarterPixel
        = [&track](double position) { return int(std::lround(xAt(track, position) * 4)); };
    QList<int> places {_position ? quarterPixel(*_position) : -1};
    for (const Tick &tick : _ticks)
        places.append(quarterPixel(tick.position));
    return places;
}

void CommodityRangeBar::setDashWhenMissing(bool dash)
{
    _dashWhenMissing = dash;
    update();
}

QList<CommodityRangeBar::Tick> averageTicks(std::optional<double> average50,
    std::optional<double> average200, std::optional<double> low, std::optional<double> high)
{
    QList<CommodityRangeBar::Tick> ticks;
    // std::pair turns both literals into const char *, which gives the two entries one type
    // although the literals differ in length.
    for (const auto &[average, name] :
        {std::pair {average50, "50-day "}, std::pair {average200, "200-day "}})
        if (usablePrice(average))
            if (const std::optional<double> at = rangePosition(average, low, high))
                ticks.append({*at, QString::fromLatin1(name) + formatCommodityPrice(average)});
    return ticks;
}

bool CommodityRangeBar::event(QEvent *event)
{
    // Answers tooltips itself because the text depends on which tick is under the pointer. A tick
    // is 1 px wide, so up to 4 px either side counts; where two ticks are that close, the first in
    // the list wins.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QRectF track = trackRect(*this);
    for (const Tick &tick : _ticks)
        if (std::abs(xAt(track, tick.position) - help->pos().x()) <= 4) {
            QToolTip::showText(help->globalPos(), tick.tooltip, this);
            return true;
        }
    QToolTip::hideText();
    // Ignoring the event lets Qt offer it to the parent widget, which may have a tooltip of its
    // own.
    event->ignore();
    return true;
}

void CommodityRangeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dash replaces the whole bar, ticks included.
    if (!_position && _dashWhenMissing) {
        painter.setFont(textFont(TextStyle {12}));
        painter.setPen(muted());
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2014"));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect(*this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rangeTrack());
    painter.drawRoundedRect(track, 2, 2);
    if (_position) {
        painter.setBrush(accent());
        QRectF filled = track;
        filled.setRight(xAt(track, *_position));
        painter.drawRoundedRect(filled, 2, 2);
    }
    // Ticks come after the fill so that it does not hide them, and before the marker, which covers
    // any tick beneath it. Running from 1 to 10, they centre on the track's middle at 5.5.
    for (const Tick &tick : _ticks)
        painter.fillRect(QRectF(xAt(track, tick.position) - 0.5, 1, 1, 9), muted());
    if (_position) {
        painter.setBrush(accent());
        painter.setPen(QPen(surface(), 1.5));
        painter.drawEllipse(
            QPointF(xAt(track, *_position), track.center().y()), kMarkerRadius, kMarkerRadius);
    }
}

// The selection is set once, at construction. A click only reports the segment's index, also for
// the one already selected, and the owner decides what follows. onChanged must hold a function,
// since it is called without a check.
CommoditySegmented::CommoditySegmented(const QString &keyPrefix, const QString &semanticLabel,
    const QStringList &labels, int selected, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(semanticLabel);
    setFixedHeight(20);
    auto *row = new QHBoxLayout(this);
    // Leaves 1 px all round for the outline from paintEvent; the 18 px segments fill the rest of
    // the 20 px.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels[i], i == selected);
        segment->setObjectName(keyPrefix + QLatin1Char('-') + labels[i]);
        connect(segment, &QAbstractButton::clicked, this, [onChanged, i] { onChanged(int(i)); });
        row->addWidget(segment);
    }
}

void CommoditySegmented::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(line(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px pen on pixel centres, so the outline stays crisp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

int heightAtWidth(const QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

int placeEqualHeightRow(
    const QList<QWidget *> &children, const QList<int> &widths, QPoint origin, int gap)
{
    // Measures every child before placing one, because each gets the height of the tallest.
    // Without children the result is 0.
    int tallest = 0;
    for (qsizetype i = 0; i < children.size(); ++i)
        tallest = std::max(tallest, heightAtWidth(children[i], widths.value(i)));
    // Widths of 100 and 200 with a gap of 8 from x = 0 put the children at 0 and 108. A child
    // without an entry in widths gets width 0.
    int x = origin.x();
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setGeometry(x, origin.y(), widths.value(i), tallest);
        x += widths.value(i) + gap;
    }
    return tallest;
}

SessionDot::SessionDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(6, 6);
}

void SessionDot::setLive(bool live)
{
    _live = live;
    update();
}

void SessionDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_live ? positive() : muted());
    painter.drawEllipse(rect());
}

CommodityCardStack::CommodityCardStack(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth(), which runs arrange() without moving the cards.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A larger minimum can resize the stack and lead back here. That settles as long as the height
// arrange() returns depends on the width and not on the stack's current height.
void CommodityCardStack::relayout()
{
    // A scroll area sizes its page by the minimum: the cards' height at this width.
    setMinimumHeight(arrange(width(), true));
}

bool CommodityCardStack::event(QEvent *event)
{
    // A card's content changed its size (rows shown, a note wrapped): place them again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void CommodityCardStack::resizeEvent(QResizeEvent *)
{
    relayout();
}

CommodityCardFrame::CommodityCardFrame(const QString &key, const QString &title, QWidget *parent)
    : QWidget(parent),
      _title(title),
      _body(new QWidget),
      _contentBox(new QVBoxLayout),
      _noteBox(new QWidget),
      _note(new StyledText({}, kNoteStyle, muted))
{
    setObjectName(key);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(_contentBox);
    // Takes up the spare height, which keeps the note at the bottom of a filled card.
    column->addStretch(1);
    column->addWidget(_noteBox);
    auto *note = new QVBoxLayout(_noteBox);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(0);
    note->addWidget(new Hairline);
    auto *text = new QVBoxLayout;
    text->setContentsMargins(10, 10, 10, 10);
    _note->setMaxLines(6);
    _note->setObjectName(key + QStringLiteral("-note"));
    text->addWidget(_note);
    note->addLayout(text);
    _noteBox->hide();
    // Must exist before rebuild(), which adds the card through layout().
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Adds below what is already there and does not replace it; the padding applies to the box as a
// whole, so the last call sets it for all its content.
void CommodityCardFrame::setContent(QWidget *content, int padding)
{
    _contentBox->setContentsMargins(padding, padding, padding, padding);
    _contentBox->addWidget(content);
}

// The presence of a note shows the divider and its margins, so an empty string still takes up
// room; pass nullopt to hide them.
void CommodityCardFrame::setNote(const std::optional<QString> &note)
{
    _note->setText(note.value_or(QString()));
    _noteBox->setVisible(note.has_value());
}

void CommodityCardFrame::setSubtitle(const QString &subtitle)
{
    if (subtitle == _subtitle)
        return;
    // Kept as well as shown, because the next rebuild() creates a new header from it.
    _subtitle = subtitle;
    // Polls change counts in the subtitle: the card around the body stays.
    _card->header()->setSubtitle(subtitle);
}

void CommodityCardFrame::setTrailing(QWidget *trailing)
{
    // Null removes the control. rebuild() detaches only the new one, so a previous control still
    // inside the old card is deleted with it; callers must not use it afterwards.
    _trailing = trailing;
    rebuild();
}

void CommodityCardFrame::setFill(bool fill)
{
    if (fill == _fill)
        return;
    _fill = fill;
    rebuild();
}

// Deleting a QWidget deletes its children, so the body and the trailing control are taken out
// first. On the first call there is no card yet, and deleting null does nothing.
void CommodityCardFrame::rebuild()
{
    // The body and the trailing control outlive the frame around them.
    _body->setParent(nullptr);
    if (_trailing)
        _trailing->setParent(nullptr);
    delete _card;
    _card = new SectionCard(_title, _body,
        {.subtitle = _subtitle, .trailing = _trailing, .padding = {}, .expand = _fill});
    layout()->addWidget(_card);
    // setParent() hides a widget, so both need showing again once they are in the new card.
    _body->show();
    if (_trailing)
        _trailing->show();
}

// Returned without a parent: the caller puts it in a layout or owns it.
QWidget *commodityDash()
{
    auto *dash = new StyledText(QStringLiteral("\u2014"), TextStyle {12}, muted);
    dash->setAlignment(Qt::AlignCenter);
    return dash;
}

} // namespace orvex

#include "moc_commodity_widgets.cpp"
