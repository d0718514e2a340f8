#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/session_keychain.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <qcoro/qcorotask.h>

using namespace orvex;
using Kind = engine::MethodResult::Kind;

namespace {

const QString kAccount = QStringLiteral("http://127.0.0.1:8765");
const QString kOtherAccount = QStringLiteral("https://api.orvextolvin.example");
// A value shaped like the stored session, with a cookie that must never show up in a log.
const QString kSession
    = QStringLiteral(R"({"origin":"http://127.0.0.1:8765","cookies":[{"name":"sessionid",)"
                     R"("value":"s3cr3t-c00kie-7f1e"}]})");

QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

// The UI program's side of "orvextolvin/session_store" on an engine with the bridge.
struct Store {
    Store()
        : channel(
            engine.messenger(), engine::BinaryMessenger::Side::App, "orvextolvin/session_store")
    {
    }
    engine::MethodResult call(const QString &method, const QVariant &arguments)
    {
        return test::await(channel.invoke(method, arguments));
    }
    engine::MethodResult read(const QString &account)
    {
        return call("read", QVariantMap {{"account", account}});
    }

    engine::Engine engine;
    host::SessionKeychain keychain {engine.messenger()};
    engine::MethodChannel channel;
};

} // namespace

// The session store over the real Secret Service on a private bus: round trips, updates,
// deletes, the argument checks and the order of replies; the session never reaches a log.
class SessionKeychainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        for (const QString &line : g_log)
            QVERIFY2(!line.contains("s3cr3t"), qPrintable(line));
    }

    void writeReadUpdateAndDelete()
    {
        Store store;
        QCOMPARE(store.read(kAccount).value, QVariant());
        QCOMPARE(
            store.call("write", QVariantMap {{"account", kAccount}, {"value", kSession}}).value,
            QVariant());
        QCOMPARE(store.read(kAccount).value, QVariant(kSession));

        // A second write replaces the item; one delete then removes it.
        QCOMPARE(store.call("write", QVariantMap {{"account", kAccount}, {"value", "{}"}}).kind,
            Kind::Success);
        QCOMPARE(store.read(kAccount).value, QVariant("{}"));
        QCOMPARE(store.call("delete", QVariantMap {{"account", kAccount}}).value, QVariant());
        QCOMPARE(store.read(kAccount).value, QVariant());
        QCOMPARE(store.call("delete", QVariantMap {{"account", kAccount}}).value, QVariant());
        QCOMPARE(store.call("delete", QVariantMap {{"account", kAccount}}).kind, Kind::Success);
    }

    void anEmptyValueIsStoredAsEmptyText()
    {
        Store store;
        store.call("write", QVariantMap {{"account", kAccount}, {"value", ""}});
        const engine::MethodResult read = store.read(kAccount);
        QCOMPARE(read.value.typeId(), QMetaType::QString);
        QCOMPARE(read.value.toString(), QString());
        store.call("delete", QVariantMap {{"account", kAccount}});
    }

    void accountsAreIndependent()
    {
        Store store;
        store.call("write", QVariantMap {{"account", kAccount}, {"value", "first"}});
        store.call("write", QVariantMap {{"account", kOtherAccount}, {"value", "second"}});
        QCOMPARE(store.read(kAccount).value, QVariant("first"));
        QCOMPARE(store.read(kOtherAccount).value, QVariant("second"));
        store.call("delete", QVariantMap {{"account", kAccount}});
        QCOMPARE(store.read(kOtherAccount).value, QVariant("second"));
        store.call("delete", QVariantMap {{"account", kOtherAccount}});
    }

    void aStoreOfTheNextLaunchReadsWhatThisOneWrote()
    {
        {
            Store first;
            first.call("write", QVariantMap {{"account", kAccount}, {"value", kSession}});
        }
        Store next;
        QCOMPARE(next.read(kAccount).value, QVariant(kSession));
        next.call("delete", QVariantMap {{"account", kAccount}});
    }

    void argumentsAreCheckedAccountFirst_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("message");
        const QString account = "A session account is required.";
        QTest::newRow("read, no account") << "read" << QVariant(QVariantMap()) << account;
        QTest::newRow("write, empty account")
            << "write" << QVariant(QVariantMap {{"account", ""}, {"value", "x"}}) << account;
        QTest::newRow("delete, account not text")
            << "delete" << QVariant(QVariantMap {{"account", 3}}) << account;
        QTest::newRow("arguments not a map") << "read" << QVariant(kAccount) << account;
        QTest::newRow("unknown method, no account") << "list" << QVariant() << account;
        QTest::newRow("write, no value") << "write" << QVariant(QVariantMap {{"account", kAccount}})
                                         << "A session value is required.";
        QTest::newRow("write, value not text")
            << "write" << QVariant(QVariantMap {{"account", kAccount}, {"value", 12}})
            << "A session value is required.";
    }
    void argumentsAreCheckedAccountFirst()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, message);
        Store store;
        const engine::MethodResult result = store.call(method, arguments);
        QCOMPARE(result.kind, Kind::Error);
        QCOMPARE(result.errorCode, "bad_args");
        QCOMPARE(result.errorMessage, message);
        QCOMPARE(result.errorDetails, QVariant());
    }

    void anUnknownMethodWithAnAccountIsNotImplemented()
    {
        Store store;
        QCOMPARE(
            store.call("list", QVariantMap {{"account", kAccount}}).kind, Kind::NotImplemented);
    }

    void repliesFollowTheOrderOfTheCalls()
    {
        Store store;
        QList<QString> order;
        const auto run = [&store, &order](QString label, QString method,
                             QVariantMap arguments) -> QCoro::Task<> {
            const engine::MethodResult result = co_await store.channel.invoke(method, arguments);
            order << label + "=" + result.value.toString();
        };
        auto write = run("write", "write", {{"account", kAccount}, {"value", "ordered"}});
        auto read = run("read", "read", {{"account", kAccount}});
        auto remove = run("delete", "delete", {{"account", kAccount}});
        auto readAgain = run("read again", "read", {{"account", kAccount}});
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order, (QList<QString> {"write=", "read=ordered", "delete=", "read again="}));
    }
};

ORVEX_TEST_MAIN(SessionKeychainTest)
#include "tst_session_keychain.moc"
