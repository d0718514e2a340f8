/*
 * Checks how the session store answers when no secret service can be reached. Each row sends one
 * operation over the message channel to a new keychain and expects a prompt error, then sends the
 * same method without an account to see that the arguments are still checked.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/session_keychain.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace orvex;
using Kind = engine::MethodResult::Kind;

// Without any secret service the store fails plainly: the "keychain" error with a number, never a
// success, never a stored item elsewhere, and the argument checks still come first.
class SessionKeychainWithoutServiceTest : public QObject {
    Q_OBJECT
private slots:
    void everyOperationAnswersTheKeychainError_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        const QString account = "http://127.0.0.1:8765";
        // Each row has complete arguments, so the call passes the checks and fails only at the
        // service.
        QTest::newRow("read") << "read" << QVariantMap {{"account", account}};
        QTest::newRow("write") << "write" << QVariantMap {{"account", account}, {"value", "{}"}};
        QTest::newRow("delete") << "delete" << QVariantMap {{"account", account}};
    }
    void everyOperationAnswersTheKeychainError()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        engine::Engine engine;
        host::SessionKeychain keychain(engine.messenger());
        engine::MethodChannel store(
            engine.messenger(), engine::BinaryMessenger::Side::App, "orvextolvin/session_store");
        QElapsedTimer elapsed;
        elapsed.start();
        const engine::MethodResult result = test::await(store.invoke(method, arguments));
        QCOMPARE(result.kind, Kind::Error);
        QCOMPARE(result.errorCode, "keychain");
        QVERIFY2(
            QRegularExpression("^Keychain error -?\\d+$").match(result.errorMessage).hasMatch(),
            qPrintable(result.errorMessage));
        // Well below D-Bus's usual 25-second reply timeout, so a call that merely waits that out
        // fails here.
        QVERIFY(elapsed.elapsed() < 5000);

        const engine::MethodResult noAccount = test::await(store.invoke(method, QVariantMap()));
        QCOMPARE(noAccount.errorCode, "bad_args");
    }
};

ORVEX_TEST_MAIN(SessionKeychainWithoutServiceTest)
#include "tst_session_keychain_without_service.moc"
