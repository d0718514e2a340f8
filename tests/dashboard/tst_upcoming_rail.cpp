/*
 * Checks the rail of upcoming cards, from the list of entries to the widgets on screen.
 * upcomingRailEntries turns cards into day headers and rows, each with a key, and UpcomingRail
 * lays out one widget per entry under that key as its object name. The tests rely on this: they
 * find headers and rows by name and check that no name occurs twice. Other slots cover the wording
 * of headers and rows, taps, and the rail without cards.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/upcoming_rail.h"
#include "app/dashboard/upcoming_rail_entries.h"
#include "app/shared/wall_cards.h"
#include "tests/dashboard/dashboard_card_fixture.h"
#include "tests/support/test_main.h"

#include <QLayout>

using namespace orvex;
using namespace orvex::test;

namespace {

// Cards written as "id:date" ("id" alone has no date), each an earnings card of its own id.
QList<DashboardCard> cardsOf(const QStringList &specs)
{
    QList<DashboardCard> cards;
    for (const QString &spec : specs) {
        // Splits at the first colon only, so "a:2025-01-07" gives a and 2025-01-07, and a date
        // with a time would keep its own colons. Without a colon the date is empty and the payload
        // becomes {}.
        const QString id = spec.section(u':', 0, 0);
        const QString date = spec.section(u':', 1);
        const QString payload
            = date.isEmpty() ? QStringLiteral("{}") : QStringLiteral("{'date':'%1'}").arg(date);
        // The JSON is written with single quotes and converted at the end, so ids and dates in a
        // spec can't contain either kind of quote.
        cards << dashboardCard(QStringLiteral("{'id':'%1','kind':'macro_calendar','payload':%2}")
                                   .arg(id, payload)
                                   .replace(u'\'', u'"')
                                   .toUtf8());
    }
    return cards;
}

// The entries as "key" for rows and "key^" for headers that are first.
QStringList describe(const QList<UpcomingRailEntry> &entries)
{
    QStringList shown;
    for (const UpcomingRailEntry &entry : entries)
        shown << entry.key.mid(19) + (entry.first ? QStringLiteral("^") : QString());
    return shown;
}

} // namespace

class UpcomingRailTest : public QObject {
    Q_OBJECT
private slots:
    void entries_data()
    {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("days A, A, B") << QStringList {"a:2025-01-07", "b:2025-01-07",
            "c:2025-01-08"} << QStringList {"day-2025-01-07^", "a", "b", "day-2025-01-08", "c"};
        QTest::newRow("a first card without a date")
            << QStringList {"a", "b:2025-01-07"} << QStringList {"a^", "day-2025-01-07", "b"};
        // A card without a date neither opens nor closes a day: b sits under January 7, and c
        // needs no second header for the same date.
        QTest::newRow("an undated card keeps the day open") << QStringList {
            "a:2025-01-07", "b", "c:2025-01-07"} << QStringList {"day-2025-01-07^", "a", "b", "c"};
        // Cards keep the order they came in and are not gathered by day. Returning to an earlier
        // day needs a new header, and -2 or -3 is added because the plain key is already taken.
        QTest::newRow("a day sent apart opens again under its own key")
            << QStringList {"a:2025-01-07", "b:2025-01-08", "c:2025-01-07", "d:2025-01-08",
                   "e:2025-01-07"}
            << QStringList {"day-2025-01-07^", "a", "day-2025-01-08", "b", "day-2025-01-07-2", "c",
                   "day-2025-01-08-2", "d", "day-2025-01-07-3", "e"};
        // Row keys get the same counter when an id repeats. The header is made from the date text
        // as it stands, so even "x" opens a day.
        QTest::newRow("a repeated card id")
            << QStringList {"a:x", "a:x"} << QStringList {"day-x^", "a", "a-2"};
    }
    void entries()
    {
        QFETCH(QStringList, cards);
        QFETCH(QStringList, entries);
        QCOMPARE(describe(upcomingRailEntries(cardsOf(cards))), entries);
    }

    void keysStayUniqueOnScreen()
    {
        // Alternates two days and repeats the id a, so that headers and rows both have to number
        // their keys.
        const UpcomingRail rail(
            cardsOf({"a:2025-01-07", "b:2025-01-08", "c:2025-01-07", "a:2025-01-08"}), {});
        QStringList keys;
        for (int at = 0; at < rail.layout()->count(); ++at)
            keys << rail.layout()->itemAt(at)->widget()->objectName();
        // Four cards make eight widgets, because the day changes at each card and each one gets
        // its own header.
        QCOMPARE(keys.size(), 8);
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
    }

    void dayHeaders_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("leaf");
        // The distance in days comes before the date when it rounds to 0 or 1: 0.4 gives TODAY.
        // 1.5 is not taken for 1, so that header falls back to the date.
        QTest::newRow("0.4 days") << QByteArray(R"({"date":"2025-01-07","days_until":0.4})")
                                  << "TODAY" << true;
        QTest::newRow("1 day") << QByteArray(R"({"date":"2025-01-07","days_until":1})")
                               << "TOMORROW" << true;
        QTest::newRow("1.5 days") << QByteArray(R"({"date":"2025-01-07","days_until":1.5})")
                                  << "TUE, JAN 7" << true;
        QTest::newRow("no distance")
            << QByteArray(R"({"date":"2025-01-07"})") << "TUE, JAN 7" << true;
        // Label and leaf are decided separately. With a time attached the label shows the text
        // unchanged, but the leaf can still read a day from it; for February 30 there is no leaf
        // either.
        QTest::newRow("a date with a time")
            << QByteArray(R"({"date":"2025-01-07T14:30:00"})") << "2025-01-07T14:30:00" << true;
        QTest::newRow("an impossible date")
            << QByteArray(R"({"date":"2024-02-30"})") << "2024-02-30" << false;
        // The distance works without a usable date, and as text: "1" still gives TOMORROW, only
        // without a leaf.
        QTest::newRow("not a date, tomorrow")
            << QByteArray(R"({"date":"next week","days_until":"1"})") << "TOMORROW" << false;
    }
    void dayHeaders()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QFETCH(bool, leaf);
        const DashboardCard card
            = dashboardCard(R"({"id":"u","kind":"macro_calendar","payload":)" + payload + "}");
        const UpcomingRail rail({card}, {});
        const QString date = json::stringAt(card.payload, "date").value_or(QString());
        // The header's name uses the raw date text, even when that isn't a date, such as "next
        // week".
        auto *header = rail.findChild<QWidget *>(QStringLiteral("dashboard-upcoming-day-") + date);
        QVERIFY(header);
        QVERIFY(showsText(*header, label));
        QCOMPARE(bool(header->findChild<DateLeaf *>()), leaf);
        // With a single card this header is the first entry of the rail, so these margins, with
        // nothing above, are checked for that case only.
        QCOMPARE(header->layout()->contentsMargins(), QMargins(0, 0, 0, 2));
    }

    void rows_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail"); // empty: none
        QTest::addColumn<bool>("tappable");
        // A known session replaces the body as the detail, and the symbol replaces the title. The
        // JSON is split into two raw literals that the compiler joins into one.
        QTest::newRow("earnings with a session")
            << QByteArray(R"({"id":"u","kind":"earnings_upcoming","symbol":"MSFT","title":"T",)"
                          R"("body":"B","link":"/stock/MSFT","payload":{"session":"after_close"}})")
            << "MSFT earnings"
            << "After the close" << true;
        // An unknown session falls back to the body, and without a link the row can't be tapped.
        QTest::newRow("earnings with an unknown session")
            << QByteArray(R"({"id":"u","kind":"earnings_upcoming","symbol":"MSFT","title":"T",)"
                          R"("body":"B","payload":{"session":"lunch"}})")
            << "MSFT earnings"
            << "B" << false;
        QTest::newRow("ex-dividend with a symbol")
            << QByteArray(R"({"id":"u","kind":"ex_dividend","symbol":"KO","title":"T"})")
            << "KO ex-dividend"
            << "" << false;
        // An empty symbol counts as missing, so the card's own title is used instead of a bare
        // "ex-dividend".
        QTest::newRow("ex-dividend without a symbol")
            << QByteArray(R"({"id":"u","kind":"ex_dividend","symbol":"","title":"Dividend"})")
            << "Dividend"
            << "" << false;
        // A macro card keeps its title even when it has a symbol.
        QTest::newRow("macro with a body")
            << QByteArray(R"({"id":"u","kind":"macro_calendar","symbol":"X","title":"CPI",)"
                          R"("body":"8:30 ET","link":"/calendar"})")
            << "CPI"
            << "8:30 ET" << true;
    }
    void rows()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, tappable);
        const DashboardCard parsed = dashboardCard(card);
        QCOMPARE(upcomingRowTitle(parsed), title);
        QCOMPARE(upcomingRowDetail(parsed).value_or(QString()), detail);
        ScopeCalls calls;
        const UpcomingRail rail({parsed}, calls.scope().open);
        auto *row = rail.findChild<DashboardInkArea *>(QStringLiteral("dashboard-upcoming-u"));
        QVERIFY(row);
        QCOMPARE(row->isTappable(), tappable);
        // Clicks in both cases, so a row without a link is shown to open nothing, not just to
        // report that it isn't tappable.
        row->click();
        QCOMPARE(calls.opened.size(), tappable ? 1 : 0);
        if (tappable)
            QCOMPARE(calls.opened[0].first, parsed.link);
    }

    void emptyRail()
    {
        const UpcomingRail rail({}, {});
        // The rail isn't left blank: without cards its layout holds one widget, the notice.
        QCOMPARE(rail.layout()->count(), 1);
        QVERIFY(showsText(rail, QStringLiteral("Nothing scheduled.")));
    }
};

ORVEX_TEST_MAIN(UpcomingRailTest)
#include "tst_upcoming_rail.moc"
