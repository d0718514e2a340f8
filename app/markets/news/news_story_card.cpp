#include "app/markets/news/news_story_card.h"

#include "app/core/cached_network_image.h"
#include "app/markets/news/news_view.h"
#include "app/models/number_format.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/material_icons.h"
#include "app/ui/network_image.h"
#include "app/ui/palette.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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

QSize lawFirmTagSize()
{
    static const QSize size = [] {
        const QFontMetrics metrics(textFont(kTagStyle));
        return QSize(metrics.horizontalAdvance(lawFirmLabel()) + 12, metrics.height() + 2);
    }();
    return size;
}

std::optional<NewsQuote> quoteFor(const NewsQuotes &quotes, const QString &symbol)
{
    const auto found = quotes.constFind(symbol);
    return found == quotes.cend() ? std::nullopt : std::optional<NewsQuote>(found.value());
}

// A one-line text's box: its own width, or less down to `least` when the row is short of room.
int squeezed(int natural, int least, int room)
{
    return std::clamp(room, std::min(least, natural), natural);
}

} // namespace

// A ticker with its price and change percent; pressing it opens the company.
class NewsTickerChip : public QAbstractButton {
public:
    NewsTickerChip(const QString &symbol, const std::optional<NewsQuote> &quote, QWidget *parent)
        : QAbstractButton(parent), _symbol(symbol)
    {
        setObjectName(QStringLiteral("news-ticker-") + symbol);
        setToolTip(QStringLiteral("Open ") + symbol);
        setAccessibleName(symbol);
        setCursor(Qt::PointingHandCursor);
        setQuote(quote);
    }

    // False when the quote shows as before; a chip that changes width is placed again by its card.
    bool setQuote(const std::optional<NewsQuote> &quote)
    {
        if (quote == _quote && _size.isValid())
            return false;
        _quote = quote;
        _price = quote && quote->price ? formatPrice(quote->price) : QString();
        _change = quote && quote->changePercent ? percent(quote->changePercent) : QString();
        const QFontMetrics bold(textFont({12, 700}));
        int width = 18 + bold.horizontalAdvance(_symbol);
        if (!_price.isEmpty())
            width += 8 + QFontMetrics(textFont({12, 400})).horizontalAdvance(_price);
        if (!_change.isEmpty())
            width += 8 + QFontMetrics(textFont({12, 600})).horizontalAdvance(_change);
        _size = QSize(width, bold.height() + 10);
        update();
        return true;
    }

    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const NewsChipTone tone = newsChipTone(_quote);
        const QColor fill = tone == NewsChipTone::plain ? canvas()
            : tone == NewsChipTone::up                  ? positiveSurface()
                                                        : negativeSurface();
        paintBox(painter, QRectF(rect()), fill, line(), 6);
        // Scaled down to fit when the row is narrower than the chip wants.
        const qreal scale = std::min(1.0, qreal(width()) / sizeHint().width());
        painter.scale(scale, scale);
        qreal x = 9;
        const qreal height = this->height() / scale;
        auto draw = [&](const QString &text, const TextStyle &style, const QColor &color) {
            painter.setFont(textFont(style));
            painter.setPen(color);
            const qreal advance = QFontMetricsF(painter.font()).horizontalAdvance(text);
            painter.drawText(QRectF(x, 0, advance + 1, height), Qt::AlignVCenter, text);
            x += advance + 8;
        };
        draw(_symbol, {12, 700}, ink());
        if (!_price.isEmpty())
            draw(_price, {12, 400}, ink());
        if (!_change.isEmpty())
            draw(_change, {12, 600},
                *_quote->changePercent >= 0 ? pick(QColor(0x157A4D), QColor(0x4CC38A))
                                            : pick(QColor(0xC22E2E), QColor(0xF27470)));
    }

private:
    QString _symbol;
    std::optional<NewsQuote> _quote;
    QString _price;
    QString _change;
    QSize _size;
};

