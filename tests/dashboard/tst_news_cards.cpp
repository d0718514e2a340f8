/*
 * Checks the news side of the dashboard: headline parsing, article address rules, and the
 * headline, briefing, digest and note cards. Payloads are written as single-quoted JSON, converted
 * by small helpers and turned into cards that share the id n1, so widgets can be found by names
 * built from it. Pure helpers are compared directly with table rows, while builders are run and
 * their child widgets inspected. Taps are recorded in ScopeCalls, with articles and ordinary links
 * kept in separate lists.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/news_cards.h"
#include "app/ui/stock_row.h"
#include "tests/dashboard/dashboard_card_fixture.h"
#include "tests/support/test_main.h"

#include <QLayout>

using namespace orvex;
using namespace orvex::test;

namespace {

// A fixed current time passed to the row options keeps the tests independent of the machine's
// clock.
const QDateTime kNow(QDate(2025, 1, 5), QTime(15, 0), Qt::UTC);

// The JSON texts below are written with single quotes.
QByteArray doubleQuoted(QByteArray text)
{
    // Every single quote is replaced, including those inside values, so the test texts cannot
    // contain an apostrophe.
    return text.replace('\'', '"');
}

// Extra fields are spliced in as bare members without braces or a leading comma. For example,
// 'symbol':'AAPL' lands between the title and the payload. The payload itself must be a complete
// JSON value.
DashboardCard card(const QByteArray &kind, const QByteArray &fields, const QByteArray &payload)
{
    const QByteArray extra = fields.isEmpty() ? QByteArray() : "," + fields;
    return dashboardCard(doubleQuoted("{'id':'n1','kind':'" + kind + "','title':'Title'" + extra
        + ",'payload':" + payload + "}"));
}

// The parse result is dereferenced directly, so the text must be valid JSON. It need not be a
// list: one table row passes an object to show that it yields no headlines.
QList<DashboardHeadline> headlines(const QByteArray &list)
{
    const std::optional<json::Value> value = json::parse(doubleQuoted(list).toStdString());
    return DashboardHeadline::parseAll(&*value);
}

} // namespace

// Tables use empty cells for things that must be absent, and the test slots translate them into
// checks for a missing widget, handler or optional.
class NewsCardsTest : public QObject {
    Q_OBJECT
private slots:
    void parseHeadlines_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("titles");
        // None of the four elements has a usable title: one has only an address, one a blank
        // title, one is a plain string and one has a number.
        QTest::newRow("unusable elements")
            << QByteArray("[{'url':'ftp:a'},{'title':'  '},'Plain',{'title':7}]") << QStringList {};
        QTest::newRow("not a list") << QByteArray("{'title':'One'}") << QStringList {};
        // The null between the two headlines is skipped without ending the parse, so both
        // neighbours survive in their original order.
        QTest::newRow("titles trimmed, order kept")
            << QByteArray("[{'title':' One '},null,{'title':'Two'}]") << QStringList {"One", "Two"};
    }
    void parseHeadlines()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, titles);
        QStringList parsed;
        for (const DashboardHeadline &headline : headlines(list))
            parsed << headline.title;
        QCOMPARE(parsed, titles);
    }

    // The two headlines take opposite paths. In the first, blank text falls back to the trimmed
    // summary, and the empty symbol and blank image become absent. In the second, text wins over
    // the summary and the padded image address is trimmed.
    void headlineFields()
    {
        const QList<DashboardHeadline> parsed
            = headlines("[{'title':'A','text':'   ','summary':' S ','symbol':'','image':'  ',"
                        "'published_at':'2025-01-04T12:00:00Z','source':7,'url':'https://x.com/a'},"
                        "{'title':'B','text':' T ','summary':'S','symbol':'MSFT','image':' "
                        "https://i.com/p.jpg ',"
                        "'published_at':'yesterday','source':'Wire'}]");
        QCOMPARE(parsed.size(), 2);
        QCOMPARE(parsed[0].text, QStringLiteral("S"));
        QVERIFY(!parsed[0].symbol && !parsed[0].image);
        // A source that is not text becomes an empty string, not the text "7".
        QCOMPARE(parsed[0].source, QString());
        QCOMPARE(parsed[0].publishedAt, QDateTime(QDate(2025, 1, 4), QTime(12, 0), Qt::UTC));
        QCOMPARE(parsed[1].text, QStringLiteral("T"));
        QCOMPARE(parsed[1].symbol, QStringLiteral("MSFT"));
        QCOMPARE(parsed[1].image, QStringLiteral("https://i.com/p.jpg"));
        // A date that cannot be parsed leaves the time unset but does not cost the headline its
        // place in the list.
        QVERIFY(!parsed[1].publishedAt);
        QCOMPARE(parsed[1].url, QString());
    }

    // An address is openable only with an http or https scheme and a host. The rows vary one
    // condition at a time around that rule.
    void openableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https with a host") << "https://news.example.com/a?b=1" << true;
        QTest::newRow("http with a host") << "http://news.example.com/a" << true;
        QTest::newRow("ftp") << "ftp://news.example.com/a" << false;
        // The third slash starts the path straight away, leaving the host empty.
        QTest::newRow("https without a host") << "https:///a" << false;
        QTest::newRow("a bare path") << "/news/a" << false;
        // The scheme is matched in lower case only, so this address is refused although its host
        // is fine.
        QTest::newRow("upper-case scheme") << "HTTPS://news.example.com/a" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableArticleAddress(address), openable);
    }

    void headlineRows_data()
    {
        QTest::addColumn<QByteArray>("headline");
        QTest::addColumn<bool>("showSymbol");
        QTest::addColumn<QString>("symbol"); // empty: none shown
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<QString>("source"); // what the article opens with; empty: none
        QTest::newRow("market row with symbol and source")
            << QByteArray("{'title':'T','url':'https://x.com/a','symbol':'AAPL','source':'Wire'}")
            << true << "AAPL" << true << "Wire";
        // The symbol is present in the data but suppressed by the flag. The empty source must
        // reach the article as no value at all, not as an empty string.
        QTest::newRow("favourites row hides the symbol, empty source opens without one")
            << QByteArray("{'title':'T','url':'https://x.com/a','symbol':'AAPL','source':''}")
            << false << "" << true << "";
        QTest::newRow("unopenable address")
            << QByteArray("{'title':'T','url':'ftp://x.com/a'}") << true << "" << false << "";
    }
    // Rows are tested through their options, without building a widget, so the tap handler is
    // called directly.
    void headlineRows()
    {
        QFETCH(QByteArray, headline);
        QFETCH(bool, showSymbol);
        QFETCH(QString, symbol);
        QFETCH(bool, tappable);
        QFETCH(QString, source);
        ScopeCalls calls;
        const NewsCardOptions options = headlineRowOptions(
            headlines("[" + headline + "]").first(), calls.scope(), showSymbol, kNow);
        QCOMPARE(options.variant, NewsCardVariant::row);
        QCOMPARE(options.openLabel, QStringLiteral("Read article"));
        QCOMPARE(options.symbol.value_or(QString()), symbol);
        // An address that cannot be opened leaves the handler empty. Such rows stop here, as there
        // is nothing to call.
        QCOMPARE(bool(options.onTap), tappable);
        if (!tappable)
            return;
        options.onTap();
        QCOMPARE(calls.articles.size(), 1);
        QCOMPARE(calls.articles[0].address, QStringLiteral("https://x.com/a"));
        QCOMPARE(calls.articles[0].title, QStringLiteral("T"));
        // The first comparison treats an absent source and an empty one alike; the next one tells
        // them apart by requiring a value only when the table names a source.
        QCOMPARE(calls.articles[0].source.value_or(QString()), source);
        QCOMPARE(calls.articles[0].source.has_value(), !source.isEmpty());
    }

    void headlineCards_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("rows");
        QTest::newRow("market") << QByteArray("market_headlines")
                                << QByteArray("{'headlines':[{'title':'A'},{'title':'B'}]}") << 2;
        // An empty title, a plain string and an entry with only an address are all unusable, so
        // the card is left with its title.
        QTest::newRow("favourites without usable headlines")
            << QByteArray("favorite_headlines")
            << QByteArray("{'headlines':[{'title':''},'x',{'url':'https://a.com'}]}") << 0;
    }
    // The builder is looked up by kind instead of being named, so the registration of both
    // headline kinds is covered too.
    void headlineCards()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, payload);
        QFETCH(int, rows);
        ScopeCalls calls;
        const DashboardCardBuilder build = dashboardCardBuilder(QString::fromLatin1(kind));
        std::unique_ptr<QWidget> content(build(card(kind, {}, payload), calls.scope(), nullptr));
        // Positions 0 to 2 are probed although no table row expects more than two headlines, so
        // one row too many would be noticed. With two headlines the layout holds four items:
        // title, gap and both rows.
        for (int at = 0; at < 3; ++at) {
            QCOMPARE(bool(content->findChild<NewsCard *>(
                         QStringLiteral("dashboard-headline-n1-%1").arg(at))),
                at < rows);
        }
        QVERIFY(showsText(*content, QStringLiteral("Title")));
        // The title row alone, without the gap below it, when nothing follows.
        QCOMPARE(content->layout()->count(), rows == 0 ? 1 : 2 + rows);
    }

    void briefing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("unread");
        QTest::newRow("closing, read") << QByteArray("{'article_type':'closing','read':true}")
                                       << "ORVEXWIRE CLOSING BRIEFING" << false;
        // Two strict readings in one row: the upper-case type does not match "closing" and falls
        // back to the morning label, and the text 'true' is not a boolean, so the briefing stays
        // unread.
        QTest::newRow("read as text is unread")
            << QByteArray("{'article_type':'CLOSING','read':'true'}")
            << "ORVEXWIRE MORNING BRIEFING" << true;
        QTest::newRow("nothing said") << QByteArray("{}") << "ORVEXWIRE MORNING BRIEFING" << true;
    }
    // An empty scope is enough here because nothing in the test is tapped.
    void briefing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QFETCH(bool, unread);
        std::unique_ptr<QWidget> content(
            buildOrvexWireBriefing(card("orvexwire_briefing", {}, payload), {}, nullptr));
        QCOMPARE(content->objectName(), QStringLiteral("dashboard-briefing-n1"));
        QVERIFY(showsText(*content, label));
        auto *dot = content->findChild<QWidget *>(QStringLiteral("dashboard-briefing-unread-n1"));
        QCOMPARE(dot != nullptr, unread);
        if (dot)
            QCOMPARE(dot->toolTip(), QStringLiteral("Unread"));
    }

    // The line starts with a fixed part and appends each usable detail after a separator. Details
    // that are missing or unusable vanish together with their separator.
    void digestMeta_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("meta");
        QTest::newRow("everything") << QByteArray(
            "{'sentiment':'VERY_BULLISH','impact':'HIGH','articles_analyzed':12,"
            "'lookback':'7d'}") << "AI summary · Very bullish · High impact · 12 articles · 7 days";
        QTest::newRow("one article, one day")
            << QByteArray("{'articles_analyzed':1,'lookback':'1d'}")
            << "AI summary · 1 article · 1 day";
        // Fractions are cut off, not rounded, so 2.9 gives 2 articles.
        QTest::newRow("2.9 articles")
            << QByteArray("{'articles_analyzed':2.9}") << "AI summary · 2 articles";
        // Zero and negative counts are left out altogether instead of being shown as "0 articles".
        QTest::newRow("0 articles") << QByteArray("{'articles_analyzed':0}") << "AI summary";
        QTest::newRow("-3 articles") << QByteArray("{'articles_analyzed':-3}") << "AI summary";
        // The digits are kept as text, and only "1" takes the singular, so "01" gives "01 days".
        QTest::newRow("leading zero kept")
            << QByteArray("{'lookback':'01d'}") << "AI summary · 01 days";
        // Only a lower-case d after the number is spelled out as days; other non-empty forms are
        // shown unchanged.
        QTest::newRow("upper-case D as it is")
            << QByteArray("{'lookback':'7D'}") << "AI summary · 7D";
        QTest::newRow("weeks as they are") << QByteArray("{'lookback':'2w'}") << "AI summary · 2w";
        // Sentiment and impact must match known upper-case labels exactly, so "bullish" is ignored
        // just like the unknown "EXTREME".
        QTest::newRow("unknown and lower-case labels")
            << QByteArray("{'sentiment':'bullish','impact':'EXTREME','lookback':''}")
            << "AI summary";
    }
    void digestMeta()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, meta);
        QCOMPARE(digestMetaLine(card("news_digest", {}, payload)), meta);
    }

    // The button appears when the card has a link or a symbol. The symbol supplies the label and,
    // failing a link, the target; a link without a symbol gets the generic "Open stock".
    void digestCard_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("open"); // empty: no button
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("thesis"); // empty: no pill
        QTest::addColumn<QColor>("thesisColour");
        // The lower-case thesis value is not recognised, so no pill is made and the colour cell is
        // never compared.
        QTest::newRow("no link, no symbol")
            << QByteArray() << QByteArray("{'thesis_change':'improving'}") << ""
            << ""
            << "" << QColor();
        QTest::newRow("symbol only") << QByteArray("'symbol':'AAPL','web_url':'https://w.com/a'")
                                     << QByteArray("{'thesis_change':'IMPROVING'}") << "Open AAPL"
                                     << "/stock/AAPL"
                                     << "Thesis improving" << positive();
        QTest::newRow("link without a symbol")
            << QByteArray("'link':'/news/digest/9'")
            << QByteArray("{'thesis_change':'DETERIORATING'}") << "Open stock"
            << "/news/digest/9"
            << "Thesis deteriorating" << negative();
        // With both present, the link decides the target while the symbol still names the button:
        // "Open MSFT" leads to /x, not /stock/MSFT.
        QTest::newRow("unchanged") << QByteArray("'symbol':'MSFT','link':'/x'")
                                   << QByteArray("{'thesis_change':'UNCHANGED'}") << "Open MSFT"
                                   << "/x"
                                   << "Thesis unchanged" << muted();
    }
    void digestCard()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, payload);
        QFETCH(QString, open);
        QFETCH(QString, link);
        QFETCH(QString, thesis);
        QFETCH(QColor, thesisColour);
        ScopeCalls calls;
        const DashboardCard digest = card("news_digest", fields, payload);
        std::unique_ptr<QWidget> content(buildNewsDigest(digest, calls.scope(), nullptr));
        QCOMPARE(content->objectName(), QStringLiteral("dashboard-digest-n1"));
        auto *pill
            = content->findChild<DashboardPill *>(QStringLiteral("dashboard-digest-thesis-n1"));
        QCOMPARE(pill != nullptr, !thesis.isEmpty());
        if (pill) {
            QCOMPARE(pill->text(), thesis);
            // The pill's colour is a callable, so it is fetched and then called to get the value
            // to compare.
            QCOMPARE(pill->color()(), thesisColour);
        }
        auto *button
            = content->findChild<DashboardInkArea *>(QStringLiteral("dashboard-digest-open-n1"));
        QCOMPARE(button != nullptr, !open.isEmpty());
        if (!button)
            return;
        QVERIFY(showsText(*button, open));
        button->click();
        QCOMPARE(calls.opened.size(), 1);
        QCOMPARE(calls.opened[0].first, link);
        // The web address travels with the link. Comparing with the card's own field covers the
        // row that sets one as well as the rows that do not.
        QCOMPARE(calls.opened[0].second, digest.webUrl);
    }

    // The two parts are independent: either can be missing while the other is shown.
    void noteAnniversary_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("preview"); // empty: no preview line
        QTest::addColumn<QString>("change"); // empty: no change column
        // The preview is trimmed before the curly quotes go around it. The change arrives as text
        // and is rounded, so '12.345' becomes +12.35%.
        QTest::newRow("preview and change")
            << QByteArray("{'note_preview':'  Margins will expand. ','change_percent':'12.345'}")
            << "\u201CMargins will expand.\u201D"
            << "+12.35%";
        QTest::newRow("blank preview, no change") << QByteArray("{'note_preview':'   '}") << ""
                                                  << "";
        // A preview that is not text is ignored, while the numeric change is shown with two
        // decimals.
        QTest::newRow("preview not text, a loss")
            << QByteArray("{'note_preview':5,'change_percent':-3.1}") << ""
            << "-3.10%";
    }
    void noteAnniversary()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, preview);
        QFETCH(QString, change);
        std::unique_ptr<QWidget> content(
            buildNoteAnniversary(card("note_anniversary", {}, payload), {}, nullptr));
        QCOMPARE(content->objectName(), QStringLiteral("dashboard-note-n1"));
        auto *quote = content->findChild<StyledText *>(QStringLiteral("dashboard-note-preview"));
        // A missing preview widget reads as an empty string, which matches the table's empty cell.
        // The italic check then applies only where there is a preview.
        QCOMPARE(quote ? quote->text() : QString(), preview);
        if (quote)
            QVERIFY(quote->style().italic);
        auto *label = content->findChild<ChangeLabel *>(QStringLiteral("dashboard-note-change"));
        QCOMPARE(label ? label->text() : QString(), change);
        // The caption belongs to the change figure and must disappear with it, or it would stand
        // beside nothing.
        QCOMPARE(showsText(*content, QStringLiteral("since then")), !change.isEmpty());
    }
};

// The generated moc code is included after the class because it needs the full declaration above
// it.
ORVEX_TEST_MAIN(NewsCardsTest)
#include "tst_news_cards.moc"
