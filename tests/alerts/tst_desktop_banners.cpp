/*
 * Runs the desktop banners against a sample backend and a fake host at the far end of the method
 * channel, and checks which alerts turn into banners, what the badge shows and where clicks go. A
 * test writes the inbox and the stored preferences first, then start() builds the controller and
 * the notifications, and settle() gives them time to work. What was posted is read back from the
 * host's call log, and progress from the last notified id kept per user. Clicks take the opposite
 * way, from the host into the app. The last test adds an AlertsMonitor, which posts panel events
 * through the same host.
 */
#include "app/alerts/alerts_controller.h"
#include "app/alerts/alerts_monitor.h"
#include "app/alerts/native_notifications.h"
#include "app/alerts/notifications_host.h"
#include "app/shared/ui_preferences.h"
#include "base/task_runner.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "tests/alerts/inbox_routes_fixture.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::test;
using Method = sample::SampleBackend::Method;

namespace {

// Notified ids are stored per user, so the tests read and write them under the account that the
// fixture signs in.
const QString kOrdinaryUser = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);

// Inbox rows `from`..`to`, newest first; those from `unreadFrom` on are unread. Every eighth is
// a panel event.
QByteArray rows(int from, int to, int unreadFrom)
{
    // arg() replaces each occurrence of its marker, so one id fills the id, title and body. %3 has
    // no quotes in the template because null must stay bare; the date brings its own.
    QStringList items;
    // For example, rows(1, 20, 15) gives 20 down to 1, with the six from 15 to 20 unread and 8 and
    // 16 as panel events.
    for (int id = to; id >= from; --id)
        items << QStringLiteral(R"({"id": %1, "title": "Alert %1", "body": "Body %1",
            "kind": "%2", "link": "/stock/ALPN", "created_at": "2024-01-02T14:00:00Z",
            "read_at": %3})")
                     .arg(id)
                     .arg(id % 8 ? "price_move" : "panel_event")
                     .arg(id >= unreadFrom ? "null" : "\"2024-01-02T14:30:00Z\"");
    return "[" + items.join(u',').toUtf8() + "]";
}

// The numbers are not derived from the rows, so callers keep the two in step: rows(1, 20, 9) has
// 20 - 9 + 1 = 12 unread and goes with countOf(12, 20).
QByteArray countOf(int count, int newest)
{
    return QStringLiteral(R"({"count": %1, "newest_id": %2})").arg(count).arg(newest).toUtf8();
}

// The host's side of the notifications channel: records every call and answers the permission
// asks with `status`.
struct FakeHost {
    // The handler captures `this`, so the host must not be moved once built.
    FakeHost()
    {
        channel.setMethodCallHandler([this](engine::MethodCall call) { return answer(call); });
    }

    // Takes the call by value because a coroutine can outlive its caller's arguments. Each call is
    // logged before it is answered, and methods other than the two permission asks get a null
    // reply.
    QCoro::Task<QVariant> answer(engine::MethodCall call)
    {
        calls.append(call);
        if (call.method == QLatin1String("authorizationStatus")
            || call.method == QLatin1String("requestAuthorization"))
            co_return QVariant(status); // a copy: co_return moves from what it names
        co_return QVariant();
    }

