/*
 * Shows one article as a column of parts: top row, article card, narration bar, subscription
 * banner, body and referenced companies. Calling show with new inputs compares each part with what
 * was last shown and rebuilds only those that differ, apart from the top row, which is made anew
 * each time. This keeps a running narration alive while likes, subscription or text change. User
 * actions leave through the callbacks in _actions, so the reader changes no article data itself.
 */
#include "app/markets/blog/orvex_blog_reader.h"

#include "app/markets/blog/orvex_blog_controller.h"
#include "app/markets/blog/orvex_blog_glyphs.h"
#include "app/markets/blog/orvex_blog_views.h"
#include "app/shared/card_tone.h"
#include "app/shared/page_parts.h"
#include "app/shared/referenced_companies.h"
#include "app/ui/clean_markdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>

namespace orvex {

using namespace blog_glyphs;

namespace {

// The first text that is not empty: Markdown, then HTML, then the dek.
QString bodyText(const BlogArticleDetail &article)
{
    // An empty text counts as missing, so an empty Markdown field falls through to the HTML.
    for (const std::optional<QString> &text :
        {article.contentMarkdown(), article.contentHtml(), article.dek()}) {
        if (text && !text->isEmpty())
            return *text;
    }
    return {};
}

// The dek does not count here, although bodyText falls back to it: an article with only a dek
// still counts as waiting for its text.
bool hasBody(const BlogArticleDetail &article)
{
    return !article.contentMarkdown().value_or(QString()).isEmpty()
        || !article.contentHtml().value_or(QString()).isEmpty();
}

KitButton *outlined(const QString &text, char32_t glyph, const QString &key)
{
    auto *button = new KitButton(KitButton::Kind::outlined, text);
    button->setObjectName(key);
    button->setGlyph(glyph, 16);
    button->setFixedButtonHeight(36);
    return button;
}

} // namespace

OrvexBlogReader::OrvexBlogReader(
    QString origin, OrvexBlogReaderActions actions, Clock &clock, QWidget *parent)
    : QWidget(parent),
      _origin(std::move(origin)),
      _actions(std::move(actions)),
      _clock(clock),
      _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvexblog-reader"));
    setMaximumWidth(860);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(12);
    // Parts are inserted by index in front of this stretch, which stays last and keeps them at the
    // top of a tall reader.
    _column->addStretch(1);
}

// Swaps the widget of one slot; a null `next` just empties it. The old widget leaves the layout at
// once, so the indexes counted in show hold, but goes to discardLater instead of being deleted
// here: a direct delete would break a click handler of that widget that led to this call.
void OrvexBlogReader::replace(QPointer<QWidget> &slot, QWidget *next, int index)
{
    if (slot) {
        _column->removeWidget(slot);
        discardLater(slot);
    }
    slot = next;
    if (next)
        _column->insertWidget(index, next);
}

