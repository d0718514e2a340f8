/*
 * Builds a news story's card in one of two shapes: a full card with the picture above the title,
 * summary and meta line, or a compact row with the picture beside the title and meta line.
 * NewsCard works out the meta line, then hands the options to rowLayout or fullLayout, which leave
 * out a picture, meta line or icon they have no content for. A NewsPicture starts loading when it
 * is first shown, and changes reported by its watch go through takePicture, which refreshes the
 * image and asks the layout for a new size.
 */
#include "app/shared/card_tone.h"
#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_card_view.h"
#include "app/shared/wall_cards.h"

#include "app/ui/network_image.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace orvex {

namespace {

const TextStyle kFullTitleStyle {14, 600, -0.2, 1.3};
const TextStyle kSummaryStyle {12, 400, 0, 1.45};
const TextStyle kFullMetaStyle {11};
const TextStyle kRowTitleStyle {13.5, 400, 0, 1.3};
const TextStyle kRowMetaStyle {11.5};
// Part of NewsPicture's own size: right of the picture in a row, below it in a full card. The
// layouts add no spacing of their own there, so a failed picture leaves no hole.
constexpr int kPictureGap = 8;
constexpr int kRowPictureSide = 48;
constexpr char32_t kOpenIcon = 0xE45C;

// The story's picture, cropped to cover its box; the gap after it belongs to it. When the
// picture cannot be loaded it gives up its box and its gap, so the card keeps its text alone.
class NewsPicture : public QWidget {
public:
    NewsPicture(const QString &url, NewsCardVariant variant, QWidget *parent = nullptr)
        : QWidget(parent), _url(url), _variant(variant), _watch(new NetworkImageWatch(this))
    {
        setObjectName(QStringLiteral("wall-news-image"));
        if (_variant == NewsCardVariant::row) {
            // A row picture does not follow the card's width: it is 48 + 8 = 56 wide and 48 high.
            setFixedSize(kRowPictureSide + kPictureGap, kRowPictureSide);
        } else {
            QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            policy.setHeightForWidth(true);
            setSizePolicy(policy);
        }
        connect(_watch, &NetworkImageWatch::changed, this, [this] { takePicture(); });
    }

    bool hasHeightForWidth() const override { return _variant == NewsCardVariant::full; }
    int heightForWidth(int width) const override
    {
        // A 16:9 picture plus its gap: a width of 320 gives 180 + 8 = 188. A failed picture asks
        // for no height.
        return failed() ? 0 : qRound(width * 9.0 / 16.0) + kPictureGap;
    }
    QSize sizeHint() const override
    {
        if (_variant == NewsCardVariant::row)
            return failed() ? QSize(0, 0) : QSize(kRowPictureSide + kPictureGap, kRowPictureSide);
        return {160, heightForWidth(160)};
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Loaded once shown, among the engine's widgets that share their pictures.
        if (!_watch->watched())
            _watch->watch(CachedNetworkImage(_url));
        QWidget::showEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn before the picture has loaded, but its box is already reserved, so the
        // text does not jump when it arrives.
        if (_picture.isNull())
            return;
        const QRectF box = _variant == NewsCardVariant::row
            ? QRectF(0, 0, kRowPictureSide, kRowPictureSide)
            : QRectF(0, 0, width(), height() - kPictureGap);
        // Cover: the largest centred part of the picture with the box's proportions.
        const QSizeF source = QSizeF(box.size()).scaled(_picture.size(), Qt::KeepAspectRatio);
        // For a 48 x 48 box and a 320 x 180 picture, source is 180 x 180 and starts at ((320 -
        // 180) / 2, 0) = (70, 0), so 70 pixels are cut from the left and from the right.
        const QRectF sourceRect(QPointF((_picture.width() - source.width()) / 2,
                                    (_picture.height() - source.height()) / 2),
            source);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        painter.setClipPath(clip);
        painter.drawImage(box, _picture, sourceRect);
    }

private:
    bool failed() const { return _watch->stage() == NetworkImageWatch::Stage::failed; }

    void takePicture()
    {
        // The fixed size set in the constructor would override a smaller sizeHint, so a row
        // picture is shrunk by hand; a full one shrinks through heightForWidth.
        if (failed()) {
            setObjectName(QStringLiteral("wall-news-image-failed"));
            if (_variant == NewsCardVariant::row)
                setFixedSize(0, 0);
        }
        _picture
            = _watch->stage() == NetworkImageWatch::Stage::loaded ? _watch->picture() : QImage();
        // Makes the layout ask for the size again; without it a failed full picture would keep its
        // empty box.
        updateGeometry();
        update();
    }