    int count(const QString &method) const
    {
        return std::count_if(calls.cbegin(), calls.cend(),
            [&](const engine::MethodCall &call) { return call.method == method; });
    }
    // Keeps the order of posting, which the tests compare. A post without an id would show up as
    // 0.
    QList<qint64> postedIds() const
    {
        QList<qint64> ids;
        for (const engine::MethodCall &call : calls) {
            if (call.method == QLatin1String("post"))
                ids << call.arguments.toMap().value("id").toLongLong();
        }
        return ids;
    }
    // A post without an event id would show up as an empty string.
    QStringList postedEvents() const
    {
        QStringList ids;
        for (const engine::MethodCall &call : calls) {
            if (call.method == QLatin1String("post"))
                ids << call.arguments.toMap().value("eventId").toString();
        }
        return ids;
    }
    // The banner posted last, or the one of `eventId`.
    QVariantMap posted(const QString &eventId = {}) const
    {
        // Walks the log from the end, so the latest match wins. Without a match the map is empty
        // and its values read as empty text.
        for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
            if (call->method == QLatin1String("post")
                && (eventId.isEmpty() || call->arguments.toMap().value("eventId") == eventId))
                return call->arguments.toMap();
        }
        return {};
    }
    // The last entry is what the badge shows now. The list is empty if the app never set a badge,
    // so last() needs at least one call.
    QList<qint64> badges() const
    {
        QList<qint64> counts;
        for (const engine::MethodCall &call : calls) {
            if (call.method == QLatin1String("setBadge"))
                counts << call.arguments.toMap().value("count").toLongLong();
        }
        return counts;
    }
    // Sent without waiting for the reply, and a failure is dropped. Tests have to let the event
    // loop run before they look for an effect.
    void click(const QVariantMap &payload)
    {
        spawn(&messenger, channel.invokeMethod(QStringLiteral("notificationClicked"), payload),
            ignoreFailure);
    }

    // Declared before the channel that is built on it, so it is also destroyed after it.
    engine::BinaryMessenger messenger;
    engine::MethodChannel channel {messenger, engine::BinaryMessenger::Side::Host,
        QStringLiteral("orvextolvin/notifications")};
    // Read when the app asks, so a test sets another answer before start().
    QVariant status = QStringLiteral("granted");
    QList<engine::MethodCall> calls;
};

// The inbox, its banners and a fake host over a backend that serves what the test writes.
struct BannerFixture {
    // The preferences file lies in the fixture's own temporary folder, so no stored id or setting
    // leaks from one test into the next.
    explicit BannerFixture(SignIn signIn = SignIn::FreshSession)
        : endpoints(false, EndpointFixture::defaultStart(), signIn),
          preferences(folder.filePath(QStringLiteral("ui_preferences.json")))
    {
    }

    // Kept apart from the constructor so that routes, faults, stored ids and the host's answer are
    // in place before the first requests go out. The link callback only notes the link and reports
    // success.
    void start()
    {
        alerts = std::make_unique<AlertsController>(*endpoints.api);
        native = std::make_unique<NativeNotifications>(*alerts, *endpoints.api, preferences,
            std::make_unique<ChannelNotificationsHost>(&host.messenger),
            [this](QString link, std::optional<QString>) -> QCoro::Task<bool> {
                opened << link;
                co_return true;
            });
    }

    // Waits for the count and for the banner pass it starts to settle.
    void settle()
    {
        // A failed count ends the wait too, so a test with a fault does not run into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(alerts->countLoaded() || alerts->countFailed(), 10000);
        // The fixture has no sign to watch for the end of the banner pass, so this is a fixed
        // pause. Tests that need a later result still use QTRY.
        QTest::qWait(100);
    }

    // Comes before `preferences`, whose file path is built from it.
    QTemporaryDir folder;
    EndpointFixture endpoints;
    UiPreferences preferences;
    FakeHost host;
    std::unique_ptr<AlertsController> alerts;
    // Declared after the controller it refers to, so it is destroyed first.
    std::unique_ptr<NativeNotifications> native;
    QStringList opened;
};

} // namespace

// Each test builds a BannerFixture, prepares the backend and the stored id, starts, settles and
// reads the log. The stored id works as a high-water mark: alerts above it are new, so with 8
// stored and 20 the newest, 9 to 20 are candidates.
class DesktopBannersTest : public QObject {
    Q_OBJECT
private slots:
    // With no id stored there is nothing to measure "new" against, so the six unread alerts raise
    // no banners. The newest id, 20, is stored all the same and becomes the mark for later runs.
    void aFirstRunAnnouncesNothingButBadgesTheCount()
    {
        BannerFixture f;
        serveInbox(f.endpoints.backend, rows(1, 20, 15), countOf(6, 20));
        f.start();
        f.settle();
        QCOMPARE(f.host.count("ready"), 1);
        QCOMPARE(f.host.postedIds(), QList<qint64> {});
        QCOMPARE(f.host.badges().last(), 6);
        QCOMPARE(f.preferences.getLastNotifiedAlertId(kOrdinaryUser), 20);
    }

