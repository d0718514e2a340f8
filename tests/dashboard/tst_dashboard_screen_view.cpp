/*
 * Checks the plain functions that decide what the dashboard shows, with no screen, backend or
 * event loop involved. They choose the layout for a width, the feed cards to draw, whether the
 * pinned band and its favourites strip appear, and the wording of the notice and the unread badge.
 * Answers are parsed from short JSON texts by the same DashboardData::fromJson that the other
 * dashboard tests use, so keys left out of a text also test what a missing field means. Optional
 * texts compare as empty when there is none.
 */
#include "app/dashboard/dashboard_screen_view.h"
#include "tests/support/test_main.h"

#include <QTest>
#include <boost/json.hpp>

using namespace orvex;

namespace {

DashboardData answer(const char *json)
{
    return DashboardData::fromJson(boost::json::parse(json));
}

} // namespace

class DashboardScreenViewTest : public QObject {
    Q_OBJECT
private slots:
    void theRailMovesUnderTheFeedBelow900_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // The limit itself belongs to the wide layout: 899 puts the rail below, 900 beside.
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
        QTest::newRow("narrow") << 320 << false;
        QTest::newRow("wide") << 1600 << true;
    }
    void theRailMovesUnderTheFeedBelow900()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QCOMPARE(dashboardLayoutFor(width) == DashboardLayout::railBeside, beside);
    }

    void theFeedKeepsDrawableUndismissedCardsInServerOrder()
    {
        // Of six cards two remain. p and s are kinds that belong to the pinned band, u has a kind
        // that cannot be drawn, and b is dismissed. The ranks are bait: sorting from high to low
        // would put c, with 9, before a, with 1.
        const DashboardData data = answer(R"({"feed": [
            {"id": "p", "kind": "market_pulse"}, {"id": "s", "kind": "favorites_strip"},
            {"id": "u", "kind": "unknown_kind"}, {"id": "a", "kind": "sec_8k", "rank": 1},
            {"id": "b", "kind": "news_digest"}, {"id": "c", "kind": "guru_move", "rank": 9}]})");
        QStringList ids;
        for (const DashboardCard &card : visibleFeedCards(data, {"b"}))
            ids.append(card.id);
        QCOMPARE(ids, QStringList({"a", "c"}));
    }

    void thePinnedBand_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<bool>("band");
        QTest::newRow("nothing pinned") << R"({})" << false << false;
        // A favourites card with a total of 0 does not count as content, so without a pulse the
        // whole band goes.
        QTest::newRow("no pulse, no favourites")
            << R"({"pinned": {"favorites_strip": {"id": "s", "kind": "favorites_strip",
                   "payload": {"total": 0}}}})"
            << false << false;
        // The pulse alone keeps the band, still without the strip.
        QTest::newRow("pulse, no favourites")
            << R"({"pinned": {"market_pulse": {"id": "p", "kind": "market_pulse"},
                   "favorites_strip": {"id": "s", "kind": "favorites_strip",
                   "payload": {"total": 0, "items": []}}}})"
            << false << true;
        // Two empty items are enough here: what they hold plays no part in the decision.
        QTest::newRow("favourites only")
            << R"({"pinned": {"favorites_strip": {"id": "s", "kind": "favorites_strip",
                   "payload": {"total": 2, "items": [{}, {}]}}}})"
            << true << true;
    }
    void thePinnedBand()
    {
        QFETCH(QString, json);
        QFETCH(bool, strip);
        QFETCH(bool, band);
        const DashboardData data = answer(json.toUtf8().constData());
        QCOMPARE(showsFavoritesStrip(data), strip);
        QCOMPARE(showsPinnedBand(data), band);
    }

    void theNotice_data()
    {
        QTest::addColumn<QStringList>("degraded");
        QTest::addColumn<bool>("refreshFailed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("all there") << QStringList() << false << QString();
        // Section names are shown with their underscores turned into spaces, joined by commas in
        // the order given.
        QTest::newRow("two sections")
            << QStringList({"market_movers", "smart_money_flow"}) << false
            << "Some sections are unavailable right now: market movers, smart money flow.";
        QTest::newRow("refresh failed")
            << QStringList() << true << "Could not refresh. Showing the last update.";
        // Both sentences appear, the missing sections first and the failed refresh after them.
        QTest::newRow("both")
            << QStringList({"news"}) << true
            << "Some sections are unavailable right now: news. Could not refresh. Showing the "
               "last update.";
    }
    void theNotice()
    {
        QFETCH(QStringList, degraded);
        QFETCH(bool, refreshFailed);
        QFETCH(QString, notice);
        QCOMPARE(dashboardNotice(degraded, refreshFailed).value_or(QString()), notice);
    }

    void theUnreadBadge_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("badge");
        // Stands for a count that is not known; the test turns a negative number into an empty
        // optional.
        QTest::newRow("unknown") << qint64(-1) << QString();
        QTest::newRow("none") << qint64(0) << QString();
        QTest::newRow("one") << qint64(1) << "1 new";
        QTest::newRow("99") << qint64(99) << "99 new";
        // 99 is the last count shown exactly; from 100 on the badge stays at "99+".
        QTest::newRow("100") << qint64(100) << "99+ new";
    }
    void theUnreadBadge()
    {
        QFETCH(qint64, count);
        QFETCH(QString, badge);
        // Zero passes through as a real count, so "none" and "unknown" take different ways to the
        // same missing badge.
        const auto unread = count < 0 ? std::nullopt : std::optional<qint64>(count);
        QCOMPARE(unreadBadgeText(unread).value_or(QString()), badge);
    }
};

ORVEX_TEST_MAIN(DashboardScreenViewTest)
#include "tst_dashboard_screen_view.moc"