NewsStoryCard::NewsStoryCard(NewsArticle story, const NewsQuotes &quotes, const QDateTime &now,
    NewsStoryCardOptions options, QWidget *parent)
    : QWidget(parent),
      _story(std::move(story)),
      _options(std::move(options)),
      _source(_story.source(), {12, 600}),
      _title(_story.title(), {14, 700, 0, 1.3}, 2)
{
    if (_options.open)
        setCursor(Qt::PointingHandCursor);
    const QString age = relativeNewsTime(_story.publishedAt(), now);
    if (!age.isEmpty())
        _age.emplace(QStringLiteral(" · ") + age, TextStyle {12});
    const QString summary = _story.summary();
    if (!summary.isEmpty())
        _summary.emplace(summary, TextStyle {13, 400, 0, 1.45}, 3);
    // The card paints its texts, so a screen reader reads them from the card itself.
    setAccessibleName(_story.title());
    setAccessibleDescription(_story.source()
        + (age.isEmpty() ? QString() : QStringLiteral(", ") + age)
        + (summary.isEmpty() ? QString() : QStringLiteral(". ") + summary));
    for (const QString &symbol : _story.tickers()) {
        auto *chip = new NewsTickerChip(symbol, quoteFor(quotes, symbol), this);
        connect(chip, &QAbstractButton::clicked, this, [this, symbol] {
            if (_options.openStock)
                _options.openStock(symbol);
        });
        _chips.append(chip);
    }
    if (_story.imageUri()) {
        _watch = new NetworkImageWatch(this);
        connect(_watch, &NetworkImageWatch::changed, this, [this] {
            _picture = _watch->stage() == NetworkImageWatch::Stage::loaded ? _watch->picture()
                                                                           : QImage();
            update();
        });
    }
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
    for (NewsTickerChip *chip : std::as_const(_chips))
        changed |= chip->setQuote(quoteFor(quotes, chip->accessibleName()));
    if (!changed)
        return;
    // Chips change width with their quotes: they flow again in the room they had.
    _parts.width = -1;
    placeChips();
}

const NewsStoryCard::Parts &NewsStoryCard::partsAt(int width) const
{
    if (_parts.width == width)
        return _parts;
    Parts parts;
    parts.width = width;
    const int inner = std::max(0, width - 2 * kPadding);
    const bool wide = inner >= kWideLayoutWidth;
    QRect details;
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
    const int sourceWidth = squeezed(_source.naturalWidth(), 40, room - ageNatural - tagRoom);
    const int ageWidth = std::clamp(room - sourceWidth - tagRoom, 0, ageNatural);
    const int lineTop = details.top() + (metaHeight - lineHeight) / 2;
    parts.source = QRect(details.left(), lineTop, sourceWidth, lineHeight);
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
        for (const NewsTickerChip *chip : _chips)
            sizes.append(chip->sizeHint());
        FlowPlacement placement = placeInFlow(sizes, QRect(details.left(), y, room, 0), 8, 6);
        parts.chips = std::move(placement.boxes);
        parts.chipArea = QRect(details.left(), y, room, placement.height);
        y += placement.height;
    }
    const int detailsHeight = y - details.top();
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

void NewsStoryCard::placeChips()
{
    const Parts &parts = partsAt(width());
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        const QRect &box = parts.chips[i];
        _chips[i]->setGeometry(box);
        // A chip wider than the room is cut at its edge, neither shown nor pressed beyond it.
        const QRect shown = box & parts.chipArea;
        if (shown != box)
            _chips[i]->setMask(QRegion(shown.translated(-box.topLeft())));
        else if (!_chips[i]->mask().isEmpty())
            _chips[i]->clearMask();
    }
}

void NewsStoryCard::resizeEvent(QResizeEvent *event)
{
    placeChips();
    QWidget::resizeEvent(event);
}

void NewsStoryCard::showEvent(QShowEvent *event)
{
    if (_watch && !_watch->watched())
        _watch->watch(CachedNetworkImage(_story.imageUri()->toString()));
    QWidget::showEvent(event);
}

QString NewsStoryCard::toolTipAt(const QPoint &point) const
{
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
    const QRectF frame = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 3, 3);
    painter.fillPath(clip, faintTeal());
    if (!_picture.isNull()) {
        painter.save();
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
        if (!text || box.isEmpty())
            continue;
        painter.setClipRect(box);
        painter.setPen(color);
        text->paint(painter, box, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void NewsStoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _options.open && rect().contains(event->pos()))
        _options.open();
    QWidget::mouseReleaseEvent(event);
}

} // namespace orvex

#include "moc_news_story_card.cpp"
