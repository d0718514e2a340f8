/*
 * Checks how a wall snapshot parsed from JSON is turned into panels, stacks and cards, and how the
 * small texts on them are worded. Most tests feed a JSON document and a fixed time to
 * `orvexWallPanels`, pick a panel by its key word and read the cards' keys and options. The extra
 * pages fetched by "Show more" are passed in beside the snapshot, and the same call also discards
 * them when they no longer fit. Column count, text scale and wording are checked as plain
 * functions through tables.
 */
#include "app/markets/wall/orvex_wall_plan.h"
#include "app/markets/wall/orvex_wall_view.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

// Addresses in the JSON documents below escape their slashes: the Qt code generator reads "//"
// in a raw string as the start of a comment.
namespace {

// A fixed time keeps the results independent of the day the tests run. It falls on the same date
// as the days in the JSON below.
const QDateTime kColumnsNow(QDate(2024, 3, 4), QTime(15, 0), Qt::UTC);

// Makes `count` rows numbered from 1, without the enclosing brackets. `arg` replaces every `%1` in
// the row, so row 2 has the symbol I2, the name "Index 2" and the price 2.
QString rowsJson(int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("{\"symbol\": \"I%1\", \"name\": \"Index %1\", \"kind\": "
                               "\"index\", \"price\": %1}")
                    .arg(i);
    return rows.join(QLatin1Char(','));
}

// Returns a reference into `panels`. When the list is a temporary, the caller must copy what it
// needs within the same statement. An unknown key word ends the whole run through qFatal, so there
// is no value to return after it.
const OrvexWallPanel &panelNamed(const QList<OrvexWallPanel> &panels, const QString &keyWord)
{
    for (const OrvexWallPanel &panel : panels)
        if (panel.keyWord == keyWord)
            return panel;
    qFatal("no panel %s", qPrintable(keyWord));
}

// Keeps the order of the cards, so comparing the result checks order as well as content.
QStringList cardKeys(const OrvexWallStack &stack)
{
    QStringList keys;
    for (const OrvexWallCard &card : stack.cards)
        keys << card.key;
    return keys;
}

// `std::get` throws if the card holds another kind of options, so a card of the wrong kind fails
// the test. The reference lives as long as the card.
const DateCardOptions &dateOptions(const OrvexWallCard &card)
{
    return std::get<DateCardOptions>(card.options);
}

} // namespace

