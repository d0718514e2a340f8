/*
 * Serves sample news stories as complete HTML pages. A request gets the story list for the clock's
 * current day, picks a story by the index in its path and fills one shared template. The routes
 * differ only in the list and the link prefix, so "Read next" stays within the same list.
 */
#include "sample_backend/article_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/news_routes.h"
#include "sample_backend/request_arguments.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_news.h"

namespace orvex::sample {

namespace {

// The markers %1 to %7 follow the argument order in articlePage; %1 is used twice, as window title
// and as heading.
const char kPage[] = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>%1</title>
<style>
body { font: 17px/1.6 "Liberation Serif", Georgia, serif; color: #1c1e21; margin: 0; }
header { border-bottom: 1px solid #dde1e6; padding: 14px 48px; font: 600 15px "Liberation Sans",
  sans-serif; letter-spacing: .04em; text-transform: uppercase; color: #0b4f8a; }
article { max-width: 680px; margin: 36px auto; padding: 0 24px; }
h1 { font-size: 34px; line-height: 1.2; margin: 0 0 12px; }
.byline { font: 14px "Liberation Sans", sans-serif; color: #5f6b7a; margin-bottom: 28px; }
a { color: #0b4f8a; }
</style></head>
<body><header>%2</header><article><h1>%1</h1>
<div class="byline">%3 · Tickers: %4</div>
<p>%5</p>
<p>Analysts following the company said the figures were broadly in line with what the market had
priced in, and that attention now turns to the guidance due with the next quarterly report.</p>
<p>Read next: <a href="%6">%7</a></p>
</article></body></html>)";

HttpResponse articlePage(
    const std::vector<SampleStory> &stories, const HttpRequest &request, const QString &linkPrefix)
{
    const std::optional<qint64> index
        = pathNumber(request, QStringLiteral("index"), 0, qint64(stories.size()) - 1);
    if (!index)
        return HttpResponse::error(404, QStringLiteral("Not found."), QStringLiteral("not_found"));
    const SampleStory &story = stories[std::size_t(*index)];
    // Wraps around at the end: with 10 stories, index 9 links to (9 + 1) % 10 = 0.
    const qint64 next = (*index + 1) % qint64(stories.size());
    HttpResponse page;
    page.contentType = "text/html; charset=utf-8";
    // The arguments go into a single arg() call, which replaces all markers in one pass, so a "%2"
    // inside a title stays as text. Story texts are escaped because they land in HTML.
    page.body = QString::fromUtf8(kPage)
                    .arg(story.title.toHtmlEscaped(), story.site.toHtmlEscaped(),
                        story.published.toString(QStringLiteral("d MMMM yyyy, h:mm AP")),
                        story.tickers.join(QStringLiteral(", ")).toHtmlEscaped(),
                        story.text.toHtmlEscaped(), linkPrefix + QString::number(next),
                        stories[std::size_t(next)].title.toHtmlEscaped())
                    .toUtf8();
    return page;
}

} // namespace

void installArticleRoutes(SampleBackend &backend)
{
    // The handlers keep a reference to this clock, so it must outlive the routes. They ask for the
    // day on each request, not once at installation.
    const SampleMarketClock &clock = SampleMarketClock::of(backend);
    backend.route(
        SampleBackend::Method::Get, "/articles/{index}", [&clock](const HttpRequest &request) {
            return articlePage(stockStories(clock.day()), request, QStringLiteral("/articles/"));
        });
    // The stories of the home news feeds, as their links name them.
    for (const QString &feed : {QStringLiteral("stock-news"), QStringLiteral("market-news")})
        backend.route(SampleBackend::Method::Get, QStringLiteral("/articles/%1/{index}").arg(feed),
            [&clock, feed](const HttpRequest &request) {
                return articlePage(newsFeedStories(feed, clock.day()), request,
                    QStringLiteral("/articles/%1/").arg(feed));
            });
}

} // namespace orvex::sample