void OrvexBlogReader::show(const OrvexBlogReaderInputs &inputs)
{
    // Position of the next part, advanced only past parts that exist. With a card and a narration
    // bar the banner goes to 3; with neither it goes to 1.
    int index = 0;
    replace(_top, buildTopRow(inputs), index++);
    const std::optional<BlogArticleDetail> &article = inputs.article;

    // Copies just the BlogCard part, so a change confined to what BlogArticleDetail adds does not
    // rebuild the card. The tickers are compared separately because the card draws them too.
    const std::optional<BlogCard> card
        = article ? std::optional<BlogCard>(static_cast<const BlogCard &>(*article)) : std::nullopt;
    const QStringList tickers = article ? article->tickersReferenced() : QStringList();
    // _tickersShown must keep its old value here. The companies part at the end compares against
    // it as well and is the one that updates it.
    if (card != _cardShown || tickers != _tickersShown) {
        replace(_card, article ? buildArticleCard(*article) : nullptr, index);
        _cardShown = card;
    }
    index += _card ? 1 : 0;

    const QString audio = article ? article->audioFilename().value_or(QString()) : QString();
    // The bar survives as long as the file name stays the same, since a new one would stop the
    // playback and lose the position.
    if (!_narration || _narration->audioFilename() != audio) {
        // replace takes a QPointer<QWidget> by reference, so the old bar is passed through a
        // temporary one and _narration is set afterwards.
        QPointer<QWidget> old(_narration.data());
        replace(old, nullptr, index);
        // A non-empty name means there is an article, so the dereference below is reached only
        // with one. An unknown duration goes in as 0, and the bar then assumes its default length
        // until the host reports one.
        _narration = audio.isEmpty()
            ? nullptr
            : new NarrationBar(
                audio, article->audioDurationSeconds().value_or(0), _origin, _actions.createAudio);
        if (_narration)
            _column->insertWidget(index, _narration);
    }
    index += _narration ? 1 : 0;

    // Both flags are part of the comparison, so the banner is rebuilt when a request starts or
    // ends as well as when the subscription changes.
    const std::optional<std::pair<bool, bool>> banner = article
        ? std::optional(std::pair {article->isSubscribed(), inputs.subscribing})
        : std::nullopt;
    if (banner != _bannerShown) {
        replace(_banner,
            banner
                ? blogSubscriptionBanner(banner->first, banner->second, _actions.changeSubscription)
                : nullptr,
            index);
        _bannerShown = banner;
    }
    index += _banner ? 1 : 0;

    // Everything the body depends on once there is an article: its text, whether the progress ring
    // shows, and the error. A change of the like count leaves the rendered text alone.
    const std::optional<std::tuple<QString, bool, std::optional<QString>>> body = article
        ? std::optional(
            std::tuple {bodyText(*article), inputs.loading && !hasBody(*article), inputs.error})
        : std::nullopt;
    // Without an article the key is empty and says nothing about loading, so the body is rebuilt
    // on each call to let the ring appear and go.
    if (body != _bodyShown || !article) {
        replace(_body, buildBody(inputs), index);
        _bodyShown = body;
    }
    index += _body ? 1 : 0;

    if (tickers != _tickersShown) {
        replace(_companies,
            tickers.isEmpty() ? nullptr
                              : referencedCompaniesCard(tickers,
                                  QStringLiteral("blog-footer-ticker-"), _actions.openStock),
            index);
        // Set only now, after both the card and this part have been compared with the old tickers.
        _tickersShown = tickers;
    }
}

QWidget *OrvexBlogReader::buildTopRow(const OrvexBlogReaderInputs &inputs)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    KitButton *back = outlined(
        QStringLiteral("Back to OrvexBlog"), kBackGlyph, QStringLiteral("blog-reader-back-button"));
    // The button is also the context object, so the connection ends with it when the row is
    // replaced.
    QObject::connect(back, &QAbstractButton::clicked, back, _actions.back);
    layout->addWidget(back);
    layout->addStretch(1);
    if (inputs.article) {
        const bool liked = inputs.article->isLiked();
        KitButton *like = outlined(QString::number(inputs.article->likeCount()),
            liked ? kLikedGlyph : kLikeGlyph, QStringLiteral("blog-like-button"));
        like->setForeground(liked ? &negative : &ink);
        if (liked)
            like->setBorderColor([] { return withAlpha(negative(), 0.3); });
        // Disabled while a like is being sent, during which the controller ignores a second one.
        like->setEnabled(!inputs.liking);
        QObject::connect(like, &QAbstractButton::clicked, like, _actions.toggleLike);
        layout->addWidget(like);
        if (inputs.isAdmin) {
            KitButton *admin = outlined(QStringLiteral("Admin tools"), kAdminGlyph,
                QStringLiteral("blog-reader-admin-button"));
            // The slug is captured by value because the button outlives this call and its inputs.
            QObject::connect(admin, &QAbstractButton::clicked, admin,
                [open = _actions.openAdmin, slug = inputs.article->slug()] { open(slug); });
            layout->addWidget(admin);
        }
    }
    return row;
}

