/*
 * Checks the dashboard's widgets as they are laid out and filled. The first test runs the whole
 * screen against the sample backend, from the loading state through resizing to clicks; the other
 * two hand a parsed answer straight to DashboardContent. Widgets are found by object names, some
 * ending in a card's id, so those names are part of what is tested. Where layout or building may
 * finish in a later turn of the event loop, the checks poll instead of testing once.
 */
#include "app/dashboard/dashboard_screen.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::test;

class DashboardScreenTest : public QObject {
    Q_OBJECT
private slots:
    void theAnswerShowsUnderItsKeysAndTheRailMovesAt900()
    {
        EndpointFixture fixture;
        QTemporaryDir dir;
        UiPreferences preferences(dir.filePath("ui_preferences.json"));
        PageContextFixture pageContext(*fixture.api, preferences);
        // A reference, so the comparison at the end sees the links recorded after this point.
        const QStringList &opened = pageContext.navigator.links;
        DashboardScreen screen(pageContext.context);
        screen.resize(1240, 860);
        screen.show();
        // Checked before the event loop has been given time to deliver an answer.
        QVERIFY(screen.findChild<QWidget *>("dashboard-loading")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(screen.controller().data().has_value(), 10000);
        for (const char *key : {"dashboard-pinned", "dashboard-feed", "dashboard-rail",
                 "dashboard-rail-alerts", "dashboard-rail-upcoming"})
            QVERIFY2(screen.findChild<QWidget *>(key), key);
        const auto cards = visibleFeedCards(*screen.controller().data(), {});
        const QString id = cards.first().id;
        QVERIFY(screen.findChild<QWidget *>("dashboard-card-" + id)->isVisible());

        auto *content = screen.findChild<DashboardContent *>();
        QCOMPARE(content->layoutShown(), DashboardLayout::railBeside);
        // One pixel under the limit; 900 further down is the first width with the rail beside the
        // feed.
        screen.resize(899, 680);
        QTRY_COMPARE(content->layoutShown(), DashboardLayout::railBelow);
        auto *feed = screen.findChild<QScrollArea *>("dashboard-feed");
        // Below the limit the rail lives inside the feed's scrolled widget and scrolls with the
        // cards; beside, it must have moved out again.
        QVERIFY(feed->widget()->isAncestorOf(screen.findChild<QWidget *>("dashboard-rail")));
        screen.resize(900, 680);
        QTRY_COMPARE(content->layoutShown(), DashboardLayout::railBeside);
        QVERIFY(!feed->widget()->isAncestorOf(screen.findChild<QWidget *>("dashboard-rail")));

        // Dismissing hides the card at once.
        QTest::mouseClick(
            screen.findChild<QAbstractButton *>("dashboard-dismiss-" + id), Qt::LeftButton);
        // No waiting here: the card must be hidden before the server has answered the dismissal.
        QVERIFY(!screen.findChild<QWidget *>("dashboard-card-" + id)->isVisible());
        QTest::mouseClick(
            screen.findChild<QAbstractButton *>("dashboard-rail-alerts-see-all"), Qt::LeftButton);
        QCOMPARE(opened, QStringList({"/alerts"}));
    }

    void cardsBelowTheFirstScreenComeRightAfterItPaints()
    {
        boost::json::array feed;
        // Thirty cards are far more than the 500 pixel high content below can show at once, so
        // some must be left for later.
        for (int i = 0; i < 30; ++i)
            feed.push_back({{"id", "card-" + std::to_string(i)}, {"kind", "earnings_result"},
                {"title", "Results are out"}, {"link", "/stock/ALPN"}, {"symbol", "ALPN"},
                {"body", "Something worth a look happened today."},
                {"occurred_at", "2024-01-02T15:00:00Z"}, {"payload", boost::json::object {}}});
        const DashboardData data = DashboardData::fromJson(
            boost::json::object {{"feed", std::move(feed)}, {"as_of", "2024-01-02T15:00:00Z"}});
        const QList<DashboardCard> cards = visibleFeedCards(data, {});
        QCOMPARE(cards.size(), 30);
        // Gives null for a card whose frame has not been built, which is how the test tells
        // unbuilt from merely hidden.
        const auto frame = [](const QWidget &content, const DashboardCard &card) {
            return content.findChild<QWidget *>("dashboard-card-" + card.id);
        };

        DashboardContent content({});
        content.resize(1240, 500);
        // The answer arrives before the content is shown, so only the first screen's cards are
        // built at this point.
        content.showAnswer(data, {"card-29"}, false);
        QVERIFY(frame(content, cards.first()));
        // Index 28 is the last card that is not dismissed, hence the last one expected to become
        // visible.
        QVERIFY(!frame(content, cards[28]));
        content.show();
        QTRY_VERIFY(frame(content, cards[28]));
        // In answer order after the first screen's cards; a dismissed card stays out.
        QVERIFY(frame(content, cards[28])->isVisible());
        // Polled because a frame can exist before the layout has given it its place.
        QTRY_VERIFY(frame(content, cards[27])->y() < frame(content, cards[28])->y());
        // The dismissed card has a frame too; it is only hidden.
        QVERIFY(!frame(content, cards[29])->isVisible());
    }

    // Built unseen in a wide page, the first answer is arranged for the page's width at once, not
    // for the content's unset size and then again when it shows.
    void theFirstAnswerIsArrangedForThePageItWillFill()
    {
        const DashboardData data = DashboardData::fromJson(boost::json::object {
            {"feed", boost::json::array {}}, {"as_of", "2024-01-02T15:00:00Z"}});
        QWidget page;
        page.resize(1240, 860);
        // Given a parent but no size of its own. Qt's default for such a child is 100 pixels wide,
        // which would put the rail below; the page's 1240 puts it beside.
        auto *content = new DashboardContent({}, &page);
        content->hide();
        content->showAnswer(data, {}, false);
        QCOMPARE(content->layoutShown(), DashboardLayout::railBeside);
    }
};

ORVEX_TEST_MAIN(DashboardScreenTest)
#include "tst_dashboard_screen.moc"
