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
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvex {

namespace {

constexpr int kPadding = 16;
constexpr char32_t kPlaceholderGlyph = 0xF0639;

// The story's picture covering its box, or the placeholder glyph when it has none or it fails.
class NewsThumbnail : public QWidget {
public:
    explicit NewsThumbnail(const std::optional<QUrl> &image, QWidget *parent)
        : QWidget(parent), _watch(new NetworkImageWatch(this))
    {
        setObjectName(image ? QStringLiteral("news-thumbnail")
                            : QStringLiteral("news-thumbnail-placeholder"));
        if (image)
            _image = image->toString();
        connect(_watch, &NetworkImageWatch::changed, this, [this] {
            _picture = _watch->stage() == NetworkImageWatch::Stage::loaded ? _watch->picture()
                                                                           : QImage();
            if (_watch->stage() == NetworkImageWatch::Stage::failed)
                setObjectName(QStringLiteral("news-thumbnail-placeholder"));
            update();
        });
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (!_image.isEmpty() && !_watch->watched())
            _watch->watch(CachedNetworkImage(_image));
        QWidget::showEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 3, 3);
        painter.fillPath(clip, faintTeal());
        if (!_picture.isNull()) {
            painter.save();
            painter.setClipPath(clip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QSizeF source = QSizeF(size()).scaled(_picture.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect()), _picture,
                QRectF(QPointF((_picture.width() - source.width()) / 2,
                           (_picture.height() - source.height()) / 2),
                    source));
            painter.restore();
        } else {
            painter.setFont(materialIconFont(28));
            painter.setPen(accent());
            painter.drawText(rect(), Qt::AlignCenter, materialGlyph(kPlaceholderGlyph));
        }
        painter.setPen(QPen(line(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    QString _image;
    NetworkImageWatch *_watch;
    QImage _picture;
};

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

    void setQuote(const std::optional<NewsQuote> &quote)
    {
        _quote = quote;
        _price = quote && quote->price ? formatPrice(quote->price) : QString();
        _change = quote && quote->changePercent ? percent(quote->changePercent) : QString();
        updateGeometry();
        update();
    }
    const QString &priceText() const { return _price; }
    const QString &changeText() const { return _change; }

    QSize sizeHint() const override
    {
        const QFontMetrics bold(textFont({12, 700}));
        const QFontMetrics plain(textFont({12, 400}));
        int width = 18 + bold.horizontalAdvance(_symbol);
        if (!_price.isEmpty())
            width += 8 + plain.horizontalAdvance(_price);
        if (!_change.isEmpty())
            width += 8 + QFontMetrics(textFont({12, 600})).horizontalAdvance(_change);
        return {width, bold.height() + 10};
    }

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
};

// "Law firm" on the warning colours.
class NewsLawFirmTag : public QWidget {
public:
    explicit NewsLawFirmTag(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("news-law-firm-tag"));
        setToolTip(QStringLiteral("Law-firm investor solicitation"));
        const QFontMetrics metrics(textFont({10.5, 600}));
        setFixedSize(
            metrics.horizontalAdvance(QStringLiteral("Law firm")) + 12, metrics.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, QRectF(rect()), warningSurface(), warningBorder(), 4);
        painter.setFont(textFont({10.5, 600}));
        painter.setPen(warningAmber());
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Law firm"));
    }
};

std::optional<NewsQuote> quoteFor(const NewsQuotes &quotes, const QString &symbol)
{
    const auto found = quotes.constFind(symbol);
    return found == quotes.cend() ? std::nullopt : std::optional<NewsQuote>(found.value());
}

QWidget *metaLine(const NewsArticle &story, const QDateTime &now)
{
    auto *meta = new QWidget;
    auto *row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *source = new StyledText(story.source(), {12, 600}, &accent);
    source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    source->setMinimumWidth(std::min(source->naturalWidth(), 40));
    source->setMaximumWidth(source->naturalWidth());
    row->addWidget(source, 1);
    const QString age = relativeNewsTime(story.publishedAt(), now);
    if (!age.isEmpty()) {
        auto *when = new StyledText(QStringLiteral(" · ") + age, {12}, &muted);
        when->setObjectName(QStringLiteral("news-card-age"));
        row->addWidget(when);
    }
    if (story.isLawFirmNews()) {
        row->addSpacing(8);
        row->addWidget(new NewsLawFirmTag(meta));
    }
    row->addStretch(0);
    return meta;
}

} // namespace

NewsStoryCard::NewsStoryCard(NewsArticle story, const NewsQuotes &quotes, const QDateTime &now,
    NewsStoryCardOptions options, QWidget *parent)
    : QWidget(parent),
      _story(std::move(story)),
      _options(std::move(options)),
      _thumbnail(new NewsThumbnail(_story.imageUri(), this)),
      _details(new QWidget(this))
{
    if (_options.open)
        setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(_details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(metaLine(_story, now));
    column->addSpacing(6);
    auto *title = new StyledText(_story.title(), {14, 700, 0, 1.3}, &ink);
    title->setObjectName(QStringLiteral("news-card-title"));
    title->setMaxLines(2);
    column->addWidget(title);
    const QString summary = _story.summary();
    if (!summary.isEmpty()) {
        column->addSpacing(6);
        auto *text = new StyledText(summary, {13, 400, 0, 1.45}, &muted);
        text->setObjectName(QStringLiteral("news-card-summary"));
        text->setMaxLines(3);
        column->addWidget(text);
    }
    if (!_story.tickers().isEmpty()) {
        column->addSpacing(10);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8, 6);
        for (const QString &symbol : _story.tickers()) {
            auto *chip = new NewsTickerChip(symbol, quoteFor(quotes, symbol), chips);
            connect(chip, &QAbstractButton::clicked, this, [this, symbol] {
                if (_options.openStock)
                    _options.openStock(symbol);
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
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
    for (auto *chip : _details->findChildren<QAbstractButton *>()) {
        if (auto *ticker = dynamic_cast<NewsTickerChip *>(chip))
            ticker->setQuote(quoteFor(quotes, ticker->accessibleName()));
    }
}

int NewsStoryCard::heightForWidth(int width) const
{
    const int inner = std::max(0, width - 2 * kPadding);
    QLayout *details = _details->layout();
    if (inner < kWideLayoutWidth)
        return 2 * kPadding + 130 + 12 + details->totalHeightForWidth(inner);
    return 2 * kPadding + std::max(100, details->totalHeightForWidth(inner - 148 - 16));
}

QSize NewsStoryCard::sizeHint() const
{
    return {400, heightForWidth(400)};
}

void NewsStoryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void NewsStoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _options.open && rect().contains(event->pos()))
        _options.open();
    QWidget::mouseReleaseEvent(event);
}

void NewsStoryCard::resizeEvent(QResizeEvent *event)
{
    arrange(width());
    QWidget::resizeEvent(event);
}

void NewsStoryCard::arrange(int width)
{
    const int inner = std::max(0, width - 2 * kPadding);
    _wide = inner >= kWideLayoutWidth;
    if (_wide) {
        _thumbnail->setGeometry(kPadding, kPadding, 148, 100);
        const int detailsWidth = inner - 148 - 16;
        _details->setGeometry(kPadding + 148 + 16, kPadding, detailsWidth,
            _details->layout()->totalHeightForWidth(detailsWidth));
    } else {
        _thumbnail->setGeometry(kPadding, kPadding, inner, 130);
        _details->setGeometry(
            kPadding, kPadding + 130 + 12, inner, _details->layout()->totalHeightForWidth(inner));
    }
}

} // namespace orvex

#include "moc_news_story_card.cpp"
