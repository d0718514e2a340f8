/*
 * Drives the alerts widgets over a sample backend and checks how alerts group by day, what the
 * page, bell and popover show in different inbox states, and where taps, scrolling and retries
 * lead. A PageFixture ties backend, controller, navigator and screen together: a test sets its
 * routes or faults, calls arrive(), then finds child widgets by object name and reads them. Page
 * and bell are views of one AlertsController, so a test can compare what each makes of the same
 * rows and count. Replies come in through the event loop, which is why results are awaited with
 * the QTRY macros.
 */
#include "app/alerts/alert_groups.h"
#include "app/alerts/alerts_bell.h"
#include "app/alerts/alerts_controller.h"
#include "app/alerts/page/alerts_inbox_list.h"
#include "app/alerts/page/alerts_screen.h"
#include "app/alerts/recent_alerts_list.h"
#include "app/ui/app_theme.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/alerts/inbox_routes_fixture.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScrollBar>

using namespace orvex;
using namespace orvex::test;
using sample::Fault;

namespace {

// Sets the id and time alone and leaves the other members at their defaults. The parsed time is
// dereferenced unchecked, so `created` must be readable date text.
InboxAlert alertAt(qint64 id, const QString &created)
{
    return InboxAlert {.id = id, .createdAt = *readDateTimeText(created)};
}

QString textOf(QWidget *root, const QString &key)
{
    auto *text = root->findChild<StyledText *>(key);
    return text ? text->text() : QStringLiteral("<none>");
}

// Visibility is asked relative to `root`, so the answer does not depend on whether the root itself
// is on screen. A missing widget counts as not shown, so `!shown(...)` holds for a hidden widget
// and for a removed one.
bool shown(QWidget *root, const QString &key)
{
    QWidget *widget = root->findChild<QWidget *>(key);
    return widget && widget->isVisibleTo(root);
}

// The alerts page over the sample inbox, or over an inbox the test writes.
struct PageFixture {
    // The link callback captures `this`, so the fixture has to stay where it was built. The screen
    // is made in the body, once the controller and navigator it refers to exist.
    explicit PageFixture(bool sampleData = true, QDateTime start = EndpointFixture::defaultStart())
        : endpoints(sampleData, start), alerts(*endpoints.api)
    {
        screen = std::make_unique<AlertsScreen>(
            alerts, navigator, [this](QString link, std::optional<QString> webUrl) {
                return navigator.openLink(std::move(link), std::move(webUrl));
            });
        // The size settles how many rows fit, and with that the scroll range the scrolling test
        // works on.
        screen->resize(900, 700);
        screen->show();
    }

    // Tests call this before arrive(), so that the page's load meets these bodies.
    void serve(const QByteArray &items, const QByteArray &count)
    {
        serveInbox(endpoints.backend, items, count);
    }

    // Either outcome ends the wait, so a test that expects an error does not sit out the ten
    // seconds. On a timeout the macro returns from this helper alone: the test is marked failed,
    // but its remaining lines still run.
    void arrive()
    {
        screen->setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(alerts.pageLoaded() || alerts.error(), 10000);
    }

    // Declared first because `alerts` is built from its api. Destruction runs in reverse, so the
    // screen goes first, then the controller, and the endpoints last.
    EndpointFixture endpoints;
    RecordingNavigator navigator;
    AlertsController alerts;
    std::unique_ptr<AlertsScreen> screen;
};

} // namespace

