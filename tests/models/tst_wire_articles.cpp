/*
 * Checks how wire articles, the detail wrapper and feed pages are read from JSON, which fallback
 * texts they display, and whether they survive being written and read again. Two policies meet
 * here: text and list fields of the wrong type throw JsonTypeError, while unreadable numbers,
 * flags and timestamps fall back to defaults. Tables in _data() slots drive the tests of the same
 * name. The expected display dates hold only where local time is more than three hours behind UTC,
 * so the time zone of the test run matters.
 */
#include "app/models/wire_articles.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The display summary expected for a morning article with no usable text of its own; since morning
// is also the default type, many rows share it.
const QString kMorningSummary
    = "Macro overview, pre-market movers, earnings, and key technical levels for today.";

// Returns the keys in the object's iteration order. The list comparisons in roundTrip() therefore
// check the order of the written keys as well as their presence.
QStringList keysOf(const json::Object &object)
{
    QStringList keys;
    for (const auto &member : object)
        keys << json::toQString(member.key());
    return keys;
}

} // namespace

class WireArticlesTest : public QObject {
    Q_OBJECT
private slots:
    void article_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("fields"); // id|type|status|tickers|unread|date display
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        // Fixes the defaults in one place: id 0, a completed morning article, no tickers, unread,
        // and no display date.
        QTest::newRow("empty object") << "{}"
                                      << "0|morning|completed||1|"
                                      << "Morning Market Briefing" << kMorningSummary;
        // Null and empty entries vanish, text is trimmed and upper-cased, and the number 7 becomes
        // text. The second key is not merged in once the first holds a list.
        QTest::newRow("tickers cleaned, second key ignored")
            << R"({"tickers_referenced":["aapl",null,""," msft ",7],"tickers":["x"]})"
            << "0|morning|completed|AAPL,MSFT,7|1|"
            << "Morning Market Briefing" << kMorningSummary;
        // Null counts as absent here, so the other key is used.
        QTest::newRow("null tickers fall to the twin")
            << R"({"tickers_referenced":null,"tickers":["x"]})"
            << "0|morning|completed|X|1|"
            << "Morning Market Briefing" << kMorningSummary;
        // Only a real boolean is taken as the flag. The text is ignored, and with neither a read
        // nor an archive date the article counts as unread.
        QTest::newRow("unread text is no flag") << R"({"unread":"false"})"
                                                << "0|morning|completed||1|"
                                                << "Morning Market Briefing" << kMorningSummary;
        // The text flag is ignored again, but this time the read date makes the article read.
        QTest::newRow("read article is not unread")
            << R"({"read_at":"2024-03-07T10:00:00Z","unread":"false"})"
            << "0|morning|completed||0|"
            << "Morning Market Briefing" << kMorningSummary;
        // An explicit boolean beats the state derived from the dates, so an archived article can
        // still be unread.
        QTest::newRow("unread flag wins over dates")
            << R"({"archived_at":"2024-03-07T10:00:00Z","unread":true})"
            << "0|morning|completed||1|"
            << "Morning Market Briefing" << kMorningSummary;
        // 03:00 UTC on 8 March is still 7 March in the expected local time. The empty display text
        // counts as missing, so the date is derived from generated_at.
        QTest::newRow("display date is the local calendar date")
            << R"({"generated_at":"2024-03-08T03:00:00Z","generated_at_display":""})"
            << "0|morning|completed||1|2024-03-07"
            << "Morning Market Briefing" << kMorningSummary;
        // Text from the server is kept with its surrounding spaces and takes precedence over the
        // derived date.
        QTest::newRow("server display kept as sent")
            << R"({"generated_at":"2024-03-07T23:30:00Z","generated_at_display":" Mar 7 "})"
            << "0|morning|completed||1| Mar 7 "
            << "Morning Market Briefing" << kMorningSummary;
        // Neither 5 nor "soon" is a timestamp. Both are treated as absent without an exception, so
        // the article also remains unread.
        QTest::newRow("unparsable time is absent") << R"({"generated_at":5,"read_at":"soon"})"
                                                   << "0|morning|completed||1|"
                                                   << "Morning Market Briefing" << kMorningSummary;
        // Type and status are trimmed but keep their case. Choosing the default title ignores
        // case, since "Changes" finds the rating texts, and a blank title counts as none.
        QTest::newRow("whole numbers and trimmed words")
            << R"({"id":"42","article_type":" Changes ","status":" FAILED ","title":"  "})"
            << "42|Changes|FAILED||1|"
            << "Executive & Rating Changes"
            << "Curated breakdown of analyst revisions, rating updates, and portfolio shifts.";
        // A numeric id is cut, so 3.9 becomes 3. Fractional text is treated differently, as the
        // next row shows.
        QTest::newRow("fraction truncates, fraction text is the default")
            << R"({"id":3.9,"article_type":"closing","title":" Wrap "})"
            << "3|closing|completed||1|"
            << "Wrap"
            << "End-of-day market wrap covering index moves, sector performance, and top volume "
               "drivers.";
        // The text "4.5" is not a whole number and gives id 0. An empty type that was sent is not
        // replaced by morning, so the general texts apply, and a body of bare tags leaves nothing
        // to summarise.
        QTest::newRow("present empty type stays empty")
            << R"({"id":"4.5","article_type":"","content":"<p></p> <br/>"})"
            << "0||completed||1|"
            << "Market Briefing"
            << "Market briefing and company updates.";
        QTest::newRow("summary, then snippet")
            << R"({"summary":null,"snippet":"  Short  ","content_html":"<p>Body</p>"})"
            << "0|morning|completed||1|"
            << "Morning Market Briefing"
            << "Short";
        // The body is used because the summary is blank. Tags are removed, and each run of
        // whitespace, including the no-break space, shrinks to one space.
        QTest::newRow("body collapsed to one line")
            << R"({"summary":" ","content_html":"<p>Hello</p>\n\n<p>big\u00a0 world</p>"})"
            << "0|morning|completed||1|"
            << "Morning Market Briefing"
            << "Hello big world";
    }

    void article()
    {
        QFETCH(QString, document);
        QFETCH(QString, fields);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        const OrvexWireArticle article = OrvexWireArticle::fromJson(test::jsonObject(document));
        // Joining the values into one string lets a table row state them compactly; the boolean is
        // printed as 1 or 0.
        const QString read = QStringList {QString::number(article.id()), article.articleType(),
            article.status(), article.tickers().join(QLatin1Char(',')),
            QString::number(article.unread()), article.generatedAtDisplay()}
                                 .join(QLatin1Char('|'));
        QCOMPARE(read, fields);
        QCOMPARE(article.displayTitle(), title);
        QCOMPARE(article.displaySummary(), summary);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("document");
        QTest::newRow("title") << "article"
                               << R"({"title":1})";
        QTest::newRow("tickers not a list") << "article"
                                            << R"({"tickers_referenced":"AAPL"})";
        QTest::newRow("twin tickers not a list") << "article"
                                                 << R"({"tickers":{"a":1}})";
        // The snippet is only looked at because there is no summary; laterAliasIsNotRead() covers
        // the opposite case.
        QTest::newRow("snippet after a missing summary") << "article"
                                                         << R"({"snippet":5})";
        QTest::newRow("body") << "article"
                              << R"({"content":[]})";
        QTest::newRow("display date") << "article"
                                      << R"({"generated_at_display":20240307})";
        // Without an "article" object the detail reader takes the article from the document
        // itself, so a bad status at the top level throws.
        QTest::newRow("flat article") << "detail"
                                      << R"({"status":1})";
        QTest::newRow("back url") << "detail"
                                  << R"({"back_url":false})";
        QTest::newRow("articles not a list") << "page"
                                             << R"({"articles":"x"})";
        QTest::newRow("view") << "page"
                              << R"({"current_view":1})";
        // An error inside one article fails the whole page. This differs from entries that are no
        // objects, which page_data() expects to be skipped.
        QTest::newRow("article inside a page") << "page"
                                               << R"({"articles":[{"status":true}]})";
    }

    void wrongTypesFail()
    {
        QFETCH(QString, reader);
        QFETCH(QString, document);
        // Parsing happens before the exception checks, so the expected exception can only come
        // from the reader under test.
        const json::Object object = test::jsonObject(document);
        if (reader == "article")
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, OrvexWireArticle::fromJson(object));
        else if (reader == "detail")
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, OrvexWireArticleDetail::fromJson(object));
        else
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, OrvexWireFeedPage::fromJson(object));
    }

    // The 5 and the empty list would throw if they were read. The test passes only if reading
    // stops at the first key that supplies a value.
    void laterAliasIsNotRead()
    {
        const OrvexWireArticle article = OrvexWireArticle::fromJson(
            test::jsonObject(R"({"summary":"S","snippet":5,"content_html":"B","content":[]})"));
        QCOMPARE(article.summary(), QStringLiteral("S"));
        QCOMPARE(article.contentHtml(), QStringLiteral("B"));
    }

    void summaryCut_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("summary");
        const QString ellipsis(QChar(0x2026));
        // The text is cut to 180 UTF-16 units and the ellipsis is added on top, giving 181.
        QTest::newRow("long body")
            << "<p>" + QString(400, 'a') + "</p>" << QString(180, 'a') + ellipsis;
        // Exactly 180 units fit, so nothing is cut and no ellipsis is added.
        QTest::newRow("exactly the length")
            << "<p>" + QString(180, 'a') + "</p>" << QString(180, 'a');
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The character outside the basic plane takes two units, here the 180th and 181st. Cutting
        // at 180 would leave half of it, so the cut moves back to 179.
        QTest::newRow("never splits a surrogate pair")
            << QString(179, 'a') + smile + "bbb" << QString(179, 'a') + ellipsis;
        // With 178 letters the pair ends exactly at unit 180 and is kept; the ellipsis stands for
        // the dropped "bbb".
        QTest::newRow("pair that fits")
            << QString(178, 'a') + smile + "bbb" << QString(178, 'a') + smile + ellipsis;
    }

    void summaryCut()
    {
        QFETCH(QString, body);
        QFETCH(QString, summary);
        OrvexWireArticle::Fields fields;
        // A blank summary forces displaySummary() to fall back to the body. Building from Fields
        // leaves the JSON reader out of this test.
        fields.summary = QStringLiteral("  ");
        fields.contentHtml = body;
        QCOMPARE(OrvexWireArticle(fields).displaySummary(), summary);
    }

    void page_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("read"); // articles|page|per page|total|pages|unread tab
        // The 5 and "x" are skipped, leaving one article. With no total sent, the total is the
        // number of articles read.
        QTest::newRow("defaults") << R"({"articles":[{"id":1},5,"x"]})"
                                  << "1|1|20|1|1|0";
        QTest::newRow("numbers as text")
            << R"({"page":"3","per_page":10.7,"total":"45","total_pages":5,"tab_counts":{"unread":"4"}})"
            << "0|3|10|45|5|4";
        // Tab counts of the wrong type read as zero instead of throwing. An empty page has a total
        // of 0 but still one page.
        QTest::newRow("counts that are not an object") << R"({"tab_counts":[1]})"
                                                       << "0|1|20|0|1|0";
    }

    void page()
    {
        QFETCH(QString, document);
        QFETCH(QString, read);
        const OrvexWireFeedPage page = OrvexWireFeedPage::fromJson(test::jsonObject(document));
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(page.articles().size())
                     .arg(page.page())
                     .arg(page.perPage())
                     .arg(page.total())
                     .arg(page.totalPages())
                     .arg(page.tabCounts().unread()),
            read);
    }

    void detail()
    {
        // The nested article wins over the id beside it, and a missing back URL gets the feed's
        // path.
        const auto nested = OrvexWireArticleDetail::fromJson(
            test::jsonObject(R"({"article":{"id":7},"id":8,"marked_read":true})"));
        QCOMPARE(nested.article().id(), 7);
        QVERIFY(nested.markedRead());
        QCOMPARE(nested.backUrl(), QStringLiteral("/orvexwire"));
        // An "article" that is no object is passed over and the document itself is read, giving id
        // 8. The text "true" does not set the flag.
        const auto flat = OrvexWireArticleDetail::fromJson(
            test::jsonObject(R"({"article":"x","id":8,"marked_read":"true","back_url":"/b"})"));
        QCOMPARE(flat.article().id(), 8);
        QVERIFY(!flat.markedRead());
        QCOMPARE(flat.backUrl(), QStringLiteral("/b"));
    }

    void archiveCopy()
    {
        const OrvexWireArticle article = OrvexWireArticle::fromJson(
            test::jsonObject(R"({"id":3,"title":"T","tickers":["a"]})"));
        const QDateTime when(QDate(2024, 3, 9), QTime(8, 0), Qt::UTC);
        // The source article is unread by default, so the false expected below has to come from
        // the copy being archived.
        const OrvexWireArticle archived = article.copyWith(when);
        QCOMPARE(archived.archivedAt(), when);
        QVERIFY(!archived.unread());
        // Comparing whole articles shows that archiving changes nothing but the date and the flag.
        // The ticker is upper-case because the JSON reader already converted it.
        OrvexWireArticle::Fields expected {.id = 3, .title = "T", .tickers = {"A"}};
        expected.archivedAt = when;
        expected.unread = false;
        QVERIFY(archived == OrvexWireArticle(expected));
    }

    void roundTrip()
    {
        // The input uses the alternative keys "tickers" and "content", fractional seconds and a
        // timestamp without a zone, so writing has something to normalise.
        const json::Object answer = test::jsonObject(R"({
            "articles":[
              {"id":1,"article_type":"closing","title":"T","status":"generating",
               "tickers":["aapl"],"generated_at":"2024-03-07T13:05:00.250Z","archived_at":null,
               "read_at":"2024-03-08 09:00","summary":"S","content":"<p>B</p>"},
              {"id":2,"generated_at":"2024-03-07T23:30:00Z","unread":false}],
            "page":2,"per_page":10,"total":12,"total_pages":2,"current_type":"closing",
            "current_view":"all","tab_counts":{"unread":1,"morning":2,"closing":3,"changes":4,
                                               "all":5,"archived":6}})");
        const OrvexWireFeedPage page = OrvexWireFeedPage::fromJson(answer);
        const json::Object written = page.toJson();
        QVERIFY(OrvexWireFeedPage::fromJson(written) == page);
        const json::Object &first = written.at("articles").as_array().at(0).as_object();
        // Whichever key was read, the output uses tickers_referenced and content_html, and it adds
        // the derived display date and unread flag.
        QCOMPARE(keysOf(first),
            QStringList({"id", "article_type", "title", "status", "tickers_referenced",
                "generated_at", "generated_at_display", "archived_at", "read_at", "unread",
                "summary", "content_html"}));
        // Milliseconds and the UTC marker must survive, or the page read back would differ.
        QCOMPARE(json::toQString(first.at("generated_at").as_string()),
            QStringLiteral("2024-03-07T13:05:00.250Z"));
        // A missing date is written as null, so its key stays in the object.
        QVERIFY(first.at("archived_at").is_null());
        // This display date was not in the input; it was derived from generated_at as a local date
        // and then written out.
        QCOMPARE(json::toQString(written.at("articles")
                                     .as_array()
                                     .at(1)
                                     .as_object()
                                     .at("generated_at_display")
                                     .as_string()),
            QStringLiteral("2024-03-07"));
        QCOMPARE(keysOf(written.at("tab_counts").as_object()),
            QStringList({"unread", "morning", "closing", "changes", "all", "archived"}));

        const auto detail = OrvexWireArticleDetail::fromJson(
            test::jsonObject(R"({"article":{"id":9},"marked_read":true,"back_url":"/x"})"));
        QVERIFY(OrvexWireArticleDetail::fromJson(detail.toJson()) == detail);
    }
};

ORVEX_TEST_MAIN(WireArticlesTest)
#include "tst_wire_articles.moc"
