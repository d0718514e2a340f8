/*
 * Pins down how stories, news pages and quotes are read from JSON, and how a story's age is
 * worded. Each data function supplies rows of input and expected text, and the test of the same
 * name parses the input and flattens the result into one string, so a failing row shows every
 * field at once. Reading is lenient throughout: a value of the wrong type counts as absent and
 * does not make the parse fail. Several expected times and dates hold only when the local time
 * zone is New York.
 */
#include "app/markets/news_article.h"
#include "app/markets/news_page.h"
#include "app/markets/news_quote.h"
#include "app/shared/relative_news_time.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Keeps an absent value apart from an empty one, which would look the same in the joined text.
QString orNone(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

QString orNone(const std::optional<QUrl> &url)
{
    return url ? url->toString() : QStringLiteral("<none>");
}

QString orNone(const std::optional<double> &number)
{
    return number ? QString::number(*number) : QStringLiteral("-");
}

// "SYMBOL=price/change/percent" for each quote, in symbol order.
QString quotesText(const NewsQuotes &quotes)
{
    QStringList entries;
    for (auto it = quotes.cbegin(); it != quotes.cend(); ++it)
        entries << it.key() + QLatin1Char('=') + orNone(it->price) + QLatin1Char('/')
                + orNone(it->change) + QLatin1Char('/') + orNone(it->changePercent);
    return entries.join(QLatin1Char(' '));
}

} // namespace

class NewsModelsTest : public QObject {
    Q_OBJECT
private slots:
    void storyReading_data()
    {
        // The JSON is kept as text, so that a row can also hold values of the wrong type.
        QTest::addColumn<QString>("document");
        // title|url|text|image|site|tickers|law firm
        QTest::addColumn<QString>("fields");
        QTest::newRow("empty object") << "{}"
                                      << "|||<none>|<none>||0";
        // The flag is the text "true", not a JSON boolean, and therefore reads as 0.
        QTest::newRow("wrong types read as absent")
            << R"({"title":5,"url":[],"text":{},"image":1,"site":true,"tickers":"AAPL",)"
               R"("is_law_firm_news":"true"})"
            << "|||<none>|<none>||0";
        // Of six entries three remain: " aapl " is trimmed and upper-cased, while the empty text,
        // the number and the null are dropped.
        QTest::newRow("tickers cleaned, upper-cased, repeats kept")
            << R"({"tickers":[" aapl ","",3,null,"msft","AAPL"],"is_law_firm_news":true})"
            << "|||<none>|<none>|AAPL,MSFT,AAPL|1";
        // Blanks and line breaks survive parsing, and an empty image stays present as empty text
        // instead of becoming absent. Trimming happens later, in the accessors for links, source
        // and summary.
        QTest::newRow("texts as sent")
            << R"({"title":" Up ","url":" https://x.com/a ","text":"a\n b","image":"","site":" "})"
            << " Up | https://x.com/a |a\n b|| ||0";
    }
    void storyReading()
    {
        QFETCH(QString, document);
        QFETCH(QString, fields);
        const NewsArticle story = NewsArticle::fromJson(test::jsonObject(document));
        // The order has to match the column layout given in the data function; the flag prints as
        // 0 or 1.
        const QString read = QStringList {story.title(), story.url(), story.text(),
            orNone(story.image()), orNone(story.site()), story.tickers().join(QLatin1Char(',')),
            QString::number(story.isLawFirmNews())}
                                 .join(QLatin1Char('|'));
        QCOMPARE(read, fields);
    }

