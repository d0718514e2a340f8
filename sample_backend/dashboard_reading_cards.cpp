/*
 * Builds the feed's news section: the closing briefing, two headline lists, a digest and a look
 * back at a year-old note. For the lists, newest picks pointers to stories that pass a filter, and
 * headlines turns them into rows of one card. Those pointers lead into the story list given to
 * newest, so they are used up within the same expression and not stored. The digest and the note
 * draw on quotes and price bars for one subject each.
 */
#include "sample_backend/dashboard_cards.h"
#include "sample_backend/sample_news.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace orvex::sample {

namespace {

// The most stories one headline card shows.
constexpr std::size_t kHeadlines = 4;
// The newest briefing of the wire: the sample day's closing summary.
constexpr qint64 kClosingBriefingId = 145;

// One shared ticker is enough; with no companies the answer is false.
bool about(const SampleStory &story, const Companies &companies)
{
    return std::any_of(companies.begin(), companies.end(),
        [&](const SampleCompany *company) { return story.tickers.contains(company->symbol); });
}

boost::json::object headline(const SampleStory &story)
{
    // Only the first ticker is sent, which need not be the one that got the story chosen: a story
    // on AAA and BBB picked for a favourite BBB shows AAA. value(0) yields an empty string when
    // there are no tickers, where indexing would be out of range.
    boost::json::object json {{"title", jsonString(story.title)}, {"url", jsonString(story.url)},
        {"source", jsonString(story.site)}, {"symbol", textOrNull(story.tickers.value(0))},
        {"published_at", isoUtc(story.published)}, {"text", jsonString(story.text)}};
    if (!story.image.isEmpty())
        json["image"] = jsonString(story.image);
    return json;
}

// The card takes the time of its first story. With no stories it is still made, with an empty list
// and an invalid time, which dashboardCard leaves out and the route later fills with the day's
// close.
boost::json::object headlines(const char *kind, const QString &id, const QString &title,
    const std::vector<const SampleStory *> &stories)
{
    boost::json::array rows;
    for (const SampleStory *story : stories)
        rows.push_back(headline(*story));
    return dashboardCard(id, kind, title, {{"headlines", std::move(rows)}},
        {.link = QStringLiteral("/news"),
            .occurredAt = stories.empty() ? QDateTime() : stories.front()->published});
}

// Nothing is sorted here: the first matches in list order win, so the result is the newest only if
// the given list runs from newest to oldest. Law-firm stories are passed over and do not use up a
// place.
std::vector<const SampleStory *> newest(
    const std::vector<SampleStory> &stories, const std::function<bool(const SampleStory &)> &keep)
{
    std::vector<const SampleStory *> chosen;
    for (const SampleStory &story : stories) {
        if (chosen.size() < kHeadlines && !story.lawFirm && keep(story))
            chosen.push_back(&story);
    }
    return chosen;
}

boost::json::object closingBriefing(bool read, QDate today)
{
    const SampleQuote index = dayQuote(QStringLiteral("^OX500"), today);
    return dashboardCard(QStringLiteral("orvexwire-%1").arg(kClosingBriefingId),
        "orvexwire_briefing",
        QStringLiteral("Closing Market Summary: %1")
            .arg(QLocale::c().toString(today, QStringLiteral("MMM d"))),
        {{"article_type", "closing"}, {"read", read}, {"briefing_id", kClosingBriefingId}},
        {.link = QStringLiteral("/orvexwire/%1").arg(kClosingBriefingId),
            .body
            = QStringLiteral("The Orvex 500 closed at %1 (%2); how the session went and "
                             "what moved the market.")
                  .arg(QString::number(index.price, 'f', 2), percentText(index.changePercent)),
            .occurredAt = easternTime(today, 16, 30)});
}

boost::json::object newsDigest(const SampleCompany &company, QDate today)
{
    const SampleQuote quote = dayQuote(company.symbol, today);
    const auto mentions
        = [&](const SampleStory &story) { return story.tickers.contains(company.symbol); };
    const std::vector<SampleStory> &stock = stockStories(today);
    const std::vector<SampleStory> &market = marketStories(today);
    // The whole lists are counted, law-firm stories included, so the number can exceed what the
    // headline cards show. A story present in both lists counts twice.
    const auto count = std::count_if(stock.begin(), stock.end(), mentions)
        + std::count_if(market.begin(), market.end(), mentions);
    // An unchanged price counts as rising. A fall gives the neutral wording, not a negative one.
    const bool rising = quote.changePercent >= 0;
    // The body fills its places in a single arg call, so a percent sign inside an inserted name is
    // not taken for another place. Growth is held as a fraction: 0.08 prints as 8, and the percent
    // sign after the fifth place stays as text.
    return dashboardCard(
        QStringLiteral("digest-%1-%2").arg(company.symbol, today.toString(Qt::ISODate)),
        "news_digest", QStringLiteral("What the news says about %1").arg(company.name),
        {{"thesis_change", rising ? "IMPROVING" : "UNCHANGED"},
            {"sentiment", rising ? "BULLISH" : "NEUTRAL"}, {"impact", "MEDIUM"},
            {"articles_analyzed", count}, {"lookback", "7d"}},
        {.symbol = company.symbol,
            .body = QStringLiteral("Coverage this week centred on %1's plans under %2 and on the "
                                   "shares, which closed at %3 (%4). Nothing reported changes "
                                   "the long-term case; revenue growth of about %5% a year "
                                   "remains the main driver.")
                        .arg(company.name, company.ceo, moneyText(quote.price),
                            percentText(quote.changePercent),
                            QString::number(company.revenueGrowth * 100, 'f', 0)),
            .occurredAt = easternTime(today, 17, 0)});
}

boost::json::object noteAnniversary(const SampleCompany &company, QDate today)
{
    const QDate written = today.addYears(-1);
    // Reaches back a week so that an anniversary on a weekend or holiday still finds an earlier
    // close; the last bar is taken as the nearest one.
    const auto bars
        = SampleUniverse::instance().dailyBars(company.symbol, written.addDays(-7), written);
    const double then = bars.empty() ? 0 : bars.back().close;
    const double now = dayQuote(company.symbol, today).price;
    boost::json::object payload {{"note_preview",
        jsonString(QStringLiteral("%1 looks steady at %2: %3 and a dividend the cash flow "
                                  "covers. Worth adding on weakness.")
                       .arg(company.name, moneyText(then), company.industry.toLower()))}};
    // Without bars the old price is 0 and the change is left out, since dividing by it has no
    // meaning. From 80 then to 92 now gives 15.
    if (then > 0)
        payload["change_percent"] = cents((now / then - 1) * 100);
    return dashboardCard(
        QStringLiteral("note-%1-%2").arg(company.symbol, written.toString(Qt::ISODate)),
        "note_anniversary", QStringLiteral("A year ago you wrote about %1").arg(company.name),
        std::move(payload),
        {.symbol = company.symbol,
            .link = QStringLiteral("/stock/") + company.symbol,
            .occurredAt = easternTime(today, 6, 30)});
}

} // namespace

boost::json::array readingCards(
    const Companies &favorites, const Companies &subjects, bool briefingRead, QDate today)
{
    boost::json::array cards;
    cards.push_back(closingBriefing(briefingRead, today));
    const QString day = today.toString(Qt::ISODate);
    if (!favorites.empty())
        cards.push_back(headlines("favorite_headlines", QStringLiteral("favorite-news-") + day,
            QStringLiteral("News about your favorites"),
            newest(stockStories(today),
                [&](const SampleStory &story) { return about(story, favorites); })));
    cards.push_back(headlines("market_headlines", QStringLiteral("market-news-") + day,
        QStringLiteral("Market news"),
        newest(marketStories(today), [](const SampleStory &) { return true; })));
    // The remainder keeps the positions in range for short lists and needs a non-empty one. Six
    // subjects give the second and third company, two give the second and first, and a single one
    // gets both cards.
    if (!subjects.empty()) {
        cards.push_back(newsDigest(*subjects[1 % subjects.size()], today));
        cards.push_back(noteAnniversary(*subjects[2 % subjects.size()], today));
    }
    return cards;
}

} // namespace orvex::sample