QWidget *OrvexBlogReader::buildArticleCard(const BlogArticleDetail &article)
{
    auto *card = new ToneBox({.padding = {0, 0, 0, 0}});
    card->setObjectName(QStringLiteral("blog-article-card"));
    // No image name gives no address, and the card then starts with the details.
    if (const auto image
        = blogFileUrl(_origin, QStringLiteral("images"), article.imageFilename())) {
        auto *banner = new BlogPicture(image, false);
        banner->setObjectName(QStringLiteral("blog-banner"));
        banner->setFixedHeight(220);
        card->column()->addWidget(banner);
    }
    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(5);
    if (const QString published = article.publishedDisplay().value_or(QString());
        !published.isEmpty()) {
        meta->addWidget(new IconGlyph(kPublishedGlyph, 13, &muted));
        meta->addWidget(new StyledText(published, {13, 400}, &muted));
        meta->addSpacing(7);
    }
    auto *chip = new ToneBox(
        {.fill = [] { return QColor(Qt::transparent); }, .radius = 5, .padding = {8, 3, 8, 3}});
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(5);
    const bool listens = !article.audioFilename().value_or(QString()).isEmpty();
    chipRow->addWidget(new IconGlyph(listens ? kListenGlyph : kReadGlyph, 13, &muted));
    chipRow->addWidget(new StyledText(article.readingTimeDisplay(), {12, 600}, &ink));
    chip->column()->addLayout(chipRow);
    meta->addWidget(chip);
    meta->addStretch(1);
    column->addLayout(meta);
    column->addSpacing(14);
    StyledText *title = wrappedText(article.title(), {15, 700, -0.6, 1.25}, &ink, 6);
    title->setObjectName(QStringLiteral("blog-reader-title"));
    column->addWidget(title);
    if (const QString dek = article.dek().value_or(QString()); !dek.isEmpty()) {
        column->addSpacing(10);
        column->addWidget(wrappedText(dek, {15, 400, 0, 1.45}, &muted, 8));
    }
    if (!article.tickersReferenced().isEmpty()) {
        column->addSpacing(16);
        column->addWidget(blogTickerWrap(article.tickersReferenced(), _actions.openStock));
    }
    card->column()->addWidget(details);
    return card;
}

QWidget *OrvexBlogReader::buildBody(const OrvexBlogReaderInputs &inputs)
{
    // With no article yet, the body is just the progress ring, or nothing when no load is running.
    if (!inputs.article)
        return inputs.loading ? paddedProgressRing() : nullptr;
    const BlogArticleDetail &article = *inputs.article;
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The ring stands above the text box rather than replacing it, so a preview's dek can be read
    // during the load.
    if (inputs.loading && !hasBody(article))
        column->addWidget(paddedProgressRing());
    // The error does not end the build: the box below still shows whatever text is at hand.
    if (inputs.error) {
        auto *box = new ToneBox(
            {.fill = [] { return pick(QColor(0xFB, 0xEA, 0xEA), QColor(0x3A, 0x1D, 0x1F)); },
                .border = [] { return pick(QColor(0xF5, 0xC6, 0xC6), QColor(0x5E, 0x2B, 0x31)); },
                .padding = {12, 12, 12, 12}});
        box->setObjectName(QStringLiteral("blog-article-error"));
        box->column()->addWidget(wrappedText(
            QStringLiteral("Failed to load full article: ") + *inputs.error, {13, 400}, &negative));
        column->addWidget(box);
    }
    auto *body = new ToneBox({.padding = {16, 16, 16, 16}});
    body->column()->addWidget(makeCleanMarkdownView(bodyText(article), CleanMarkdownRules::blog,
        _actions.openStock, _actions.openLink, _clock));
    column->addWidget(body);
    return holder;
}

} // namespace orvex

#include "moc_orvex_blog_reader.cpp"
