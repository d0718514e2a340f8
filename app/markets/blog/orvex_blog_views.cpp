/*
 * Builds the visual pieces of the blog: article cards, the newsletter banner, ticker chips, a
 * picture that covers its box and a row that folds into a column. The free functions build a
 * widget tree from the values given and report clicks through callbacks, which they copy because
 * the arguments are references. They keep no state, so a changed value needs a new widget. The two
 * classes react by themselves, one to the image watch and the other to its width.
 */
#include "app/markets/blog/orvex_blog_views.h"

#include "app/core/cached_network_image.h"
#include "app/markets/blog/orvex_blog_glyphs.h"
#include "app/shared/card_tone.h"
#include "app/shared/tap_box.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/network_image.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

using namespace blog_glyphs;

namespace {

} // namespace

BlogPicture::BlogPicture(const std::optional<QString> &address, bool standIn, QWidget *parent)
    : QWidget(parent), _watch(new NetworkImageWatch(this)), _standIn(standIn)
{
    connect(_watch, &NetworkImageWatch::changed, this, qOverload<>(&QWidget::update));
    if (address)
        _watch->watch(CachedNetworkImage(*address));
}

void BlogPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Painted before the picture, so it also shows through the transparent parts of a loaded one.
    if (_standIn)
        paintBox(painter, QRectF(rect()), faintTeal(), line(), 3);
    const QImage &picture = _watch->picture();
    if (_watch->stage() == NetworkImageWatch::Stage::loaded && !picture.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(box, 3, 3);
        painter.setClipPath(clip);
        // Scales by the larger of the two ratios, so the box is filled and the overflow is cut by
        // the clip. A picture of 400 by 200 in a box of 170 by 105 becomes 210 by 105 and is drawn
        // from x = -20, losing 20 pixels on both sides.
        const QSizeF covered
            = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2),
                covered),
            picture);
        return;
    }
    if (!_standIn)
        return;
    QColor glyph = accent();
    glyph.setAlphaF(0.8f);
    painter.setPen(glyph);
    painter.setFont(materialIconFont(28));
    // Glyph, gap and name take 32 + 4 + 16 = 52 pixels, so starting 26 above the middle centres
    // them. At a height of 105 the glyph begins at 26.5 and the name at 62.5.
    const QRectF top(0, height() / 2.0 - 26, width(), 32);
    painter.drawText(top, Qt::AlignCenter, materialGlyph(kStandInGlyph));
    painter.setPen(ink());
    painter.setFont(textFont({11, 700}));
    painter.drawText(
        QRectF(0, top.bottom() + 4, width(), 16), Qt::AlignCenter, QStringLiteral("OrvexBlog"));
}

BreakingRow::BreakingRow(int breakpoint, int rowSpacing, int columnSpacing, QWidget *parent)
    : QWidget(parent),
      _breakpoint(breakpoint),
      _rowSpacing(rowSpacing),
      _columnSpacing(columnSpacing)
{
    new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void BreakingRow::add(QWidget *part, bool stretches)
{
    _parts.append({part, stretches});
    // Forgets the current arrangement, because arrange returns early when the direction is
    // unchanged and the new part would then not enter the layout.
    _wide.reset();
    arrange(width() >= _breakpoint);
}

void BreakingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width() >= _breakpoint);
}

// Lays the parts out again for the given direction. The order of the add calls is kept, from left
// to right or from top to bottom.
void BreakingRow::arrange(bool wide)
{
    // An empty value equals neither true nor false, so the first call gets through. Later resizes
    // do work only when they cross the breakpoint.
    if (_wide == wide)
        return;
    _wide = wide;
    auto *box = static_cast<QBoxLayout *>(layout());
    // Deletes the layout items, not the widgets, which remain children of this row and are added
    // again below.
    while (QLayoutItem *item = box->takeAt(0))
        delete item;
    box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    box->setSpacing(wide ? _rowSpacing : _columnSpacing);
    // In a column the stretch and alignment are dropped, so the parts fill the width and keep
    // their natural heights.
    for (const auto &[part, stretches] : std::as_const(_parts))
        box->addWidget(part, wide && stretches ? 1 : 0, wide ? Qt::AlignVCenter : Qt::Alignment());
}

