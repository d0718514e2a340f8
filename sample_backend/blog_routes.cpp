/*
 * Serves the sample blog: a paged index, single articles, likes, a subscription, and the pictures
 * and narrations the articles name. The articles are derived from the sample companies and the
 * market clock's day, and each request looks its article up in that day's list by slug or by file
 * name. What readers change is kept apart, in one BlogState shared by the handlers and keyed by
 * user id. The fault flags of SampleBlog are read at request time, so they can be switched while
 * the backend runs.
 */
#include "sample_backend/blog_routes.h"

#include "sample_backend/blog_media.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"
#include "sample_backend/user_routes.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <memory>

namespace orvex::sample {

namespace {

// With 30 articles this makes three full pages.
constexpr qint64 kPerPage = 10;
constexpr std::size_t kArticles = 30;
const QString kSite = QStringLiteral("https://orvextolvin.example/blog");

// One article as generated. The slug is its key: routes, file names and likes all refer to it. An
// empty html means that the article is served as Markdown.
struct BlogArticle {
    QString slug;
    QString title;
    QString dek;
    QString markdown;
    QString html;
    QStringList tickers;
    QStringList sources;
    QDateTime publishedAt;
    int audioSeconds = 0; // 0 = no narration
    qint64 baseLikes = 0;
};

// An HTML body: headings, a list, a quote, code, stock links in their three forms, a web link,
// a mail link, entities and escaped markup.
QString htmlBody(
    const BlogArticle &article, const SampleCompany &company, const SampleCompany &peer)
{
    // All values go into one arg() call, which replaces the markers in a single pass, so a percent
    // sign inside a company's text is not taken for a marker. A margin of 0.253 turns "%5%" into
    // "25.3%".
    return QStringLiteral(
        "<article><header><h2>Where %1 stands</h2></header>"
        "<p>%2 &amp; its peer <a href=\"/stock/%3\">%4</a> moved together; see also "
        "[[stock:%3]] and [the peer](/stock/%3).</p>"
        "<h3>What to watch</h3><ul><li><strong>Margins</strong> at %5%</li>"
        "<li><em>Growth</em> near %6% a year</li><li>The <code>10-K</code> filing</li></ul>"
        "<blockquote>&quot;We keep investing through the cycle,&quot; said %7.</blockquote>"
        "<p>The screen we ran:</p><p>```\nscreen --symbol %8 --since 2019\n```</p>"
        "<p>Escaped in the source: &lt;b&gt;not bold&lt;/b&gt; and &amp;lt;i&amp;gt;. Read the "
        "<a href=\"%9\">annual report</a> or <a href=\"mailto:desk@orvextolvin.example\">write "
        "to the desk</a>.</p><hr/><p>$%8 closes this note.</p></article>")
        .arg(company.name, article.dek, peer.symbol, peer.name,
            QString::number(company.netMargin * 100, 'f', 1),
            QString::number(company.revenueGrowth * 100, 'f', 1), company.ceo, company.symbol,
            article.sources.value(0));
}

// Articles about the companies in turn, newest first, one every day back from `day`, with the
// figures of their day; every other one is written in HTML.
std::vector<BlogArticle> makeArticles(QDate day)
{
    const auto &companies = SampleUniverse::instance().companies();
    std::vector<BlogArticle> articles;
    // The test for an empty list also protects the remainders below from a division by zero. The
    // result is then an empty blog.
    for (std::size_t i = 0; i < kArticles && !companies.empty(); ++i) {
        const SampleCompany &company = companies[i % companies.size()];
        // The peer is the next company, and the last one is paired with the first.
        const SampleCompany &peer = companies[(i + 1) % companies.size()];
        // Once each company has had an article, the list starts over with another title and slug
        // ending, so the second article of a company does not take the slug of its first.
        const bool secondRound = i >= companies.size();
        BlogArticle article;
        article.publishedAt = easternTime(day.addDays(-qint64(i)), 7, 0);
        // The quote is dereferenced untested, so the universe must have one for every company on
        // every day the list reaches back to, 29 days before the given one.
        const SampleQuote quote
            = *SampleUniverse::instance().quote(company.symbol, article.publishedAt.date());
        article.title = secondRound
            ? QStringLiteral("How %1 keeps a %2% margin")
                  .arg(company.name, QString::number(company.netMargin * 100, 'f', 1))
            : QStringLiteral("What %1 in revenue says about %2")
                  .arg(moneyText(company.revenue / 1e9) + 'B', company.name);
        // The slug depends on the position in the list and not on the day. When the list is made
        // for a new day the same slugs return with new dates, and the likes stored under them
        // still apply.
        article.slug = company.symbol.toLower()
            + (secondRound ? QStringLiteral("-margin-watch") : QStringLiteral("-revenue-run-rate"));
        article.dek = QStringLiteral("%1 grows revenue about %2% a year at a %3% net margin.")
                          .arg(company.name, QString::number(company.revenueGrowth * 100, 'f', 1),
                              QString::number(company.netMargin * 100, 'f', 1));
        // This text is written for every article, also for those that get an HTML body, but
        // articlePage sends only one of the two.
        article.markdown
            = QStringLiteral("# %1\n\n%2\n\n## The figures\n\n- **Close that day:** %3\n"
                             "- **Move that day:** %4\n- Employees: %5\n- Founded: %6\n\n"
                             "%7 ($%8) is led by %9. %10\n")
                  .arg(article.title, article.dek, moneyText(quote.price),
                      percentText(quote.changePercent), QString::number(company.employees),
                      QString::number(company.founded), company.name, company.symbol, company.ceo,
                      company.description);
        article.tickers = {company.symbol};
        // Dots are taken out so that the symbol stays one label of the host name: AB.C becomes
        // abc. The slug keeps them.
        article.sources = {QStringLiteral("https://investors.%1.example/annual-report")
                               .arg(company.symbol.toLower().remove(QLatin1Char('.')))};
        if (i % 2) {
            // htmlBody reads the dek and the first source, so both must be set before this call.
            // The peer joins the tickers because only the HTML text links to it.
            article.html = htmlBody(article, company, peer);
            article.tickers << peer.symbol;
        }
        // Narrations of 1 to 3 minutes; every third article has none.
        article.audioSeconds = i % 3 == 2 ? 0 : 60 + int(i * 37 % 121);
        // Starting likes of 5 to 27, fixed by position: article 4 has 28 % 23 = 5, thus 10.
        article.baseLikes = 5 + qint64(i * 7 % 23);
        articles.push_back(std::move(article));
    }
    return articles;
}

// The lookups below return pointers into this list, so it must be handed on by reference and never
// as a temporary copy.
const std::vector<BlogArticle> &articles(QDate day)
{
    return writtenOn<makeArticles>(day);
}

// The fields shared by the index and the article page. The image and audio names are the slug with
// a suffix, the same rule articleWithFile uses to find the article again, so both places have to
// change together.
boost::json::object cardJson(const BlogArticle &article)
{
    boost::json::object card {{"slug", jsonString(article.slug)},
        {"title", jsonString(article.title)}, {"dek", jsonString(article.dek)},
        {"image_filename", jsonString(article.slug + ".png")},
        {"published_at", isoUtc(article.publishedAt)},
        {"published_display",
            jsonString(
                QLocale::c().toString(article.publishedAt.date(), QStringLiteral("MMM d, yyyy")))}};
    // Without a narration the name and the duration are both null, but the keys stay present.
    card["audio_filename"]
        = article.audioSeconds ? boost::json::value(jsonString(article.slug + ".wav")) : nullptr;
    card["audio_duration_seconds"]
        = article.audioSeconds ? boost::json::value(article.audioSeconds) : nullptr;
    return card;
}

// What one user has done on the blog. Liked slugs form a set, so liking twice counts once.
struct Reader {
    QSet<QString> liked;
    bool subscribed = false;
};

// The readers' changes, held in memory only, so they are gone when the backend ends.
class BlogState {
public:
    // Creates an empty Reader on first use. The reference points into the hash, so it must not be
    // kept across a call for another user, which may move the entries.
    Reader &of(const QString &userId) { return _readers[userId]; }
    qint64 likeCount(const BlogArticle &article) const
    {
        qint64 count = article.baseLikes;
        // Each reader adds 0 or 1 to the article's starting number: 10 at the start and two likes
        // make 12.
        for (const Reader &reader : _readers)
            count += reader.liked.contains(article.slug);
        return count;
    }

private:
    QHash<QString, Reader> _readers;
};

// Returns null for an unknown slug, which the routes turn into a 404.
const BlogArticle *findArticle(const HttpRequest &request, QDate day)
{
    const QString slug = request.params.value(QStringLiteral("slug"));
    for (const BlogArticle &article : articles(day)) {
        if (article.slug == slug)
            return &article;
    }
    return nullptr;
}

HttpResponse articleNotFound()
{
    return HttpResponse::error(
        404, QStringLiteral("That article was not found."), QStringLiteral("not_found"));
}

HttpResponse indexPage(const HttpRequest &request, const Reader &reader, QDate day)
{
    // The range starts at 1, so the first index computed below cannot be negative.
    const auto page = queryNumber(request, QStringLiteral("page"), 1, 1, 10000);
    if (!page)
        return badQuery(QStringLiteral("page"));
    const std::vector<BlogArticle> &list = articles(day);
    const auto total = qint64(list.size());
    boost::json::array cards;
    // Page 3 of 30 articles runs from 20 to 29. A page past the end, such as 4, skips the loop and
    // answers with an empty list, not an error.
    for (qint64 i = (*page - 1) * kPerPage; i < std::min(total, *page * kPerPage); ++i)
        cards.push_back(cardJson(list[std::size_t(i)]));
    return HttpResponse::json(boost::json::object {{"articles", std::move(cards)}, {"page", *page},
        {"total", total}, {"total_pages", (total + kPerPage - 1) / kPerPage},
        {"canonical_url", jsonString(kSite + QStringLiteral("?page=%1").arg(*page))},
        {"is_authenticated", true}, {"is_subscribed", reader.subscribed}});
}

// Extends the card with the text and the references. Exactly one of content_markdown and
// content_html is present, so a client tells the format by the key.
HttpResponse articlePage(const BlogArticle &article, const BlogState &state, const Reader &reader)
{
    boost::json::object body = cardJson(article);
    boost::json::array tickers, sources;
    for (const QString &ticker : article.tickers)
        tickers.emplace_back(jsonString(ticker));
    for (const QString &source : article.sources)
        sources.emplace_back(jsonString(source));
    if (article.html.isEmpty())
        body["content_markdown"] = jsonString(article.markdown);
    else
        body["content_html"] = jsonString(article.html);
    body["tickers_referenced"] = std::move(tickers);
    body["source_urls"] = std::move(sources);
    // Always one hour after publication.
    body["updated_at"] = isoUtc(article.publishedAt.addSecs(3600));
    return HttpResponse::json(boost::json::object {{"article", std::move(body)},
        {"liked", reader.liked.contains(article.slug)}, {"like_count", state.likeCount(article)},
        {"is_subscribed", reader.subscribed},
        {"canonical_url", jsonString(kSite + u'/' + article.slug)}});
}

HttpResponse blogUnavailable()
{
    return HttpResponse::error(503, QStringLiteral("The blog is unavailable right now."),
        QStringLiteral("service_unavailable"));
}

// The article whose narration or picture is `name`.
const BlogArticle *articleWithFile(const QString &name, const QString &suffix, QDate day)
{
    for (const BlogArticle &article : articles(day)) {
        if (name == article.slug + suffix)
            return &article;
    }
    return nullptr;
}

} // namespace

// Keeps one SampleBlog per backend as its direct child, so the routes and whoever sets the faults
// reach the same flags.
SampleBlog &SampleBlog::of(SampleBackend &backend)
{
    if (auto *blog = backend.findChild<SampleBlog *>(QString(), Qt::FindDirectChildrenOnly))
        return *blog;
    return *new SampleBlog(&backend);
}

// Takes a comma-separated list and returns true, or nothing at the first unknown name; flags named
// before it stay set. An empty text is accepted and changes nothing. Names are compared exactly,
// so a space after a comma makes a name unknown.
std::optional<bool> applyBlogFaults(SampleBlog &blog, const QString &text)
{
    for (const QString &fault : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (fault == QLatin1String("likes"))
            blog.failLikes = true;
        else if (fault == QLatin1String("articles"))
            blog.failArticles = true;
        else
            return std::nullopt;
    }
    return true;
}

void installBlogRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // The handlers hold the state by shared pointer, which keeps it alive after this function
    // returns. The clock and the fault flags are captured by reference and have to outlive the
    // routes.
    auto state = std::make_shared<BlogState>();
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    const SampleBlog &faults = SampleBlog::of(backend);
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexblog/articles"),
        [state, &clock](const HttpRequest &request, const QString &user) {
            return indexPage(request, state->of(user), clock.day());
        });
    userRoute(backend, Method::Get, QStringLiteral("/api/v1/orvexblog/articles/{slug}"),
        [state, &clock, &faults](const HttpRequest &request, const QString &user) {
            // Only the single article fails under this flag; the index, pictures and narrations go
            // on working.
            if (faults.failArticles)
                return blogUnavailable();
            const BlogArticle *article = findArticle(request, clock.day());
            return article ? articlePage(*article, *state, state->of(user)) : articleNotFound();
        });
    // One handler serves both methods: POST adds the like and DELETE removes it. Repeating either
    // changes nothing further.
    for (const Method method : {Method::Post, Method::Delete}) {
        userRoute(backend, method, QStringLiteral("/api/v1/orvexblog/articles/{slug}/like"),
            [state, &clock, &faults, like = method == Method::Post](
                const HttpRequest &request, const QString &user) {
                if (faults.failLikes)
                    return blogUnavailable();
                const BlogArticle *article = findArticle(request, clock.day());
                if (!article)
                    return articleNotFound();
                Reader &reader = state->of(user);
                if (like)
                    reader.liked.insert(article->slug);
                else
                    reader.liked.remove(article->slug);
                // The count is taken after the change, so the answer already includes this
                // reader's like or its removal.
                return HttpResponse::json(boost::json::object {
                    {"liked", like}, {"like_count", state->likeCount(*article)}});
            });
    }
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/orvexblog/subscribe"),
        [state](const HttpRequest &request, const QString &user) {
            const auto body = request.jsonBody();
            const auto *object = body ? body->if_object() : nullptr;
            const auto *source = object ? object->if_contains("source") : nullptr;
            // The source must be a string, but its text is neither examined nor kept.
            if (!source || !source->is_string())
                return HttpResponse::error(400,
                    QStringLiteral("Say where the subscription came from."),
                    QStringLiteral("invalid_source"));
            state->of(user).subscribed = true;
            return HttpResponse::json(boost::json::object {{"subscribed", true}});
        });
    userRoute(backend, Method::Post, QStringLiteral("/api/v1/orvexblog/unsubscribe"),
        [state](const HttpRequest &, const QString &user) {
            state->of(user).subscribed = false;
            return HttpResponse::json(boost::json::object {{"subscribed", false}});
        });
    // The pictures and narrations the articles name, outside the API as the site serves them.
    backend.route(Method::Get, QStringLiteral("/orvexblog/images/{name}"),
        [&clock](const HttpRequest &request) {
            const BlogArticle *article = articleWithFile(
                request.params.value(QStringLiteral("name")), QStringLiteral(".png"), clock.day());
            if (!article)
                return articleNotFound();
            HttpResponse response;
            response.contentType = "image/png";
            // The slug is the seed, so an article keeps its banner from day to day.
            response.body = blogBannerPng(article->slug);
            return response;
        });
    backend.route(Method::Get, QStringLiteral("/orvexblog/audio/{name}"),
        [&clock](const HttpRequest &request) {
            const BlogArticle *article = articleWithFile(
                request.params.value(QStringLiteral("name")), QStringLiteral(".wav"), clock.day());
            // An article without narration is found by its name but still answers 404, in keeping
            // with the null audio name on its card.
            if (!article || !article->audioSeconds)
                return articleNotFound();
            return byteRange(request, narrationWav(article->audioSeconds), "audio/wav");
        });
}

} // namespace orvex::sample

#include "moc_blog_routes.cpp"
