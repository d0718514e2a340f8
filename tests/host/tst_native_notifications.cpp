/*
 * Checks the notifications bridge from both ends, with the UI program on one side and the desktop
 * on the other. A post goes from BridgeRig's channel through the bridge and over the bus to the
 * fake service's Notify, which records it. A click goes back as a bus signal, which the bridge
 * turns into a raise of the main window and a notificationClicked call, counted in raises and
 * collected in heard. The service's slots run on its worker thread while the tests read its
 * records from their own, so both sides take the same mutex. Clicks reach the UI only after it has
 * called "ready".
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/notifications/notifications_bridge.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QThread>

// The notifications bridge on a private session bus (scripts/headless-env), against a fake
// notification service registered on the bus by the test.
using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::BinaryMessenger;
using orvex::engine::Engine;
using orvex::engine::MethodCall;
using orvex::engine::MethodChannel;
using orvex::engine::MethodResult;

// A stand-in for the desktop's org.freedesktop.Notifications service on the session bus. It
// lives on a connection of its own, served by a worker thread, and records what it was asked.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Notify fills this by position from a brace list, so the order of the fields matters.
    struct Notification {
        quint32 id = 0;
        quint32 replaces = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    // The default set leaves out body-markup; the escaping test adds it.
    explicit FakeNotificationService(QStringList capabilities = {"actions", "body"})
        : _capabilities(std::move(capabilities)),
          _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications"))
    {
        // Exported slots run on the object's thread, so the service can answer even while the
        // test's own thread is blocked in a call to it. The move comes before registration so that
        // the first call is already served there.
        moveToThread(&_thread);
        _thread.start();
        // The object goes up before the name, so whoever finds the service on the bus also finds
        // its methods.
        _bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
        _bus.registerService(kService);
    }
    // Frees the name for the next test's service. The named connection must be dropped too, since
    // connectToBus returns an existing connection of the same name. The thread has to finish
    // before the members go: its slots use them, and a QThread must not be destroyed while
    // running.
    ~FakeNotificationService() override
    {
        _bus.unregisterService(kService);
        _bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus("fake-notifications");
        _thread.quit();
        _thread.wait();
    }

    void leaveTheBus() { _bus.unregisterService(kService); }
    QDBusConnection bus() const { return _bus; }

    // Returns a copy made under the lock, as Notify may be adding an entry on the worker. There is
    // one entry for each Notify call, replacements included, in order of arrival.
    std::vector<Notification> notifications() const
    {
        QMutexLocker lock(&_mutex);
        return _notifications;
    }
    std::vector<quint32> closed() const
    {
        QMutexLocker lock(&_mutex);
        return _closed;
    }
    // What the desktop sends when the user clicks a banner or one of its buttons.
    void click(quint32 id, const QString &actionKey)
    {
        // kService doubles as the interface name here. The id is not checked against the recorded
        // banners, so a test can also click one that was never shown.
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
        signal << id << actionKey;
        _bus.send(signal);
    }

public Q_SLOTS:
    // Qt picks the slot by its argument types, so the two unnamed parameters have to stay although
    // their values are ignored.
    quint32 Notify(const QString &appName, quint32 replaces, const QString &,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, qint32)
    {
        QMutexLocker lock(&_mutex);
        // A replacement keeps the id it names, and a new banner takes the next number. The first
        // two posts get 101 and 102; posting the first again with replaces 101 returns 101.
        const quint32 id = replaces ? replaces : ++_lastId;
        _notifications.push_back({id, replaces, appName, summary, body, actions, hints});
        return id;
    }
    // Only records the request. The banner stays in notifications(), so a test can still look up
    // its id after the close.
    void CloseNotification(quint32 id)
    {
        QMutexLocker lock(&_mutex);
        _closed.push_back(id);
    }
    QStringList GetCapabilities() const { return _capabilities; }

private:
    QStringList _capabilities;
    QThread _thread;
    QDBusConnection _bus;
    mutable QMutex _mutex;
    quint32 _lastId = 100;
    std::vector<Notification> _notifications;
    std::vector<quint32> _closed;
};

namespace {

// The bridge and ui are built from the engine's messenger, so engine comes first. The raise
// callback only counts, which lets tests tell clicks that bring up the window from those that do
// not.
struct BridgeRig {
    Engine engine;
    NotificationsBridge bridge {engine.messenger()};
    MethodChannel ui {engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/notifications"};
    QList<MethodCall> heard;
    int raises = 0;

    BridgeRig()
    {
        bridge.setRaiseMainWindow([this] { ++raises; });
        ui.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<QVariant> {
            heard << call;
            co_return QVariant();
        });
    }
    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(ui.invoke(method, arguments));
    }
};

const QVariantMap kPanelBanner {{"id", 12}, {"title", "NVDA crossed 900"}, {"body", "Up 3% today"},
    {"link", "/panels/p1"}, {"eventId", "ev-9"}, {"account", "acct-1"}, {"symbol", "NVDA"},
    {"webUrl", "https://orvextolvin.example/p/1"}};

} // namespace

// Records the launcher-entry signal as docks receive it.
class BadgeListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QString uri;
public Q_SLOTS:
    void update(const QString &appUri, const QVariantMap &properties)
    {
        uri = appUri;
        updates << properties;
    }
};

class NativeNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void postShowsABanner_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("body");
        QTest::newRow("inbox banner: no buttons")
            << QVariantMap {{"id", 7}, {"title", "Alert"}, {"link", "/alerts/7"}, {"account", "a"}}
            << QStringList {"default", "Open"} << "";
        // Actions are a flat list of key and label pairs, so these six strings are three actions:
        // default, open and markRead. The default key stands for a click on the banner itself.
        QTest::newRow("panel banner: Open and Mark read")
            << kPanelBanner
            << QStringList {"default", "Open", "open", "Open", "markRead", "Mark read"}
            << "Up 3% today";
        // Shows what is tolerated: a real 7.0 passes as an id, an empty link is enough, and a body
        // that is not text is shown as empty.
        QTest::newRow("id as a real number, empty link")
            << QVariantMap {{"id", 7.0}, {"title", "Alert"}, {"link", ""}, {"body", 5}}
            << QStringList {"default", "Open"} << "";
    }
    void postShowsABanner()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QStringList, actions);
        QFETCH(QString, body);
        FakeNotificationService service;
        BridgeRig rig;
        QCOMPARE(rig.call("post", arguments).kind, MethodResult::Kind::Success);
        const auto shown = service.notifications();
        QCOMPARE(shown.size(), 1u);
        QCOMPARE(shown[0].appName, "OrvexTolvin");
        QCOMPARE(shown[0].summary, arguments.value("title").toString());
        QCOMPARE(shown[0].body, body);
        QCOMPARE(shown[0].actions, actions);
        QCOMPARE(shown[0].replaces, 0u);
    }

    void postRefusesIncompleteBanners_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::newRow("id as text")
            << QVariant(QVariantMap {{"id", "7"}, {"title", "A"}, {"link", "/a"}});
        QTest::newRow("empty title")
            << QVariant(QVariantMap {{"id", 7}, {"title", ""}, {"link", "/a"}});
        // Leaving the link out is refused, while the empty link in the rows above is accepted.
        QTest::newRow("no link") << QVariant(QVariantMap {{"id", 7}, {"title", "A"}});
        QTest::newRow("not a map") << QVariant(QVariantList {7, "A", "/a"});
    }
    void postRefusesIncompleteBanners()
    {
        QFETCH(QVariant, arguments);
        FakeNotificationService service;
        BridgeRig rig;
        const MethodResult result = rig.call("post", arguments);
        QCOMPARE(result.errorCode, "bad_args");
        QCOMPARE(result.errorMessage, "A banner needs an id, title and link.");
        QVERIFY(!result.errorDetails.isValid());
        QVERIFY(service.notifications().empty());
    }

    // The same alert, or the same panel event of the same account, replaces its banner; an
    // event without an account is one with an empty account.
    void postingTheSameAlertAgainReplacesIt()
    {
        FakeNotificationService service;
        BridgeRig rig;
        const QVariantMap alert {{"id", 7}, {"title", "A"}, {"link", "/a"}};
        const QVariantMap event {{"id", 1}, {"title", "E"}, {"link", "/e"}, {"eventId", "ev"}};
        rig.call("post", alert);
        rig.call("post", event);
        rig.call("post", alert);
        rig.call("post", event);
        QVariantMap withEmptyAccount = event;
        withEmptyAccount.insert("account", "");
        rig.call("post", withEmptyAccount);
        QVariantMap otherAccount = event;
        otherAccount.insert("account", "acct-2");
        rig.call("post", otherAccount);
        // The service numbers the alert 101 and the event 102. The third post replaces 101, the
        // fourth and fifth replace 102, and the sixth, with another account, replaces nothing and
        // becomes 103.
        const auto shown = service.notifications();
        QCOMPARE(shown.size(), 6u);
        QCOMPARE(shown[2].replaces, shown[0].id);
        QCOMPARE(shown[3].replaces, shown[1].id);
        QCOMPARE(shown[4].replaces, shown[1].id);
        QCOMPARE(shown[5].replaces, 0u);
    }

    void markupIsEscapedWhereTheServiceReadsIt()
    {
        FakeNotificationService service({"actions", "body", "body-markup"});
        BridgeRig rig;
        rig.call("post",
            QVariantMap {{"id", 1}, {"title", "A"}, {"link", "/a"},
                {"body", "<a href=\"https://x.example\">R&D</a>"}});
        // Quotes are escaped as well as angle brackets and ampersands, so the whole link arrives
        // as plain text.
        QCOMPARE(service.notifications().at(0).body,
            "&lt;a href=&quot;https://x.example&quot;&gt;R&amp;D&lt;/a&gt;");
    }

    // A click waits for "ready" (the latest one wins), raises the main window unless it was
    // "Mark read", and carries what the banner was posted with.
    void clicksRoundTrip()
    {
        FakeNotificationService service;
        BridgeRig rig;
        rig.call("post", kPanelBanner);
        rig.call("post", QVariantMap {{"id", 8}, {"title", "Inbox"}, {"link", "/alerts/8"}});
        const quint32 panel = service.notifications().at(0).id;
        const quint32 inbox = service.notifications().at(1).id;

        // Raising the window does not wait for "ready"; only the message to the UI is held back.
        service.click(inbox, "default");
        QTRY_COMPARE(rig.raises, 1);
        service.click(panel, "markRead");
        // Something that must not happen cannot be polled for, so a fixed time is given for a
        // wrong raise to show up.
        QTest::qWait(200);
        QCOMPARE(rig.raises, 1);
        QVERIFY(rig.heard.isEmpty());

        QCOMPARE(rig.call("ready").kind, MethodResult::Kind::Success);
        // Compared without retrying: the held click has to be there by the time "ready" has
        // answered. It is the markRead one, which took the place of the inbox click.
        QCOMPARE(rig.heard.size(), 1);
        QCOMPARE(rig.heard[0].method, "notificationClicked");
        // The id is the 12 from the post, not the 101 the service gave the banner.
        QCOMPARE(rig.heard[0].arguments.toMap(),
            (QVariantMap {{"id", 12}, {"link", "/panels/p1"}, {"eventId", "ev-9"},
                {"account", "acct-1"}, {"symbol", "NVDA"}, {"action", "markRead"},
                {"webUrl", "https://orvextolvin.example/p/1"}}));
        // The held click is handed over once, so a second "ready" brings nothing new.
        rig.call("ready");
        QCOMPARE(rig.heard.size(), 1);

        // After "ready", clicks go straight through.
        service.click(panel, "open");
        QTRY_COMPARE(rig.heard.size(), 2);
        QCOMPARE(rig.heard[1].arguments.toMap().value("action"), "open");
        QCOMPARE(rig.raises, 2);
        service.click(inbox, "default");
        QTRY_COMPARE(rig.heard.size(), 3);
        // The default key reaches the UI as "open", and fields the post did not have are absent,
        // not empty.
        QCOMPARE(rig.heard[2].arguments.toMap(),
            (QVariantMap {{"id", 8}, {"link", "/alerts/8"}, {"action", "open"}}));
    }

    void clicksThatCannotBeRoutedAreDropped()
    {
        FakeNotificationService service;
        BridgeRig rig;
        // Comes first so that any click let through would reach heard at once; without it the list
        // would stay empty whatever the bridge did.
        rig.call("ready");
        rig.call("post", QVariantMap {{"id", 1}, {"title", "No link"}, {"link", ""}});
        rig.call("post", QVariantMap {{"id", 2}, {"title", "Fine"}, {"link", "/a"}});
        const quint32 noLink = service.notifications().at(0).id;
        const quint32 fine = service.notifications().at(1).id;
        // Three ways to fail: a banner with an empty link, an action key the bridge does not
        // offer, and an id that belongs to no banner, as the two here are 101 and 102.
        service.click(noLink, "default");
        service.click(fine, "snooze");
        service.click(9999, "default");
        QTest::qWait(300);
        QVERIFY(rig.heard.isEmpty());
        QCOMPARE(rig.raises, 0);
    }

    void clearDeliveredClosesEveryBanner()
    {
        FakeNotificationService service;
        BridgeRig rig;
        rig.call("post", QVariantMap {{"id", 1}, {"title", "A"}, {"link", "/a"}});
        rig.call("post", QVariantMap {{"id", 2}, {"title", "B"}, {"link", "/b"}});
        QCOMPARE(rig.call("clearDelivered").kind, MethodResult::Kind::Success);
        // Retried because the close requests may reach the service after the reply to
        // clearDelivered.
        QTRY_COMPARE(service.closed().size(), 2u);
        // Cleared banners are forgotten: a click on one is dropped, a new post is new.
        rig.call("ready");
        service.click(service.notifications().at(0).id, "default");
        rig.call("post", QVariantMap {{"id", 1}, {"title", "A"}, {"link", "/a"}});
        QCOMPARE(service.notifications().back().replaces, 0u);
        QTest::qWait(200);
        QVERIFY(rig.heard.isEmpty());
    }

    void setBadge_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QVariantMap>("update");
        // Expected for whatever is not a positive number: 0, -3, the text "3" and no arguments at
        // all. The signal is still sent, so a badge shown earlier goes away.
        const QVariantMap hidden {{"count", qint64(0)}, {"count-visible", false}};
        QTest::newRow("150, no cap")
            << QVariant(QVariantMap {{"count", 150}})
            << QVariantMap {{"count", qint64(150)}, {"count-visible", true}};
        QTest::newRow("1") << QVariant(QVariantMap {{"count", 1}})
                           << QVariantMap {{"count", qint64(1)}, {"count-visible", true}};
        QTest::newRow("0") << QVariant(QVariantMap {{"count", 0}}) << hidden;
        QTest::newRow("negative") << QVariant(QVariantMap {{"count", -3}}) << hidden;
        QTest::newRow("text") << QVariant(QVariantMap {{"count", "3"}}) << hidden;
        QTest::newRow("absent") << QVariant() << hidden;
    }
    void setBadge()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QVariantMap, update);
        FakeNotificationService service;
        BadgeListener listener;
        // The empty service and path match any sender and any object, so only the interface and
        // signal name decide.
        QDBusConnection::sessionBus().connect(QString(), QString(),
            "com.canonical.Unity.LauncherEntry", "Update", &listener,
            SLOT(update(QString, QVariantMap)));
        BridgeRig rig;
        QCOMPARE(rig.call("setBadge", arguments).kind, MethodResult::Kind::Success);
        QTRY_COMPARE(listener.updates.size(), 1);
        QCOMPARE(listener.uri, "application://orvextolvin.desktop");
        QCOMPARE(listener.updates[0], update);
        QDBusConnection::sessionBus().disconnect(QString(), QString(),
            "com.canonical.Unity.LauncherEntry", "Update", &listener,
            SLOT(update(QString, QVariantMap)));
    }

    void permissionFollowsTheService()
    {
        // The rig is built before the service exists, so "granted" cannot come from a check made
        // at construction. The inner block ends the service and frees its name, and the same
        // bridge must then answer "denied".
        BridgeRig rig;
        {
            FakeNotificationService service;
            QCOMPARE(rig.call("authorizationStatus").value, QVariant("granted"));
            QCOMPARE(rig.call("requestAuthorization").value, QVariant("granted"));
        }
        QCOMPARE(rig.call("authorizationStatus").value, QVariant("denied"));
        // Has to be set before the call that logs the warning; the test also fails if the warning
        // never comes. The pattern asks for some reason after the colon.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^Notifications: authorization failed: .+"));
        QCOMPARE(rig.call("requestAuthorization").value, QVariant("denied"));
    }

    // Without a notification service nothing is shown, and the UI program is told so.
    void aMissingServiceFailsThePost()
    {
        BridgeRig rig;
        const MethodResult result
            = rig.call("post", QVariantMap {{"id", 1}, {"title", "A"}, {"link", "/a"}});
        QCOMPARE(result.errorCode, "post_failed");
        QVERIFY2(!result.errorMessage.isEmpty(), qPrintable(result.errorMessage));
        // Unlike a post, the badge and the clearing succeed with no notification service on the
        // bus.
        QCOMPARE(
            rig.call("setBadge", QVariantMap {{"count", 2}}).kind, MethodResult::Kind::Success);
        QCOMPARE(rig.call("clearDelivered").kind, MethodResult::Kind::Success);
    }

    void unknownMethodsAreNotImplemented()
    {
        BridgeRig rig;
        QCOMPARE(rig.call("remove").kind, MethodResult::Kind::NotImplemented);
    }
};

ORVEX_TEST_MAIN(NativeNotificationsTest)
#include "tst_native_notifications.moc"