QWidget *blogHeroCard(const BlogCard &card, const std::optional<QString> &image,
    const std::function<void(const QString &slug)> &open)
{
    auto *frame
        = new TapBox({.padding = {12, 12, 12, 12}}, [open, slug = card.slug()] { open(slug); });
    frame->setObjectName(QStringLiteral("blog-card-") + card.slug());
    auto *row = new BreakingRow(620, 12, 14);
    auto *picture = new BlogPicture(image, true);
    picture->setObjectName(QStringLiteral("blog-card-picture-") + card.slug());
    picture->setMinimumSize(170, 105);
    picture->setMaximumHeight(120);
    // Lets the picture widen with the card in a column while its height stays put. In a row the
    // details alone have a stretch factor and take the free width.
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->add(picture);

    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(10);
    if (const QString published = card.publishedDisplay().value_or(QString()); !published.isEmpty())
        meta->addWidget(new StyledText(published, {12, 500}, &muted));
    auto *chip = new ToneBox({.fill = &paper, .padding = {7, 2, 7, 2}});
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(4);
    chipRow->addWidget(new IconGlyph(card.hasAudio() ? kListenGlyph : kReadGlyph, 13, &muted));
    chipRow->addWidget(new StyledText(card.readingTimeDisplay(), {11, 600}, &muted));
    chip->column()->addLayout(chipRow);
    meta->addWidget(chip);
    meta->addStretch(1);
    column->addLayout(meta);
    column->addSpacing(8);
    column->addWidget(wrappedText(card.title(), {14, 700, -0.3, 1.25}, &ink, 3));
    // A missing and an empty text are treated alike, so neither leaves a blank label or its gap.
    if (const QString dek = card.dek().value_or(QString()); !dek.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(wrappedText(dek, {13, 400, 0, 1.45}, &muted, 2));
    }
    column->addSpacing(10);
    auto *read = new QHBoxLayout;
    read->setSpacing(4);
    read->addWidget(new StyledText(QStringLiteral("Read article"), {12, 600}, &accent));
    read->addWidget(new IconGlyph(kReadArrowGlyph, 13, &accent));
    read->addStretch(1);
    column->addLayout(read);
    row->add(details, true);
    frame->column()->addWidget(row);
    return frame;
}

QWidget *blogSubscriptionBanner(
    bool subscribed, bool busy, const std::function<void(bool subscribe)> &change)
{
    auto *banner
        = new ToneBox({.fill = subscribed ? &faintTeal : &paper, .padding = {12, 12, 12, 12}});
    banner->setObjectName(QStringLiteral("blog-subscription-banner"));
    auto *texts = new QWidget;
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        new IconGlyph(subscribed ? kBannerSubscribedGlyph : kBannerSubscribeGlyph, 16, &accent));
    title->addWidget(new StyledText(subscribed ? QStringLiteral("OrvexBlog Newsletter Active")
                                               : QStringLiteral("Get OrvexBlog in your inbox"),
                         {14, 700}, &ink),
        1);
    column->addLayout(title);
    column->addWidget(wrappedText(subscribed
            ? QStringLiteral("You receive daily market catalyst breakdowns and guru movements "
                             "before the opening bell.")
            : QStringLiteral(
                "Daily commentary and research digests delivered fresh every market morning."),
        {12, 400}, &ink, 3));
    auto *action = new KitButton(subscribed ? KitButton::Kind::outlined : KitButton::Kind::filled,
        subscribed ? QStringLiteral("Unsubscribe") : QStringLiteral("Subscribe Free"));
    action->setObjectName(subscribed ? QStringLiteral("blog-unsubscribe-button")
                                     : QStringLiteral("blog-subscribe-button"));
    action->setFixedButtonHeight(32);
    action->setEnabled(!busy);
    // The button asks for the opposite of the state it was built with: a banner built as
    // subscribed calls change(false). It must therefore be rebuilt when the subscription changes.
    QObject::connect(
        action, &QAbstractButton::clicked, action, [change, subscribed] { change(!subscribed); });
    auto *row = new BreakingRow(540, 16, 12);
    row->add(texts, true);
    row->add(action);
    banner->column()->addWidget(row);
    return banner;
}

// Chips follow the order of the list. A symbol listed twice gives two chips with the same object
// name.
QWidget *blogTickerWrap(
    const QStringList &tickers, const std::function<void(const QString &symbol)> &open)
{
    QList<QWidget *> chips;
    for (const QString &symbol : tickers) {
        auto *chip = new TapBox({.fill = &faintTeal,
                                    .border = [] { return withAlpha(accent(), 0.2); },
                                    .radius = 6,
                                    .padding = {10, 4, 10, 4}},
            [open, symbol] { open(symbol); });
        chip->setObjectName(QStringLiteral("blog-ticker-") + symbol);
        chip->column()->addWidget(new StyledText(symbol, {12, 700}, &accent));
        chips << chip;
    }
    return flowOf(chips, 8, 8);
}

} // namespace orvex

#include "moc_orvex_blog_views.cpp"