// Qt Test runs the private slots in order. A slot ending in `_data` fills a table, and the slot of
// the same name without the ending runs once for each row of it.
class AlertsViewsTest : public QObject {
    Q_OBJECT
private slots:
    void alertsGroupByLocalDay_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("group");
        // Local time is New York.
        QTest::newRow("23:59 yesterday") << "2025-03-01T10:00:00-05:00"
                                         << "2025-02-28T23:59:00-05:00"
                                         << "Yesterday";
        // Only 16.5 hours apart, yet on different dates: the calendar day decides, not an age of
        // 24 hours.
        QTest::newRow("28 February on 1 March") << "2025-03-01T00:30:00-05:00"
                                                << "2025-02-28T08:00:00-05:00"
                                                << "Yesterday";
        QTest::newRow("leap day on 1 March") << "2024-03-01T12:00:00-05:00"
                                             << "2024-02-29T12:00:00-05:00"
                                             << "Yesterday";
        // 04:30 UTC is 23:30 on 28 February in New York. Grouping by the UTC date would wrongly
        // give Today.
        QTest::newRow("stored in UTC, local yesterday") << "2025-03-01T10:00:00-05:00"
                                                        << "2025-03-01T04:30:00Z"
                                                        << "Yesterday";
        // The first instant of the day already belongs to Today.
        QTest::newRow("midnight today") << "2025-03-01T10:00:00-05:00"
                                        << "2025-03-01T00:00:00-05:00"
                                        << "Today";
        // A date after `now` has no group of its own and joins Today, which covers clocks that
        // disagree.
        QTest::newRow("future") << "2025-03-01T10:00:00-05:00"
                                << "2025-03-04T09:00:00Z"
                                << "Today";
        // About 34 hours old, but two dates back, so it falls past Yesterday.
        QTest::newRow("two days ago") << "2025-03-01T10:00:00-05:00"
                                      << "2025-02-27T23:59:00-05:00"
                                      << "Earlier";
        // The day before is found across a change of year as well as of month.
        QTest::newRow("new year") << "2025-01-01T09:00:00-05:00"
                                  << "2024-12-31T18:00:00-05:00"
                                  << "Yesterday";
    }
    void alertsGroupByLocalDay()
    {
        QFETCH(QString, now);
        QFETCH(QString, created);
        QFETCH(QString, group);
        const QList<AlertGroup> groups
            = groupAlertsByDay({alertAt(1, created)}, *placedInTime(*readDateTimeText(now)));
        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().label, group);
    }

    // Today and Earlier alternate in the input: 9, 8, 7, 6. Each group gathers its own in input
    // order, so Today holds 9 and 7 and Earlier holds 8 and 6. Nothing falls on 28 February, so
    // there is no Yesterday group between them.
    void groupsKeepTheirOrderAndLeaveEmptyOnesOut()
    {
        const QDateTime now = *placedInTime(*readDateTimeText(u"2025-03-01T10:00:00-05:00"));
        const QList<AlertGroup> groups = groupAlertsByDay(
            {alertAt(9, "2025-03-01T09:00:00-05:00"), alertAt(8, "2025-02-20T09:00:00-05:00"),
                alertAt(7, "2025-03-01T08:00:00-05:00"), alertAt(6, "2025-02-19T09:00:00-05:00")},
            now);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).label, QStringLiteral("Today"));
        QCOMPARE(groups.at(0).items.first().id, 9);
        QCOMPARE(groups.at(0).items.last().id, 7);
        QCOMPARE(groups.at(1).label, QStringLiteral("Earlier"));
        QCOMPARE(groups.at(1).items.last().id, 6);
    }

    // Zero gives the plain name without a number, and one takes the singular.
    void theBellToolTipCountsAlerts()
    {
        QCOMPARE(bellToolTip(0), QStringLiteral("Alerts"));
        QCOMPARE(bellToolTip(1), QStringLiteral("1 unread alert"));
        QCOMPARE(bellToolTip(3), QStringLiteral("3 unread alerts"));
    }

    // A 503 is told apart from other failures: both show the same error widget, but with different
    // titles. The loaded row has an empty title, which skips the title check.
    void thePageShowsEachStateOfItsInbox_data()
    {
        QTest::addColumn<int>("status"); // 0: no fault
        QTest::addColumn<QString>("shownKey");
        QTest::addColumn<QString>("title");
        QTest::newRow("loaded") << 0 << "alerts-screen"
                                << "";
        QTest::newRow("not set up") << 503 << "alerts-error"
                                    << "Alerts are not available yet";
        QTest::newRow("failed") << 500 << "alerts-error"
                                << "Unable to load data";
    }
    void thePageShowsEachStateOfItsInbox()
    {
        QFETCH(int, status);
        QFETCH(QString, shownKey);
        QFETCH(QString, title);
        PageFixture f;
        // Read before arrive() has let the event loop run, so this is the state the page starts
        // in.
        QVERIFY(shown(f.screen.get(), "alerts-loading"));
        // The fault has to be in place before arrive(), or the load would succeed.
        if (status)
            f.endpoints.backend.injectFault(kInbox, Fault {Fault::Kind::Fail, 0, status});
        f.arrive();
        QVERIFY(shown(f.screen.get(), shownKey));
        if (!title.isEmpty()) {
            // The title is looked up by its text among all labels of the error widget, so the
            // check does not depend on where the label sits.
            const QList<StyledText *> texts
                = f.screen->findChild<QWidget *>("alerts-error")->findChildren<StyledText *>();
            QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
                [&](StyledText *text) { return text->text() == title; }));
        }
        if (status == 500) {
            // The retry loads visibly again.
            f.endpoints.backend.clearFaults();
            auto *retry
                = f.screen->findChild<QWidget *>("alerts-error")->findChild<QAbstractButton *>();
            QVERIFY(retry);
            // The fault was cleared before this click, otherwise the second load would fail like
            // the first.
            retry->click();
            QTRY_VERIFY(shown(f.screen.get(), "alerts-screen"));
        }
        if (status == 0) {
            QCOMPARE(textOf(f.screen.get(), "alerts-unread-label"), QStringLiteral("5 unread"));
            // findChild also finds hidden widgets, so the second check means that a read row has
            // no dot widget at all, not merely a hidden one.
            QVERIFY(f.screen->findChild<QWidget *>("alert-unread-dot-150"));
            QVERIFY(!f.screen->findChild<QWidget *>("alert-unread-dot-145"));
        }
    }

    // The two sources disagree on purpose: the count route says 0, while row 2 is loaded without a
    // read_at. The page shows the larger number, 1. The bell goes by the count, so it has no dot
    // and a plain tool tip.
    void theUnreadNumberTakesTheLargerAndFallsBackOnTheLoadedRows()
    {
        PageFixture f(false);
        f.serve(R"([{"id": 2, "title": "Unread", "created_at": "2024-01-02T14:00:00Z", "link": ""},
                    {"id": 1, "title": "Read", "created_at": "2024-01-02T13:00:00Z",
                     "read_at": "2024-01-02T13:30:00Z", "link": "/stock/ALPN"}])",
            R"({"count": 0, "newest_id": 2})");
        f.arrive();
        // arrive() waits for the rows only. Without this wait the label could be read before the
        // count of 0 had its chance to override it.
        QTRY_VERIFY(f.alerts.countLoaded());
        QCOMPARE(textOf(f.screen.get(), "alerts-unread-label"), QStringLiteral("1 unread"));
        AlertsBell bell(f.alerts, {}, {});
        QVERIFY(!bell.findChild<QWidget *>("alerts-bell-dot")->isVisibleTo(&bell));
        QCOMPARE(bell.toolTip(), QStringLiteral("Alerts"));

        // A tap on an alert without a link only marks it read.
        auto *row = f.screen->findChild<AlertTile *>("alert-row-2");
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(f.endpoints.backend.requestCount(kRead), 1);
        QVERIFY(f.navigator.links.isEmpty());
        // Row 2 was the one unread row, so marking it read takes the number from 1 to 0 and leaves
        // the mark-all button with nothing to do.
        QCOMPARE(textOf(f.screen.get(), "alerts-unread-label"), QStringLiteral("All caught up"));
        QVERIFY(!f.screen->findChild<QWidget *>("alerts-mark-all-read")->isEnabled());
        // A tap on a linked one follows it.
        QTest::mouseClick(f.screen->findChild<AlertTile *>("alert-row-1"), Qt::LeftButton);
        QCOMPARE(f.navigator.links, QStringList {"/stock/ALPN"});
    }

    // An empty array is a valid reply and not a failure, so the page has a separate state for it.
    void anEmptyInboxSaysSo()
    {
        PageFixture f(false);
        f.serve("[]", R"({"count": 0, "newest_id": 0})");
        f.arrive();
        QVERIFY(shown(f.screen.get(), "alerts-empty"));
    }

    // Only the count route fails here, so the rows still load. The page can count the unread ones
    // among them and shows 5, while the bell does not fall back on the rows and looks as it does
    // at zero.
    void aFailedCountShowsTheLoadedUnreadOnThePageAndNothingOnTheBell()
    {
        PageFixture f;
        f.endpoints.backend.injectFault(kCount, Fault {});
        f.arrive();
        QTRY_VERIFY(f.alerts.countFailed());
        QCOMPARE(textOf(f.screen.get(), "alerts-unread-label"), QStringLiteral("5 unread"));
        AlertsBell bell(f.alerts, {}, {});
        QCOMPARE(bell.toolTip(), QStringLiteral("Alerts"));
        QVERIFY(!bell.findChild<QWidget *>("alerts-bell-dot")->isVisibleTo(&bell));
    }

    void aFailedMarkAllIsReported()
    {
        PageFixture f;
        f.arrive();
        QTRY_VERIFY(f.alerts.countLoaded());
        // Injected after the rows and the count have loaded, so that marking as read is the one
        // thing that fails.
        f.endpoints.backend.injectFault(kRead, Fault {});
        f.screen->findChild<QAbstractButton *>("alerts-mark-all-read")->click();
        // The whole list is compared, so exactly one message may be reported. The label must then
        // still say 5, since the backend has marked nothing.
        QTRY_COMPARE(f.navigator.messages, QStringList {"Could not mark your alerts read."});
        QCOMPARE(textOf(f.screen.get(), "alerts-unread-label"), QStringLiteral("5 unread"));
    }

    void scrollingLoadsOlderAlertsAndAFailureWaitsForTryAgain()
    {
        PageFixture f;
        f.arrive();
        QScrollBar *bar = f.screen->list()->verticalScrollBar();
        // The range grows only once the rows are laid out. Until it exceeds the margin, the bar
        // already counts as near the end and a jump to the bottom would prove nothing.
        QTRY_VERIFY(bar->maximum() > AlertsInboxList::kLoadMoreMargin);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(f.alerts.items().size(), 100);

        f.endpoints.backend.injectFault(kInbox, Fault {});
        // The new rows must push the end out beyond the margin again, so that the next jump enters
        // it afresh. The fault is already set by then, so the next load meets it.
        QTRY_VERIFY(bar->maximum() > bar->value() + AlertsInboxList::kLoadMoreMargin);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(shown(f.screen.get(), "alerts-more-error"));
        const int requests = f.endpoints.backend.requestCount(kInbox);
        // Setting a scroll bar to the value it already has emits no signal, so it moves one step
        // up and back to count as scrolling near the end.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        // A request that must not happen cannot be waited for, so the test gives it 50 ms to show
        // up.
        QTest::qWait(50);
        QCOMPARE(f.endpoints.backend.requestCount(kInbox), requests);
        // The load-more button doubles as the retry: same object name, different text. Once all
        // 150 alerts are in, it is gone.
        auto *retry = f.screen->findChild<KitButton *>("alerts-load-more");
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        f.endpoints.backend.clearFaults();
        retry->click();
        QTRY_COMPARE(f.alerts.items().size(), 150);
        QTRY_VERIFY(!shown(f.screen.get(), "alerts-load-more"));
    }

    // The tile's address is compared before and after a change to the items. The same pointer
    // means the row was updated in place and not rebuilt, while its unread dot still went away.
    void aRefreshKeepsTheRows()
    {
        PageFixture f;
        f.arrive();
        AlertTile *row = f.screen->findChild<AlertTile *>("alert-row-150");
        QVERIFY(row);
        await(f.alerts.markRead(f.alerts.items().first()));
        QCOMPARE(f.screen->findChild<AlertTile *>("alert-row-150"), row);
        QVERIFY(!f.screen->findChild<QWidget *>("alert-unread-dot-150"));
    }

    // The page is never activated here, so the rows come in through the popover itself. Row 146 is
    // there and 145 is not: counting down from 150, that makes five.
    void theBellOpensThePopoverOfTheNewest()
    {
        PageFixture f;
        QTRY_VERIFY(f.alerts.countLoaded());
        // Declared before the bell, whose callback refers to it, so it outlives the bell.
        int seeAll = 0;
        AlertsBell bell(
            f.alerts,
            [&](QString link, std::optional<QString> webUrl) {
                return f.navigator.openLink(std::move(link), std::move(webUrl));
            },
            [&] { ++seeAll; });
        bell.show();
        QVERIFY(bell.findChild<QWidget *>("alerts-bell-dot")->isVisibleTo(&bell));
        QCOMPARE(bell.toolTip(), QStringLiteral("5 unread alerts"));
        bell.click();
        QVERIFY(bell.popover());
        QCOMPARE(bell.popover()->width(), AlertsPopover::kWidth);
        QTRY_VERIFY(bell.popover()->findChild<QWidget *>("alert-row-146"));
        QVERIFY(!bell.popover()->findChild<QWidget *>("alert-row-145"));
        QTest::mouseClick(bell.popover()->findChild<AlertTile *>("alert-row-150"), Qt::LeftButton);
        // popover() turns null once the popover has closed, which may take a turn of the event
        // loop. The next click must then open a new one.
        QTRY_VERIFY(!bell.popover());
        QCOMPARE(f.navigator.links.size(), 1);
        bell.click();
        QTRY_VERIFY(bell.popover());
        bell.popover()->findChild<QAbstractButton *>("alerts-popover-see-all")->click();
        QCOMPARE(seeAll, 1);
        QTRY_VERIFY(!bell.popover());
    }

    void thePopoverSaysWhenAlertsCannotLoad()
    {
        PageFixture f;
        f.endpoints.backend.injectFault(kInbox, Fault {});
        AlertsBell bell(f.alerts, {}, {});
        bell.show();
        bell.click();
        QTRY_VERIFY(f.alerts.error());
        QCOMPARE(textOf(bell.popover(), "alerts-popover-empty"),
            QStringLiteral("Alerts are not available right now."));
        // Closed here while the bell and the controller it draws on still exist.
        bell.popover()->close();
    }

    // Pictures to look at, written only when ORVEX_SCREENSHOT_DIR names a folder.
    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The current palette is shared state, so it is set before the widgets of this round
            // are built.
            setCurrentPalette(brightness);
            const QString suffix = brightness == Brightness::dark ? "dark" : "light";
            const AppTheme theme = buildAppTheme(brightness);
            // The sample's alerts are dated by today's market day.
            PageFixture f(true, QDateTime::currentDateTimeUtc());
            // Each top-level widget is given the theme's palette by hand, and the fill gives the
            // grabbed picture a background in that palette.
            f.screen->setPalette(theme.palette);
            f.screen->setAutoFillBackground(true);
            f.arrive();
            QTRY_VERIFY(f.alerts.countLoaded());
            QTest::qWait(100);
            QVERIFY(f.screen->grab().save(folder + "/alerts-page-" + suffix + ".png"));

            AlertsBell bell(f.alerts, {}, {});
            bell.setPalette(theme.palette);
            bell.show();
            QVERIFY(bell.grab().save(folder + "/alerts-bell-" + suffix + ".png"));
            bell.click();
            bell.popover()->setPalette(theme.palette);
            QTest::qWait(100);
            QVERIFY(bell.popover()->grab().save(folder + "/alerts-popover-" + suffix + ".png"));
            bell.popover()->close();

            RecentAlertsList recent(f.alerts, 4, {});
            recent.setPalette(theme.palette);
            recent.setAutoFillBackground(true);
            recent.resize(300, 320);
            recent.show();
            QTest::qWait(100);
            QVERIFY(recent.grab().save(folder + "/alerts-recent-" + suffix + ".png"));

            // A second fixture is needed because the first has already loaded its inbox. The 503
            // brings up the "not available yet" state.
            PageFixture unavailable;
            unavailable.screen->setPalette(theme.palette);
            unavailable.screen->setAutoFillBackground(true);
            unavailable.endpoints.backend.injectFault(kInbox, Fault {Fault::Kind::Fail, 0, 503});
            unavailable.arrive();
            QTest::qWait(100);
            QVERIFY(
                unavailable.screen->grab().save(folder + "/alerts-not-set-up-" + suffix + ".png"));
        }
        // The loop ends on dark, so the shared palette is put back to light.
        setCurrentPalette(Brightness::light);
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included after its
// definition.
ORVEX_TEST_MAIN(AlertsViewsTest)
#include "tst_alerts_views.moc"
