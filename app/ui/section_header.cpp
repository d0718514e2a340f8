/*
 * Draws a section card's header by placing child widgets by hand instead of through a layout. The
 * slots are measured in relayout(), their rectangles come from layoutHeaderSlots, and
 * layoutTitleSlot then divides the title's slot between title and subtitle. Every change of
 * content or size ends in relayout(), so the geometry has a single source. The badge and the
 * trailing widget are held by guarded pointers, as they can be destroyed or moved elsewhere by
 * others.
 */
#include "app/ui/section_header.h"

#include "app/ui/box_painting.h"
#include "app/ui/section_header_layout.h"
#include "app/ui/styled_text.h"

#include <QPainter>

namespace orvex {

namespace {

constexpr int kHeaderHeight = 28;
constexpr int kHeaderPadding = 10;
const TextStyle kSubtitleStyle {10.5, 400};

// The 20 by 20 tile holding the icon at 13 in the accent colour.
class IconTile : public QWidget {
public:
    IconTile(char32_t codePoint, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(20, 20);
        auto *glyph = new IconGlyph(codePoint, 13, &accent, this);
        glyph->move((20 - glyph->width()) / 2, (20 - glyph->height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), faintTeal(), Qt::transparent, 3);
    }
};

QSizeF hintOf(const QWidget *widget)
{
    return QSizeF(widget->sizeHint());
}

} // namespace

SectionHeader::SectionHeader(
    const QString &title, const SectionHeaderOptions &options, QWidget *parent)
    : QWidget(parent),
      _title(new StyledText(title.toUpper(), {11, 700, 0.6}, &ink, this)),
      _badge(options.badge)
{
    setFixedHeight(kHeaderHeight);
    // The upper case is only for the eye; assistive tools get the title as it was written.
    _title->setAccessibleName(title);
    if (options.icon)
        _icon = new IconTile(options.icon, this);
    if (!options.subtitle.isEmpty())
        _subtitle = new StyledText(options.subtitle, kSubtitleStyle, &muted, this);
    if (_badge)
        _badge->setParent(this);
    // This also runs for a null widget, because it ends with the first relayout().
    setTrailing(options.trailing);
}

void SectionHeader::setTrailing(QWidget *trailing)
{
    // A former trailing widget that has moved elsewhere (a card's own widget, now in its
    // action row) belongs to its new parent.
    if (_trailing != trailing && _trailing && _trailing->parentWidget() == this)
        delete _trailing;
    _trailing = trailing;
    if (_trailing) {
        // Changing a widget's parent hides it, so it has to be shown again.
        _trailing->setParent(this);
        _trailing->show();
    }
    relayout();
}

void SectionHeader::setSubtitle(const QString &subtitle)
{
    if (subtitle.isEmpty()) {
        delete _subtitle;
        _subtitle = nullptr;
    } else if (_subtitle) {
        _subtitle->setText(subtitle);
    } else {
        _subtitle = new StyledText(subtitle, kSubtitleStyle, &muted, this);
        // A child created after its parent became visible stays hidden until it is shown.
        // relayout() then hides it again if it has no room.
        _subtitle->show();
    }
    relayout();
}

// The subtitle is left out, so it never makes the header ask for more width and only gets what is
// spare. An icon and a title 100 wide ask for 20 + 100 + 26 = 146.
QSize SectionHeader::sizeHint() const
{
    int width = 2 * kHeaderPadding + _title->naturalWidth();
    if (_icon)
        width += 20 + int(kHeaderGap);
    for (const QWidget *slot : {_badge.data(), _trailing.data()}) {
        if (slot)
            width += slot->sizeHint().width() + int(kHeaderGap);
    }
    return {width, kHeaderHeight};
}

void SectionHeader::resizeEvent(QResizeEvent *)
{
    relayout();
}

void SectionHeader::relayout()
{
    // The slots are laid out in a box without the side padding, so their rectangles start at 0 and
    // need the origin added before use.
    const QSizeF box(qMax(0, width() - 2 * kHeaderPadding), kHeaderHeight);
    const qreal titleWidth = _title->naturalWidth();
    const qreal lineHeight = _title->sizeHint().height();

    // The title slot's natural size includes the subtitle only when it would be shown beside
    // the title at full width.
    HeaderSlotSizes sizes;
    if (_icon)
        sizes.icon = QSizeF(20 + kHeaderGap, 20);
    if (_badge)
        sizes.badge = hintOf(_badge);
    if (_trailing)
        sizes.trailing = hintOf(_trailing);
    const std::optional<qreal> subtitleWidth
        = _subtitle ? std::optional<qreal>(_subtitle->naturalWidth()) : std::nullopt;
    // A title of 100 with a subtitle of 50 asks for 156. If the slot gets only 130,
    // layoutTitleSlot leaves the subtitle 130 - 100 - 6 = 24.
    sizes.title
        = QSizeF(titleWidth + (subtitleWidth ? kHeaderGap + *subtitleWidth : 0), lineHeight);

    // The title's own width is passed separately, so that a long subtitle can't reduce the
    // trailing widget's share.
    const HeaderSlotRects rects = layoutHeaderSlots(sizes, titleWidth, box);
    const QPointF origin(kHeaderPadding, 0);
    if (_icon)
        _icon->move((rects.icon.topLeft() + origin).toPoint());
    const TitleSlotLayout title = layoutTitleSlot(rects.title.width(), titleWidth, subtitleWidth);
    const QRectF titleRect(rects.title.topLeft() + origin, QSizeF(title.titleWidth, lineHeight));
    // toAlignedRect() rounds outwards, so a fractional width doesn't cut the text's last pixel.
    _title->setGeometry(titleRect.toAlignedRect());
    if (_subtitle) {
        _subtitle->setVisible(title.subtitleShown);
        // Both texts are centred on the same line, so their baselines sit close together.
        const qreal subtitleHeight = _subtitle->sizeHint().height();
        _subtitle->setGeometry(QRectF(titleRect.right() + kHeaderGap,
            (kHeaderHeight - subtitleHeight) / 2 + 0.5, title.subtitleWidth, subtitleHeight)
                                   .toAlignedRect());
    }
    if (_badge)
        _badge->setGeometry(rects.badge.translated(origin).toAlignedRect());
    if (_trailing)
        _trailing->setGeometry((rects.trailing.translated(origin)).toAlignedRect());
}

} // namespace orvex

#include "moc_section_header.cpp"