    void storyLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("opensInApp");
        QTest::addColumn<QString>("source");
        QTest::newRow("https with www")
            << "https://www.wire.example/a?b=1"
            << ""
            << "https://www.wire.example/a?b=1" << true << "wire.example";
        QTest::newRow("surrounding blanks trimmed")
            << "  https://news.example/x  "
            << ""
            << "https://news.example/x" << true << "news.example";
        QTest::newRow("http opens outside") << "http://www.www.example/"
                                            << ""
                                            << "http://www.www.example/" << false << "www.example";
        // QUrl lower-cases the scheme, so the uri differs from the text that was sent.
        QTest::newRow("upper-case scheme") << "HTTPS://news.example/"
                                           << ""
                                           << "https://news.example/" << true << "news.example";
        // A link with any scheme but http or https yields no uri, and without a uri or a site
        // there is no source to name either.
        QTest::newRow("ftp") << "ftp://files.example/a"
                             << ""
                             << "<none>" << false << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << ""
                                << "<none>" << false << "";
        QTest::newRow("https without host") << "https:///path"
                                            << ""
                                            << "<none>" << false << "";
        // A relative link gives no uri, yet the site still names the source, with its outer blanks
        // removed.
        QTest::newRow("relative") << "/story/1"
                                  << " Daily Ledger "
                                  << "<none>" << false << "Daily Ledger";
        QTest::newRow("site wins over host") << "https://www.wire.example/"
                                             << "Wire"
                                             << "https://www.wire.example/" << true << "Wire";
        // Blanks alone do not count as a site name, so the host is used.
        QTest::newRow("blank site falls to host")
            << "https://wire.example/"
            << "   "
            << "https://wire.example/" << true << "wire.example";
    }
    void storyLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, site);
        QFETCH(QString, uri);
        QFETCH(bool, opensInApp);
        QFETCH(QString, source);
        boost::json::object object {{"url", json::toStdString(url)}};
        // Rows with an empty site leave the key out altogether, which tests a missing site; the
        // row with three blanks tests one that is present but blank.
        if (!site.isEmpty())
            object["site"] = json::toStdString(site);
        const NewsArticle story = NewsArticle::fromJson(object);
        QCOMPARE(orNone(story.uri()), uri);
        QCOMPARE(story.opensInApp(), opensInApp);
        QCOMPARE(story.source(), source);
    }

    void storySummary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");
        QTest::newRow("runs of white space") << "  Shares\trose\n\n  3% \r\n"
                                             << "Shares rose 3%";
        QTest::newRow("single spaces") << "Shares rose 3%"
                                       << "Shares rose 3%";
        QTest::newRow("space at the ends") << " Shares rose "
                                           << "Shares rose";
        QTest::newRow("two spaces") << "Shares  rose"
                                    << "Shares rose";
        // There is no run to shorten here, but the tab must still become a space; a check that
        // looks only for doubled blanks would miss it.
        QTest::newRow("one tab") << "Shares\trose"
                                 << "Shares rose";
        QTest::newRow("space before a line break") << "Shares \nrose"
                                                   << "Shares rose";
        // QChar::isSpace counts U+00A0 as white space, so collapsing with QString::simplified
        // would turn it into a plain space and fail this row.
        QTest::newRow("no-break space kept")
            << QStringLiteral("Shares\u00a0rose") << QStringLiteral("Shares\u00a0rose");
    }
    void storySummary()
    {
        QFETCH(QString, text);
        QFETCH(QString, summary);
        QCOMPARE(NewsArticle::fromJson({{"text", json::toStdString(text)}}).summary(), summary);
    }

    void storyImage()
    {
        const NewsArticle story = NewsArticle::fromJson({{"image", " https://img.example/p.png "}});
        QCOMPARE(orNone(story.imageUri()), "https://img.example/p.png");
        // Blank text, inline data, an address without a scheme and ftp are all refused as image
        // addresses.
        for (const char *image :
            {"  ", "data:image/png;base64,AA", "//img.example/p.png", "ftp://img.example/p"})
            QCOMPARE(orNone(NewsArticle::fromJson({{"image", image}}).imageUri()), "<none>");
        QCOMPARE(orNone(NewsArticle::fromJson({}).imageUri()), "<none>");
    }

    void storyTimes_data()
    {
        // The column holds raw JSON, hence the inner quotes, so that one row can pass a bare
        // number.
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("utc");
        QTest::newRow("zoned") << R"("2024-03-07T15:30:00Z")"
                               << "2024-03-07T15:30:00Z";
        // A time without a zone is read as local: 10:30 in New York is 15:30 UTC, five hours ahead
        // in early March before summer time begins.
        QTest::newRow("blank separator, local") << R"("2024-03-07 10:30:00")"
                                                << "2024-03-07T15:30:00Z";
        // A bare date means local midnight, which is 05:00 UTC on that day.
        QTest::newRow("date only, local midnight") << R"("2024-03-07")"
                                                   << "2024-03-07T05:00:00Z";
        QTest::newRow("unparsable") << R"("yesterday")"
                                    << "";
        // A publication time must be text; a JSON number gives no time.
        QTest::newRow("number") << "1709825400"
                                << "";
    }
    void storyTimes()
    {
        QFETCH(QString, published);
        QFETCH(QString, utc);
        const auto time
            = NewsArticle::fromJson({{"published_date", test::jsonValue(published)}}).publishedAt();
        QCOMPARE(time ? time->toUTC().toString(Qt::ISODate) : QString(), utc);
    }

    void storyFromLink()
    {
        const NewsArticle bare = NewsArticle::fromLink("https://wire.example/a");
        // Without a title the link itself serves as one, so the story still has something to show.
        QCOMPARE(bare.title(), "https://wire.example/a");
        QCOMPARE(bare.url(), "https://wire.example/a");
        QVERIFY(bare.text().isEmpty() && !bare.site() && !bare.image() && !bare.publishedAt());
        QVERIFY(bare.tickers().isEmpty() && !bare.isLawFirmNews());
        const NewsArticle named = NewsArticle::fromLink("https://wire.example/a", "Rates", "Wire");
        QCOMPARE(named.title(), "Rates");
        QCOMPARE(named.source(), "Wire");
    }

    void page_data()
    {
        QTest::addColumn<QString>("document");
        // stories|has more|next offset|filter|cursor
        QTest::addColumn<QString>("fields");
        QTest::newRow("empty object") << "{}"
                                      << "0|0|0|0|<none>";
        // The 7 among the stories is skipped, which leaves two, and the blanks around the cursor
        // are kept because it has to go back to the server unchanged.
        QTest::newRow("full page")
            << R"({"news":[{"title":"a"},7,{"title":"b"}],"has_more":true,"next_offset":40,)"
               R"("filter_law_firm_news":true,"cursor":" c1 "})"
            << "2|1|40|1| c1 ";
        QTest::newRow("fraction truncated") << R"({"next_offset":40.9})"
                                            << "0|0|40|0|<none>";
        // Page fields are strict about types: the text "40" is not an offset, and the number 1 is
        // not a flag.
        QTest::newRow("texts are no numbers or flags")
            << R"({"next_offset":"40","has_more":"true","filter_law_firm_news":1})"
            << "0|0|0|0|<none>";
        // An empty cursor counts as no cursor, and a single story object in place of a list gives
        // no stories.
        QTest::newRow("empty cursor absent") << R"({"cursor":"","news":{"title":"x"}})"
                                             << "0|0|0|0|<none>";
        QTest::newRow("cursor not text") << R"({"cursor":12})"
                                         << "0|0|0|0|<none>";
    }
    void page()
    {
        QFETCH(QString, document);
        QFETCH(QString, fields);
        const NewsPage page = NewsPage::fromJson(test::jsonObject(document));
        const QString read = QStringList {QString::number(page.news().size()),
            QString::number(page.hasMore()), QString::number(page.nextOffset()),
            QString::number(page.filterLawFirmNews()), orNone(page.cursor())}
                                 .join(QLatin1Char('|'));
        QCOMPARE(read, fields);
    }

    void quotes_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("quotes");
        // Quote values, unlike the page's offset, may arrive as text: " 189.5 " reads as 189.5,
        // and null as absent.
        QTest::newRow("lenient numbers, key upper-cased")
            << R"({"aapl":{"price":" 189.5 ","change":null,"change_percent":-1.25}})"
            << "AAPL=189.5/-/-1.25";
        QTest::newRow("list gives none") << R"([{"price":1}])"
                                         << "";
        QTest::newRow("text gives none") << R"("AAPL")"
                                         << "";
        // A price that cannot be parsed is dropped by itself, so the entry keeps its change of
        // 0.5. The key is upper-cased but keeps its blanks.
        QTest::newRow("non-object entries skipped, key not trimmed")
            << R"({"MSFT":1," ibm ":{"price":"n/a","change":0.5}})"
            << " IBM =-/0.5/-";
        // All three keys become NVDA, and the last one in the document sets the price.
        QTest::newRow("later case-twin wins")
            << R"({"nvda":{"price":1},"NVDA":{"price":2},"Nvda":{"price":3}})"
            << "NVDA=3/-/-";
    }
    void quotes()
    {
        QFETCH(QString, document);
        QFETCH(QString, quotes);
        const json::Value value = test::jsonValue(document);
        QCOMPARE(quotesText(parseNewsQuotes(&value)), quotes);
        // The same value is read once more as part of a page, so both ways in must agree.
        const NewsPage page = NewsPage::fromJson({{"stock_quotes", value}});
        QCOMPARE(quotesText(page.quotes()), quotes);
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("label");
        // A negative age puts the story ahead of now, as a fast publisher clock might; it reads as
        // "just now" rather than as a negative number.
        QTest::newRow("a minute in the future") << qint64(-60) << "just now";
        QTest::newRow("59 s") << qint64(59) << "just now";
        QTest::newRow("1 min") << qint64(60) << "1m ago";
        // Units are cut off, not rounded: 3599 seconds is still 59 minutes.
        QTest::newRow("59 min 59 s") << qint64(3599) << "59m ago";
        QTest::newRow("60 min") << qint64(3600) << "1h ago";
        QTest::newRow("23 h 59 min") << qint64(86340) << "23h ago";
        QTest::newRow("24 h") << qint64(86400) << "1d ago";
        QTest::newRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << "6d ago";
        // From seven days on the label is a date, and the year is added only when it differs from
        // the current one. 200 days before 10 June 2024 is 23 November 2023.
        QTest::newRow("7 d, same year") << qint64(7 * 86400) << "Jun 3";
        QTest::newRow("last year") << qint64(200 * 86400) << "Nov 23, 2023";
    }
    void relativeTime()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, label);
        const QDateTime now(QDate(2024, 6, 10), QTime(16, 0), Qt::UTC);
        QCOMPARE(relativeNewsTime(now.addSecs(-ageSeconds), now), label);
    }

    void relativeTimeUsesLocalDates()
    {
        // 03:00 UTC on 1 January is still New Year's Eve in New York.
        const QDateTime time(QDate(2024, 1, 1), QTime(3, 0), Qt::UTC);
        // Thirty days later it is January 2024, so the local date falls in the previous year and
        // the year is shown. Going by the UTC date would give 1 January with no year.
        QCOMPARE(relativeNewsTime(time, time.addDays(30)), "Dec 31, 2023");
        QCOMPARE(relativeNewsTime(std::nullopt, time), "");
    }
};

ORVEX_TEST_MAIN(NewsModelsTest)
#include "tst_news_models.moc"
