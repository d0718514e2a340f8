/*
 * Drives the session store through its message channel while a Secret Service on the session bus
 * holds the items. Store bundles an engine, the keychain and a channel that calls it;
 * DirectSecretService reaches the same service over D-Bus without the keychain, so items can be
 * planted and inspected independently. Items outlive the Store that wrote them, so each case that
 * writes an account also deletes it, or the next case would find it. Log messages are gathered
 * from the start of the run and searched for the cookie's value once the cases are done.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/session_keychain.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
// While this handler is installed, messages are kept in g_log and not printed.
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
    // Waits for the reply, so a case reads as plain steps in sequence. A case that needs several
    // calls pending at once has to use the channel directly.
    engine::MethodResult call(const QString &method, const QVariant &arguments)
    {
        return test::await(channel.invoke(method, arguments));
    }
    engine::MethodResult read(const QString &account)
    {
        return call("read", QVariantMap {{"account", account}});
    }

    // The order of these members matters: the keychain and the channel are built from the engine's
    // messenger, so the engine comes first and is destroyed last.
    engine::Engine engine;
    host::SessionKeychain keychain {engine.messenger()};
    engine::MethodChannel channel;
};

// The secret service seen directly, over an unencrypted transfer: items as earlier versions of
// the store laid them out.
class DirectSecretService {
public:
    DirectSecretService()
    {
        // The plain algorithm needs no input, hence the empty string. The reply holds the
        // algorithm's output first and the session's path second, and that path has to accompany
        // the secrets passed later.
        QDBusMessage reply = call(kServicePath, "org.freedesktop.Secret.Service", "OpenSession",
            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        _session = reply.arguments().value(1).value<QDBusObjectPath>();
    }

    // Creates an item in the default collection and returns its path. The true at the end of the
    // call asks the service to replace an item with the same attributes instead of adding a second
    // one.
    QDBusObjectPath store(const QMap<QString, QString> &attributes, const QByteArray &value)
    {
        QVariantMap properties {
            {"org.freedesktop.Secret.Item.Label", host::SessionKeychain::kService},
            {"org.freedesktop.Secret.Item.Attributes", mapOf(attributes)}};
        QDBusArgument secret;
        // The four fields must travel as one structure, in this order: session, parameters, value,
        // content type. Plain transfer has no parameters, so that field is empty.
        secret.beginStructure();
        secret << _session << QByteArray() << value << QStringLiteral("text/plain");
        secret.endStructure();
        const QDBusMessage reply
            = call("/org/freedesktop/secrets/aliases/default", "org.freedesktop.Secret.Collection",
                "CreateItem", {properties, QVariant::fromValue(secret), true});
        return reply.arguments().value(0).value<QDBusObjectPath>();
    }

    // Items match when they carry at least the given attributes, so a shorter map finds more. The
    // service answers with unlocked and locked items separately, and only the unlocked ones are
    // returned.
    QList<QDBusObjectPath> find(const QMap<QString, QString> &attributes)
    {
        const QDBusMessage reply = call(
            kServicePath, "org.freedesktop.Secret.Service", "SearchItems", {mapOf(attributes)});
        QList<QDBusObjectPath> items;
        const QDBusArgument unlocked = reply.arguments().value(0).value<QDBusArgument>();
        unlocked >> items;
        return items;
    }

    QVariant property(const QDBusObjectPath &item, const QString &name)
    {
        const QDBusMessage reply = call(item.path(), "org.freedesktop.DBus.Properties", "Get",
            {QStringLiteral("org.freedesktop.Secret.Item"), name});
        // Get wraps the property in a D-Bus variant, which is taken off here.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QMap<QString, QString> attributes(const QDBusObjectPath &item)
    {
        QMap<QString, QString> attributes;
        // The map arrives still marshalled, so it has to be streamed out of its QDBusArgument and
        // cannot be converted directly.
        property(item, "Attributes").value<QDBusArgument>() >> attributes;
        return attributes;
    }

    QByteArray secret(const QDBusObjectPath &item)
    {
        const QDBusMessage reply = call(item.path(), "org.freedesktop.Secret.Item", "GetSecret",
            {QVariant::fromValue(_session)});
        // The const matters: on a const QDBusArgument beginStructure starts reading, while the
        // other overload starts writing.
        const QDBusArgument secret = reply.arguments().value(0).value<QDBusArgument>();
        QDBusObjectPath session;
        QByteArray parameters;
        QByteArray value;
        QString contentType;
        secret.beginStructure();
        // The fields have to be taken in the order they were sent, so the session and the
        // parameters are read just to reach the value.
        secret >> session >> parameters >> value >> contentType;
        secret.endStructure();
        return value;
    }

private:
    static constexpr const char *kServicePath = "/org/freedesktop/secrets";

    // An "a{ss}" for the bus, which has no marshaller registered for it here.
    static QVariant mapOf(const QMap<QString, QString> &attributes)
    {
        QDBusArgument map;
        // Naming both types up front gives even an empty map its signature.
        map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        for (auto entry = attributes.begin(); entry != attributes.end(); ++entry) {
            map.beginMapEntry();
            map << entry.key() << entry.value();
            map.endMapEntry();
        }
        map.endMap();
        return QVariant::fromValue(map);
    }

    // Blocks until the reply comes. An error reply ends the whole test program through qFatal, so
    // callers can use the returned message without checking its type.
    static QDBusMessage call(const QString &path, const QString &interface, const QString &method,
        const QVariantList &arguments)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall("org.freedesktop.secrets", path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qFatal("%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }

    QDBusObjectPath _session;
};

// The layout of every item the store has ever written.
QMap<QString, QString> storedLayout(const QString &account)
{
    // The same map serves to plant an old item and to check a new one. The type entry goes with
    // the way the tests store the value: its UTF-8 bytes as Base64 text.
    return {{"server", host::SessionKeychain::kService}, {"user", account}, {"type", "base64"},
        {"xdg:schema", "org.qt.keychain"}};
}

} // namespace

// The session store over the real Secret Service on a private bus: round trips, updates,
// deletes, the argument checks and the order of replies; the session never reaches a log.
class SessionKeychainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInstallMessageHandler(captureLog); }
    void cleanupTestCase()
    {
        // With the handler taken out first, no new message can be added to g_log while the loop
        // walks it.
        qInstallMessageHandler(nullptr);
        for (const QString &line : g_log)
            QVERIFY2(!line.contains("s3cr3t"), qPrintable(line));
    }

    void writeReadUpdateAndDelete()
    {
        Store store;
        // An account without an item reads as an invalid QVariant, which is how the UI side can
        // tell it from stored text.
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
        // Deleting what is already gone still succeeds, so a caller need not read first.
        QCOMPARE(store.call("delete", QVariantMap {{"account", kAccount}}).value, QVariant());
        QCOMPARE(store.call("delete", QVariantMap {{"account", kAccount}}).kind, Kind::Success);
    }

    void anEmptyValueIsStoredAsEmptyText()
    {
        Store store;
        store.call("write", QVariantMap {{"account", kAccount}, {"value", ""}});
        const engine::MethodResult read = store.read(kAccount);
        // The type is checked as well because an invalid QVariant also turns into an empty string;
        // without this line a lost item would pass.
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
        // The second account must survive, which shows that a delete matches the account and not
        // just the service name.
        QCOMPARE(store.read(kOtherAccount).value, QVariant("second"));
        store.call("delete", QVariantMap {{"account", kOtherAccount}});
    }

    void aStoreOfTheNextLaunchReadsWhatThisOneWrote()
    {
        {
            // The inner scope destroys the first engine and keychain, so the value read below can
            // only come from the service.
            Store first;
            first.call("write", QVariantMap {{"account", kAccount}, {"value", kSession}});
        }
        Store next;
        QCOMPARE(next.read(kAccount).value, QVariant(kSession));
        next.call("delete", QVariantMap {{"account", kAccount}});
    }

    // Sessions that earlier versions stored still read after an update, and what is written now
    // is laid out the same way.
    void itemsKeepTheLayoutEarlierVersionsStored()
    {
        DirectSecretService service;
        // Written around the keychain, so the read below depends on the layout alone and not on
        // anything the keychain did before.
        service.store(storedLayout(kOtherAccount), kSession.toUtf8().toBase64());
        Store store;
        QCOMPARE(store.read(kOtherAccount).value, QVariant(kSession));

        store.call("write", QVariantMap {{"account", kAccount}, {"value", kSession}});
        // Searching by two of the four attributes would also turn up an item whose type or schema
        // differed, so the count of one rules out a stray second item.
        const QList<QDBusObjectPath> written
            = service.find({{"server", host::SessionKeychain::kService}, {"user", kAccount}});
        QCOMPARE(written.size(), 1);
        QCOMPARE(service.attributes(written.constFirst()), storedLayout(kAccount));
        QCOMPARE(service.property(written.constFirst(), "Label"),
            QVariant(host::SessionKeychain::kService));
        QCOMPARE(service.secret(written.constFirst()), kSession.toUtf8().toBase64());

        store.call("delete", QVariantMap {{"account", kAccount}});
        // This item was planted directly, so its removal shows that delete also finds items the
        // keychain did not write.
        store.call("delete", QVariantMap {{"account", kOtherAccount}});
        QCOMPARE(store.read(kOtherAccount).value, QVariant());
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
        // A number is refused, not converted to the text "3".
        QTest::newRow("delete, account not text")
            << "delete" << QVariant(QVariantMap {{"account", 3}}) << account;
        // A bare string counts as having no account, even though the text itself is a valid one.
        QTest::newRow("arguments not a map") << "read" << QVariant(kAccount) << account;
        // The account is checked before the method name, so this gets the account error and not
        // NotImplemented.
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
        // With a valid account the method name decides, the counterpart of the "unknown method, no
        // account" row above.
        QCOMPARE(
            store.call("list", QVariantMap {{"account", kAccount}}).kind, Kind::NotImplemented);
    }

    void repliesFollowTheOrderOfTheCalls()
    {
        Store store;
        QList<QString> order;
        // The arguments are taken by value because the coroutine still needs them after the call
        // that started it has returned; references to the temporaries would dangle. The lambda
        // holds the captures, so it too must outlive the tasks.
        const auto run = [&store, &order](QString label, QString method,
                             QVariantMap arguments) -> QCoro::Task<> {
            const engine::MethodResult result = co_await store.channel.invoke(method, arguments);
            order << label + "=" + result.value.toString();
        };
        // A QCoro task runs at once up to its first wait, so all four calls are sent in this order
        // before any reply is handled.
        auto write = run("write", "write", {{"account", kAccount}, {"value", "ordered"}});
        auto read = run("read", "read", {{"account", kAccount}});
        auto remove = run("delete", "delete", {{"account", kAccount}});
        auto readAgain = run("read again", "read", {{"account", kAccount}});
        QTRY_COMPARE(order.size(), 4);
        // An empty result prints nothing after the equals sign. "read=ordered" shows that the read
        // saw the write before it, and the last entry that the delete was done before the second
        // read.
        QCOMPARE(order, (QList<QString> {"write=", "read=ordered", "delete=", "read again="}));
    }
};

ORVEX_TEST_MAIN(SessionKeychainTest)
#include "tst_session_keychain.moc"