    QString _url;
    NewsCardVariant _variant;
    NetworkImageWatch *_watch;
    // Drawn as decoded: converting it would copy the whole picture on the main thread.
    QImage _picture;
};

QWidget *openIcon(const NewsCardOptions &options)
{
    // The icon needs both a tap action and a label. Callers test for null and add the 8-pixel
    // spacing only along with an icon.
    if (!options.onTap || !options.openLabel)
        return nullptr;
    auto *padded = new QWidget;
    padded->setToolTip(*options.openLabel);
    padded->setAccessibleName(*options.openLabel);
    QVBoxLayout *column = bareColumn(padded);
    column->setContentsMargins(0, 2, 0, 0);
    column->addWidget(new IconGlyph(kOpenIcon, 13, &muted));
    return padded;
}

StyledText *metaText(const QString &meta, const TextStyle &style)
{
    auto *label = new StyledText(meta, style, &muted);
    label->setObjectName(QStringLiteral("wall-news-meta"));
    // Ignored across, so a long meta line cannot force the card wider than its column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

QWidget *fullLayout(const NewsCardOptions &options, const QString &meta)
{
    auto *content = new QWidget;
    QVBoxLayout *column = bareColumn(content);
    if (const std::optional<QString> image = safeNewsImageUri(options.imageUrl.value_or(QString())))
        column->addWidget(new NewsPicture(*image, NewsCardVariant::full));
    auto *titleRow = new QWidget;
    QHBoxLayout *row = bareRow(titleRow);
    row->addWidget(wrappedText(options.title, kFullTitleStyle, &ink, 3), 1, Qt::AlignTop);
    if (QWidget *icon = openIcon(options)) {
        row->addSpacing(8);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    column->addWidget(titleRow);
    // A summary of blanks alone counts as none, so neither the text nor its 4-pixel gap is added.
    const QString summary = options.summary.value_or(QString()).trimmed();
    if (!summary.isEmpty()) {
        column->addSpacing(4);
        StyledText *text = wrappedText(summary, kSummaryStyle, &muted, 3);
        text->setObjectName(QStringLiteral("wall-news-summary"));
        column->addWidget(text);
    }
    if (!meta.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(metaText(meta, kFullMetaStyle));
    }
    // Takes up spare height, so the content stays at the top of a taller card.
    column->addStretch(1);
    return new WallCardFrame(content, options.onTap);
}

QWidget *rowLayout(const NewsCardOptions &options, const QString &meta)
{
    auto *content = new QWidget;
    QHBoxLayout *row = bareRow(content);
    if (const std::optional<QString> image = safeNewsImageUri(options.imageUrl.value_or(QString())))
        row->addWidget(new NewsPicture(*image, NewsCardVariant::row), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    QVBoxLayout *column = bareColumn(texts);
    column->addWidget(wrappedText(options.title, kRowTitleStyle, &ink, 2));
    if (!meta.isEmpty()) {
        column->addSpacing(2);
        column->addWidget(metaText(meta, kRowMetaStyle));
    }
    row->addWidget(texts, 1, Qt::AlignTop);
    if (QWidget *icon = openIcon(options)) {
        row->addSpacing(8);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    return new WallTapSurface(content, QMargins(4, 5, 4, 5), options.onTap, 6, false);
}

} // namespace

NewsCard::NewsCard(NewsCardOptions options, QWidget *parent) : QWidget(parent)
{
    // A moment given in the options wins over the system clock, so a caller can fix the time the
    // line is built with.
    const QString meta = newsMetaLine(options.symbol, options.source, options.published,
        options.now.value_or(Clock::system().now()));
    fillWith(this,
        options.variant == NewsCardVariant::row ? rowLayout(options, meta)
                                                : fullLayout(options, meta));
    // The picture of the card a stack shows next, fetched into the shared cache before the
    // stack flips to it; a failure only means it loads when shown.
    if (const std::optional<QString> next
        = safeNewsImageUri(options.nextImageUrl.value_or(QString()))) {
        // Runs once control is back in the event loop, and not at all if the card is destroyed
        // first. The URL is copied because options ends with the constructor.
        QTimer::singleShot(0, this, [this, next = *next] {
            deliverNetworkImage(this, CachedNetworkImage(next), [](QImage, QString) {});
        });
    }
}

} // namespace orvex