    void newAlertsGiveTheFiveNewestOldestFirst_data()
    {
        QTest::addColumn<SignIn>("signIn");
        QTest::addColumn<QList<qint64>>("posted");
        // 16 is a panel event: Panels announces those itself where the user has it.
        QTest::newRow("with Panels") << SignIn::DevLogin << QList<qint64> {15, 17, 18, 19, 20};
        QTest::newRow("without Panels")
            << SignIn::FreshSession << QList<qint64> {16, 17, 18, 19, 20};
    }
    // Twelve alerts, 9 to 20, are new, but five at most are posted. With Panels, 16 is dropped
    // before the cut to five, so 15 moves up into its place; dropping it afterwards would leave
    // only four.
    void newAlertsGiveTheFiveNewestOldestFirst()
    {
        QFETCH(SignIn, signIn);
        QFETCH(QList<qint64>, posted);
        BannerFixture f(signIn);
        serveInbox(f.endpoints.backend, rows(1, 20, 9), countOf(12, 20));
        f.preferences.setLastNotifiedAlertId(kOrdinaryUser, 8);
        f.start();
        f.settle();
        QTRY_COMPARE(f.host.postedIds(), posted);
        QCOMPARE(f.preferences.getLastNotifiedAlertId(kOrdinaryUser), 20);
        // Posting runs from oldest to newest, so the last banner is alert 20.
        const QVariantMap banner = f.host.posted();
        QCOMPARE(banner.value("title").toString(), QStringLiteral("Alert 20"));
        // An event id belongs to panel event banners; an inbox alert goes out without one.
        QVERIFY(!banner.contains("eventId"));
    }