// The tests share no state: each slot that needs a snapshot or extra pages builds its own.
class OrvexWallColumnsTest : public QObject {
    Q_OBJECT
private slots:
    void columnCountAndScale_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("scale");
        // The rows fit one column per full 280 of width, held between 1 and 8: 279 would give none
        // and still gets 1, 1119 gives 3, and 1120 is exactly 4.
        QTest::newRow("279") << 279.0 << 1 << 1.0;
        QTest::newRow("280") << 280.0 << 1 << 1.0;
        QTest::newRow("1119") << 1119.0 << 3 << 1.0;
        QTest::newRow("1120") << 1120.0 << 4 << 1.0;
        // Nine columns of 280 would fit into 2550, but the count stops at 8. The text scale is the
        // width over 1700, here exactly 1.5, and does not go below 1 on narrow walls.
        QTest::newRow("2550") << 2550.0 << 8 << 1.5;
        // The scale is written uncapped, about 1.76; the test applies the limit of 1.5 before
        // comparing.
        QTest::newRow("3000") << 3000.0 << 8 << 3000.0 / 1700;
        // The width is 3400 / 1.5 = 2266.67, which holds 8 columns and gives 2266.67 / 1700 =
        // 1.3333.
        QTest::newRow("3400 laid out at 2266.67") << 3400.0 / 1.5 << 8 << 1.3333;
    }

    void columnCountAndScale()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QFETCH(qreal, scale);
        QCOMPARE(orvexWallColumnCount(width), columns);
        // Both sides are compared in whole thousandths, so the rounded 1.3333 in the table matches
        // the computed value: both become 1333.
        QCOMPARE(qRound(orvexWallTextScale(width) * 1000), qRound(std::min(scale, 1.5) * 1000));
    }

    void texts_data()
    {
        // The functions are called while the table is being filled, so a row already holds the
        // finished text and the test itself just compares.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // Large amounts keep one decimal, which is dropped when it is zero: 12.34 million gives
        // 12.3M, 850 billion gives 850B. Below a million the number is written out whole, without
        // a suffix.
        QTest::newRow("cap T") << orvexWallCompact(2.4e12) << "2.4T";
        QTest::newRow("cap B") << orvexWallCompact(850e9) << "850B";
        QTest::newRow("cap M") << orvexWallCompact(12.34e6) << "12.3M";
        QTest::newRow("small") << orvexWallCompact(950000.4) << "950000";
        // The unit is trimmed first. A percent sign then joins the number directly, while another
        // unit such as K is set off by a space.
        QTest::newRow("number %") << orvexWallEventNumber(3.4, QStringLiteral(" % ")) << "3.4%";
        QTest::newRow("number unit") << orvexWallEventNumber(250, QStringLiteral("K")) << "250 K";
        QTest::newRow("number 2.50") << orvexWallEventNumber(2.5, {}) << "2.5";
        QTest::newRow("8:30") << orvexWallEventTime(QStringLiteral("8:30")) << "8:30 AM ET";
        QTest::newRow("14:00") << orvexWallEventTime(QStringLiteral("14:00")) << "2:00 PM ET";
        // Hour 0 is shown as 12 AM in the twelve-hour form.
        QTest::newRow("0:05") << orvexWallEventTime(QStringLiteral("0:05")) << "12:05 AM ET";
        // An hour or minute out of range gives an empty text, and so does a time with seconds,
        // instead of a wrongly read one.
        QTest::newRow("25:00 is no time") << orvexWallEventTime(QStringLiteral("25:00")) << "";
        QTest::newRow("8:61 is no time") << orvexWallEventTime(QStringLiteral("8:61")) << "";
        QTest::newRow("seconds") << orvexWallEventTime(QStringLiteral("8:30:00")) << "";
        // The range is trimmed, gets one dollar sign in front and an en dash for the spaced
        // hyphen. Words without a price pass through unchanged.
        QTest::newRow("ipo range") << orvexWallIpoPrice(QStringLiteral(" 18 - 20 ")) << "$18–20";
        QTest::newRow("ipo words") << orvexWallIpoPrice(QStringLiteral("TBD")) << "TBD";
        QTest::newRow("day") << orvexWallDayLabel(QStringLiteral("2025-03-04")) << "Tue, Mar 4";
        // A text that is not a date is shown as it came.
        QTest::newRow("raw day") << orvexWallDayLabel(QStringLiteral("soon")) << "soon";
        // The detail functions return an optional, which the rows dereference directly; that is
        // valid because every row gives at least one field to show.
        QTest::newRow("earning detail") << *orvexWallEarningDetail(
            {.marketCap = 2.4e12, .epsEstimated = 1.5, .revenueEstimated = 12.34e6})
                                        << "Cap $2.4T  EPS est $1.50  Rev est $12.3M";
        QTest::newRow("dividend") << *orvexWallEventDetail({.kind = QStringLiteral("dividend"),
            .amount = 0.25,
            .paymentDate = QStringLiteral("2024-03-15"),
            .frequency = QStringLiteral("Quarterly")})
                                  << "$0.25 · Quarterly · pays Mar 15";
        // The ratio decides the wording: 1-for-10 leaves fewer shares than before and is called a
        // reverse split, 3-for-2 leaves more and is a plain split.
        QTest::newRow("reverse split") << *orvexWallEventDetail(
            {.kind = QStringLiteral("split"), .ratio = QStringLiteral("1-for-10")})
                                       << "1-for-10 reverse split";
        QTest::newRow("split") << *orvexWallEventDetail(
            {.kind = QStringLiteral("split"), .ratio = QStringLiteral("3-for-2")})
                               << "3-for-2 split";
        QTest::newRow("ipo") << *orvexWallEventDetail({.kind = QStringLiteral("ipo"),
            .exchange = QStringLiteral("NASDAQ"),
            .priceRange = QStringLiteral("18-20")})
                             << "NASDAQ · $18–20";
        QTest::newRow("economic") << *orvexWallEventDetail({.kind = QStringLiteral("economic"),
            .unit = QStringLiteral("%"),
            .previous = 3.4,
            .estimate = 3.5}) << "Prev 3.4%  Est 3.5%";
        // The clock counts seconds of the day and wraps at 86400: 86398 + 5 = 86403, which is 3
        // seconds past midnight.
        QTest::newRow("clock wraps")
            << orvexWallClockText(orvexWallClockAt(86398, std::chrono::seconds(5)))
            << "00:00:03 ET";
        QTest::newRow("clock unknown") << orvexWallClockText(std::nullopt) << "—";
        // An age of zero is shown as one second, so the text never reads 0s.
        QTest::newRow("age seconds") << orvexWallAgo(std::chrono::seconds(0)) << "1s";
        // Ages are cut down, not rounded: 90 seconds are one and a half minutes and show as 1m,
        // just as 5400 seconds show as 1h.
        QTest::newRow("age minutes") << orvexWallAgo(std::chrono::seconds(90)) << "1m";
        QTest::newRow("age hours") << orvexWallAgo(std::chrono::seconds(5400)) << "1h";
        QTest::newRow("show more")
            << orvexWallShowMoreText({.remaining = 25}) << "Show more (25 left)";
        QTest::newRow("show more failed") << orvexWallShowMoreText({.remaining = 5, .failed = true})
                                          << "Couldn’t load more. Try again (5 left)";
    }

    void texts()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    void rowsAreDealtIntoStaggeredStacks()
    {
        // The five generated index rows replace `%1`. Columns left out of the document, such as
        // the movers, still get a panel, which then shows its empty text.
        const OrvexWallSnapshot wall = OrvexWallSnapshot::fromJson(
            jsonObject(QStringLiteral(R"({"columns": {"indexes": {"rows": [%1]},
                "commodities": {"rows": [{"symbol": "CL", "name": "Crude", "kind": "future",
                                          "price": 80, "change": -1.25, "change_percent": -1.5}]},
                "favorites": {"rows": [{"symbol": "ACME", "name": "Acme", "kind": "stock",
                                        "price": 10, "change": 1}]}}})")
                           .arg(rowsJson(5))));
        OrvexWallExtras extras;
        const QList<OrvexWallPanel> panels = orvexWallPanels(wall, extras, kColumnsNow);
        const OrvexWallPanel &indexes = panelNamed(panels, QStringLiteral("indexes"));
        // Rows are dealt out in turn: I1 to I4 go to stacks 0 to 3, and I5 comes round to stack 0
        // again, below I1.
        QCOMPARE(indexes.stacks.size(), 4);
        QCOMPARE(indexes.stacks[0].key, QStringLiteral("rot-indexes-0"));
        QCOMPARE(indexes.stacks[3].key, QStringLiteral("rot-indexes-3"));
        QCOMPARE(cardKeys(indexes.stacks[0]),
            QStringList({QStringLiteral("r-index-I1"), QStringLiteral("r-index-I5")}));
        QCOMPARE(indexes.stacks[3].stagger, 3);
        // An index shows only its percent and opens nothing; a future shows points.
        const OrvexWallCard &index = indexes.stacks[0].cards[0];
        QCOMPARE(std::get<QuoteCardOptions>(index.options).title, QStringLiteral("Index 1"));
        QCOMPARE(std::get<QuoteCardOptions>(index.options).change, std::nullopt);
        QVERIFY(index.openSymbol.isEmpty());
        const OrvexWallPanel &commodities = panelNamed(panels, QStringLiteral("commodities"));
        // The indexes' four stacks have staggers up to 3, and the first commodities stack goes on
        // with 4.
        QCOMPARE(commodities.stacks[0].stagger, 4);
        const auto &future = std::get<QuoteCardOptions>(commodities.stacks[0].cards[0].options);
        QVERIFY(future.futurePoints);
        QCOMPARE(future.change, -1.25);
        // The previous close is worked out from price and change: 80 - (-1.25) = 81.25.
        QCOMPARE(future.previousClose, 81.25);
        const OrvexWallPanel &favorites = panelNamed(panels, QStringLiteral("favorites"));
        // A stock card carries its symbol for opening, unlike the index card above.
        QCOMPARE(favorites.stacks[0].cards[0].openSymbol, QStringLiteral("ACME"));
        QCOMPARE(favorites.footnote, QStringLiteral("Sign in to see your own favorites here."));
        QCOMPARE(panelNamed(panels, QStringLiteral("movers")).emptyText,
            QStringLiteral("No movers yet today."));
    }

    void oneHeadlinePrewarmsItsOwnPicture()
    {
        const OrvexWallSnapshot wall = OrvexWallSnapshot::fromJson(
            jsonObject(QStringLiteral(R"({"columns": {"market_news": {"articles": [{"title": "Only",
                "url": "https:\/\/n.example/1", "image": "https:\/\/img.example/1.png"}]},
                "stock_news": {"articles": [{"title": "No address"}]}}})")));
        OrvexWallExtras extras;
        const QList<OrvexWallPanel> panels = orvexWallPanels(wall, extras, kColumnsNow);
        // A reference is fine here because `panels` is a named list that lives to the end of the
        // test.
        const OrvexWallStack &stack = panelNamed(panels, QStringLiteral("market-news")).stacks[0];
        QCOMPARE(stack.key, QStringLiteral("rot-mn-0"));
        QVERIFY(!stack.framed);
        const auto &news = std::get<NewsCardOptions>(stack.cards[0].options);
        // With a single headline the next one is the headline itself, so its own picture is the
        // one to load ahead.
        QCOMPARE(news.nextImageUrl, QStringLiteral("https://img.example/1.png"));
        QCOMPARE(news.openLabel, QStringLiteral("Open article"));
        // The article's address serves as the card's identity, behind the panel's prefix.
        QCOMPARE(stack.cards[0].key, QStringLiteral("mn-https://n.example/1"));
        const auto &bare = std::get<NewsCardOptions>(
            panelNamed(panels, QStringLiteral("stock-news")).stacks[0].cards[0].options);
        // Without an address there is nothing to open, so the card stays but has no label for it.
        QCOMPARE(bare.openLabel, std::nullopt);
    }

    void earningsDaysGrowWithShowMoreUntilTheDayChanges()
    {
        // `%1` is the first symbol of the day, which lets the test alter the server's list later.
        // The third entry has an unreadable date on purpose.
        const QString day = QStringLiteral(R"({"columns": {"earnings": {"days": [
            {"date": "2024-03-04", "remaining": 25, "next_offset": 2, "entries": [
                {"symbol": "%1", "date": "2024-03-04", "time": "bmo", "eps_estimated": 1.5},
                {"symbol": "B", "date": "2024-03-04"}, {"symbol": "C", "date": "bad"}]}]}}})");
        const OrvexWallSnapshot wall
            = OrvexWallSnapshot::fromJson(jsonObject(day.arg(QStringLiteral("A"))));
        OrvexWallExtras extras;
        // The stack is copied, since the list of panels is a temporary that is gone after this
        // statement.
        OrvexWallStack stack
            = panelNamed(orvexWallPanels(wall, extras, kColumnsNow), QStringLiteral("earnings"))
                  .stacks[0];
        QCOMPARE(stack.groupLabel, QStringLiteral("Mon, Mar 4"));
        // C has no card because its date cannot be read.
        QCOMPARE(cardKeys(stack),
            QStringList({QStringLiteral("e-A-2024-03-04"), QStringLiteral("e-B-2024-03-04")}));
        QCOMPARE(dateOptions(stack.cards[0]).label, QStringLiteral("Before open"));
        QCOMPARE(dateOptions(stack.cards[0]).detail, QStringLiteral("EPS est $1.50"));
        // The signature names all entries the server sent, including C, so it identifies the
        // server's list and not the cards made from it.
        QCOMPARE(stack.more->signature, QStringLiteral("A,B,C"));
        QCOMPARE(orvexWallShowMoreText(*stack.more), QStringLiteral("Show more (25 left)"));

        // Extra pages are filed under their day and carry the signature of the list they continue.
        // They are used only while it equals the day's current signature.
        extras.insert(QStringLiteral("2024-03-04"),
            {.signature = QStringLiteral("A,B,C"),
                .entries = {{.symbol = QStringLiteral("D"), .date = QStringLiteral("2024-03-04")}},
                .remaining = 15});
        stack = panelNamed(orvexWallPanels(wall, extras, kColumnsNow), QStringLiteral("earnings"))
                    .stacks[0];
        // Two cards from the snapshot plus D from the extra page. The count left over now comes
        // from the extra page, 15 in place of 25.
        QCOMPARE(stack.cards.size(), 3);
        QCOMPARE(orvexWallShowMoreText(*stack.more), QStringLiteral("Show more (15 left)"));

        // The server's list for the day changed: the extra pages no longer fit.
        const OrvexWallSnapshot changed
            = OrvexWallSnapshot::fromJson(jsonObject(day.arg(QStringLiteral("Z"))));
        // The signature is now Z,B,C and no longer matches A,B,C, so the stack falls back to the
        // snapshot's own two cards and its 25 remaining.
        stack
            = panelNamed(orvexWallPanels(changed, extras, kColumnsNow), QStringLiteral("earnings"))
                  .stacks[0];
        QCOMPARE(stack.cards.size(), 2);
        QCOMPARE(stack.more->remaining, 25);
        // Building the panels also removes the outdated entry from the caller's `extras`, so it
        // cannot come back with a later snapshot.
        QVERIFY(extras.isEmpty());
    }

    void eventsByKind()
    {
        const OrvexWallSnapshot wall = OrvexWallSnapshot::fromJson(
            jsonObject(QStringLiteral(R"({"columns": {"events": {"days": [
                {"date": "2024-03-04", "entries": [
                    {"kind": "economic", "date": "2024-03-04", "title": "CPI", "time": "8:30"},
                    {"kind": "economic", "date": "2024-03-04", "title": "Late", "time": "25:00"},
                    {"kind": "split", "date": "2024-03-04", "title": "S", "symbol": "ACME",
                     "ratio": "1-for-10"},
                    {"kind": "ipo", "date": "2024-03-04", "title": "I", "symbol": "NEW"}]},
                {"date": "2024-03-05", "entries": [
                    {"kind": "dividend", "date": "no date", "title": "D"}]}]}}})")));
        OrvexWallExtras extras;
        const OrvexWallPanel events
            = panelNamed(orvexWallPanels(wall, extras, kColumnsNow), QStringLiteral("events"));
        // The second day's one entry has no readable date, so that day gets no stack at all.
        QCOMPARE(events.stacks.size(), 1);
        const OrvexWallStack &stack = events.stacks[0];
        QCOMPARE(stack.key, QStringLiteral("rot-events-2024-03-04"));
        // An entry without a symbol is identified by kind, date, time and title; one with a
        // symbol, like the IPO below, by kind, symbol and date.
        QCOMPARE(stack.cards[0].key, QStringLiteral("ev-economic-2024-03-04-8:30-CPI"));
        QCOMPARE(dateOptions(stack.cards[0]).label, QStringLiteral("8:30 AM ET"));
        // An impossible time costs the card its label, not its place in the stack.
        QCOMPARE(dateOptions(stack.cards[1]).label, std::nullopt);
        QCOMPARE(dateOptions(stack.cards[2]).badge, QStringLiteral("Stock split"));
        QCOMPARE(dateOptions(stack.cards[2]).subtitle, std::nullopt);
        QCOMPARE(stack.cards[2].openSymbol, QStringLiteral("ACME"));
        QCOMPARE(stack.cards[3].key, QStringLiteral("ev-ipo-NEW-2024-03-04"));
        // The IPO names a symbol too, but unlike the split its card opens nothing.
        QVERIFY(stack.cards[3].openSymbol.isEmpty());
    }
};

ORVEX_TEST_MAIN(OrvexWallColumnsTest)
#include "tst_orvex_wall_columns.moc"