    // A stored 30 is above the newest id, 20, so no alert counts as new. The mark must still come
    // down to 20, or alerts 21 to 30 would be missed when they arrive.
    void nothingIsAnnouncedWhenIdsGoBackOrBannersAreOff_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ids went backwards") << qint64(30) << true;
        QTest::newRow("banners off") << qint64(8) << false;
    }
    void nothingIsAnnouncedWhenIdsGoBackOrBannersAreOff()
    {
        QFETCH(qint64, stored);
        QFETCH(bool, enabled);
        BannerFixture f;
        serveInbox(f.endpoints.backend, rows(1, 20, 9), countOf(12, 20));
        f.preferences.setLastNotifiedAlertId(kOrdinaryUser, stored);
        f.preferences.setNativeNotificationsEnabled(enabled);
        f.start();
        f.settle();
        QCOMPARE(f.preferences.getLastNotifiedAlertId(kOrdinaryUser), 20);
        // With banners off the badge shows 0 even though 12 alerts are unread.
        QCOMPARE(f.host.badges().last(), enabled ? 12 : 0);
        // Turning banners on later does not bring the skipped alerts back.
        f.native->setEnabled(true);
        // Banners that must not appear cannot be waited for, so the test allows them 100 ms. None
        // come, because the mark already moved to 20 while banners were off.
        QTest::qWait(100);
        QCOMPARE(f.host.postedIds(), QList<qint64> {});
    }

    void turningBannersOffClearsTheBadge()
    {
        BannerFixture f;
        serveInbox(f.endpoints.backend, rows(1, 20, 15), countOf(6, 20));
        f.start();
        f.settle();
        QCOMPARE(f.host.badges().last(), 6);
        f.native->setEnabled(false);
        // The host calls arrive later through the event loop, hence the retrying checks. Delivered
        // banners are cleared along with the badge.
        QTRY_COMPARE(f.host.badges().last(), 0);
        QTRY_COMPARE(f.host.count("clearDelivered"), 1);
        QVERIFY(!f.preferences.getNativeNotificationsEnabled());
    }

    void aHostThatCannotTellIsUnavailableForGood()
    {
        BannerFixture f;
        // An answer the app does not count as granted or denied makes the host unavailable. It
        // then gets no badge call, not even one with 0, and panel banners are refused as well.
        f.host.status = QStringLiteral("provisional");
        serveInbox(f.endpoints.backend, rows(1, 20, 9), countOf(12, 20));
        f.preferences.setLastNotifiedAlertId(kOrdinaryUser, 8);
        f.start();
        f.settle();
        QCOMPARE(f.host.count("authorizationStatus"), 1);
        QCOMPARE(f.host.badges(), QList<qint64> {});
        QCOMPARE(f.host.postedIds(), QList<qint64> {});
        QVERIFY(!await(f.native->canNotifyPanels()));
    }

    // Unlike an unavailable host, a denied one still moves the mark from 8 to 20. Alerts that came
    // in meanwhile are then no longer new if permission is given later.
    void aDeniedHostIsRecordedAndStillAdvancesTheIds()
    {
        BannerFixture f;
        f.host.status = QStringLiteral("denied");
        serveInbox(f.endpoints.backend, rows(1, 20, 9), countOf(12, 20));
        f.preferences.setLastNotifiedAlertId(kOrdinaryUser, 8);
        f.start();
        f.settle();
        QCOMPARE(f.native->permission(), NotificationPermission::denied);
        QCOMPARE(f.host.postedIds(), QList<qint64> {});
        QCOMPARE(f.preferences.getLastNotifiedAlertId(kOrdinaryUser), 20);
    }

    void aFailedInboxReadIsRetriedAMinuteLater()
    {
        // Declared before the fixture, so it is in force when the controller and the banners start
        // and lasts until they are gone.
        PollingTimersOn timers;
        BannerFixture f;
        serveInbox(f.endpoints.backend, rows(1, 20, 9), countOf(12, 20));
        // Only the inbox fails. The count still loads, so the banner pass starts and then fails on
        // reading the rows.
        f.endpoints.backend.injectFault(kInbox, sample::Fault {});
        f.preferences.setLastNotifiedAlertId(kOrdinaryUser, 8);
        f.start();
        f.settle();
        QTRY_COMPARE(f.endpoints.backend.requestCount(kInbox), 1);
        f.endpoints.backend.clearFaults();
        // The fixture's clock is moved on instead of waiting a real minute. The fault is cleared
        // first, so the retry finds a working route.
        f.endpoints.clock.advance(NativeNotifications::kRetryDelay);
        // Five banners also show that the failed read left the mark at 8. Had it moved to 20,
        // nothing would be new on the retry.
        QTRY_COMPARE(f.host.postedIds().size(), 5);
    }

    void parkedClicksWaitAMinuteForTheirOwnAccount_data()
    {
        QTest::addColumn<QVariantMap>("click");
        QTest::addColumn<int>("waitSeconds");
        QTest::addColumn<bool>("followed");
        // Names no account, so it may be followed by whoever signs in.
        const QVariantMap click {{"link", "/stock/ALPN"}, {"id", 3}};
        // Keeps the valid link and waits just one second, so the foreign account is the only
        // reason left to drop it.
        QVariantMap otherAccount = click;
        otherAccount.insert("account", "someone-else");
        otherAccount.insert("eventId", "e1");
        // The limit includes its last second: 60 seconds is still followed, 61 is not.
        QTest::newRow("within a minute") << click << 60 << true;
        QTest::newRow("after a minute") << click << 61 << false;
        QTest::newRow("another account's") << otherAccount << 1 << false;
        QTest::newRow("no link") << QVariantMap {{"eventId", "e1"}} << 1 << false;
    }
    void parkedClicksWaitAMinuteForTheirOwnAccount()
    {
        QFETCH(QVariantMap, click);
        QFETCH(int, waitSeconds);
        QFETCH(bool, followed);
        // Nobody is signed in when the click arrives, so it has to be kept until the sign-in
        // below.
        BannerFixture f(SignIn::SignedOut);
        serveInbox(f.endpoints.backend, rows(1, 20, 15), countOf(6, 20));
        f.start();
        QStringList panelClicks;
        f.native->setPanelClickHandler(
            [&](const NotificationClick &parked) { panelClicks << *parked.eventId; });
        f.host.click(click);
        // Lets the click arrive before the clock moves, so that its age is counted from the
        // earlier time.
        QTest::qWait(50);
        f.endpoints.clock.advance(std::chrono::seconds(waitSeconds));
        await(f.endpoints.api->signIn());
        QTest::qWait(50);
        // Links and panel clicks are added up, so a dropped click must have reached neither of the
        // two.
        QCOMPARE(f.opened.size() + panelClicks.size(), followed ? 1 : 0);
    }

    void theMonitorPostsNewUnreadEventsOnce()
    {
        BannerFixture f(SignIn::DevLogin);
        serveInbox(f.endpoints.backend, rows(1, 20, 15), countOf(6, 20));
        int alertReads = 0;
        f.endpoints.backend.route(
            Method::Get, QStringLiteral("/api/v1/panels/alerts"), [](const sample::HttpRequest &) {
                // The route lists e5 to e1, newest first. e3 is already read, and e4 is the one
                // with another source kind; its empty symbol is no obstacle, since e1 has none
                // either and is posted.
                const auto event
                    = [](const char *id, const char *symbol, const char *kind, bool read) {
                          return boost::json::object {{"id", id}, {"symbol", symbol},
                              {"title", std::string("Event ") + id}, {"message", "Message"},
                              {"source_kind", kind},
                              {"read_at",
                                  read ? boost::json::value("2024-01-02T10:00:00Z")
                                       : boost::json::value(nullptr)}};
                      };
                return sample::HttpResponse::json(boost::json::object {
                    {"rules", boost::json::array {}},
                    {"events",
                        boost::json::array {event("e5", "ALPN", "rule", false),
                            event("e4", "", "fundamental_change", false),
                            event("e3", "BLUF", "rule", true), event("e2", "ZNTH", "rule", false),
                            event("e1", "", "rule", false)}}});
            });
        f.endpoints.backend.route(Method::Post, QStringLiteral("/api/v1/panels/alerts/read"),
            [&](const sample::HttpRequest &) {
                ++alertReads;
                return sample::HttpResponse::json(boost::json::object {{"ok", true}});
            });
        f.start();
        SharedDesktopNotifications desktop(*f.native);
        QStringList symbols;
        int panelsOpened = 0;
        int counts = 0;
        // The callbacks only count or note what they are given, which makes each route a click can
        // take visible to the checks below.
        AlertsMonitor monitor(*f.endpoints.api, desktop, f.preferences,
            {.openPanels = [&] { ++panelsOpened; },
                .openAlertSymbol = [&](QString symbol) -> QCoro::Task<> {
                    symbols << symbol;
                    co_return;
                },
                .refreshCount = [&]() -> QCoro::Task<> {
                    ++counts;
                    co_return;
                }});
        await(monitor.refresh());
        QCOMPARE(f.host.postedEvents(), (QStringList {"e1", "e2", "e5"}));
        // Banners go out oldest first, but the ids are stored newest first.
        QCOMPARE(f.preferences.getNotifiedPanelEventIds(kOrdinaryUser),
            (QStringList {"e5", "e2", "e1"}));
        const QVariantMap first = f.host.posted("e1");
        QCOMPARE(first.value("link").toString(), QStringLiteral("/panels"));
        QCOMPARE(first.value("account").toString(), kOrdinaryUser);
        await(monitor.refresh());
        // The second refresh reads the same events again. The stored ids hold them back, so the
        // total stays at three.
        QCOMPARE(f.host.postedEvents().size(), 3);

        // Clicks: another account's is ignored; a symbol opens its thesis, none opens Panels.
        NotificationClick click {.link = "/panels", .eventId = "e1", .account = "someone-else"};
        await(monitor.handleClick(click));
        click.account = kOrdinaryUser;
        await(monitor.handleClick(click));
        // Two clicks were handled but Panels opened once, so the first one, for another account,
        // had no effect.
        QCOMPARE(panelsOpened, 1);
        click.symbol = QStringLiteral("zNTH");
        await(monitor.handleClick(click));
        // The symbol is passed on exactly as it came, with its lower-case letter kept.
        QCOMPARE(symbols, QStringList {"zNTH"});
        // The click still carries its symbol, but now the action decides: one read request is
        // posted and the count is refreshed once. Both totals being 1 also shows that the earlier
        // clicks and refreshes did neither.
        click.action = QStringLiteral("markRead");
        await(monitor.handleClick(click));
        QCOMPARE(alertReads, 1);
        QCOMPARE(counts, 1);
    }
};

ORVEX_TEST_MAIN(DesktopBannersTest)
#include "tst_desktop_banners.moc"
