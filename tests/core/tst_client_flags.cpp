/*
 * Checks how feature flags are read from JSON, how they combine with the user's data to open parts
 * of the app, and when they are fetched again. Flag sets and gates are tested on JSON alone, while
 * the refresh tests sign in to the sample backend and count requests to the flags path. A refresh
 * asks the backend, adopts the answer into the held flags and emits a change signal if they
 * differ. The refresher decides when to do so, from resumes and a timer on the manual clock.
 */
#include "app/core/api_failure.h"
#include "app/core/client_flags.h"
#include "app/core/orvex_api.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using namespace orvex::sample;
using orvex::test::await;

namespace {

const QString kFlagsPath = QStringLiteral("/api/v1/client-flags");

boost::json::value parsed(const QString &text)
{
    return boost::json::parse(text.toStdString());
}

// Signed in to the sample backend through the client's own sign-in, on a manual clock.
struct FlagsFixture : test::EndpointFixture {
    FlagsFixture() : EndpointFixture(test::SignIn::DevLogin) { }

    // Counts since the backend was created, so the tests compare running totals.
    int flagRequests() const { return backend.requestCount(kFlagsPath); }
    // One round trip, so any request sent before it has reached the backend.
    void roundTrip() { await(api->request("GET", "/api/v1/csrf")); }
};

} // namespace

class ClientFlagsTest : public QObject {
    Q_OBJECT
private slots:
    void adoptTable_data()
    {
        QTest::addColumn<QString>("raw");
        // This is the return value of adopt(): whether the held flags differ from before.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("panels");
        QTest::addColumn<bool>("ask");

        // The text "yes" is not a boolean and "unlisted" is not a known key, so both are ignored
        // and just feature_panels is taken over.
        QTest::newRow("booleans of known keys only")
            << R"({"feature_panels":true,"feature_ask":"yes","unlisted":true})" << true << true
            << false;
        // An explicit false counts as a change from an empty set, although both flags read false
        // before and after.
        QTest::newRow("explicit false") << R"({"feature_panels":false})" << true << false << false;
        QTest::newRow("empty object") << "{}" << false << false << false;
        // Anything but an object is treated like an empty map and does not throw.
        QTest::newRow("not an object") << "[true]" << false << false << false;
        QTest::newRow("null") << "null" << false << false << false;
    }

    void adoptTable()
    {
        QFETCH(QString, raw);
        QFETCH(bool, changed);
        QFETCH(bool, panels);
        QFETCH(bool, ask);
        ClientFlagSet flags;
        QCOMPARE(flags.adopt(parsed(raw)), changed);
        QCOMPARE(flags.value("feature_panels"), panels);
        QCOMPARE(flags.value("feature_ask"), ask);
        QVERIFY(!flags.value("unlisted"));
        QCOMPARE(flags.adopt(parsed(raw)), false); // the same map again
    }

    void absentFlagFallsBackToItsDefault()
    {
        ClientFlagSet flags;
        flags.adopt(parsed(R"({"feature_vaun":true,"feature_ask":true})"));
        // A new map replaces the old one instead of merging into it. feature_vaun is missing here,
        // so it falls back to false, and that alone makes adopt() return true.
        QVERIFY(flags.adopt(parsed(R"({"feature_ask":true})")));
        QVERIFY(!flags.value("feature_vaun"));
        // Pins the number of known flags, so a flag added to or removed from the definitions has
        // to be reflected here.
        QCOMPARE(int(ClientFlagSet::defs().size()), 7);
    }

    void gateTable_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("open");

        // Without a user even the right rail stays shut, though for a signed-in user its flag is
        // enough.
        QTest::newRow("signed out") << "null"
                                    << R"({"feature_right_rail":true})" << QStringList {};
        QTest::newRow("panels and thesis") << R"({"nav":{"panels_enabled":true}})"
                                           << R"({"feature_panels":true,"feature_thesis":true})"
                                           << QStringList {"panels", "thesis"};
        // A nav entry opens a gate as the boolean true, not as the text "true".
        QTest::newRow("nav as text") << R"({"nav":{"panels_enabled":"true"}})"
                                     << R"({"feature_panels":true})" << QStringList {};
        // Nav entries alone do not open panels or compass; their flags are needed as well.
        QTest::newRow("nav without flag")
            << R"({"nav":{"panels_enabled":true,"tolvin_ai_enabled":true}})"
            << "{}" << QStringList {};
        // The nav entry and the voice flag are both set, but without feature_panels the panels are
        // shut and voice stays shut with them.
        QTest::newRow("voice needs panels") << R"({"nav":{"panels_enabled":true}})"
                                            << R"({"feature_vaun":true})" << QStringList {};
        QTest::newRow("wall needs only nav") << R"({"nav":{"orvexwall_enabled":true}})"
                                             << "{}" << QStringList {"wall"};
        QTest::newRow("rail needs only the flag")
            << "{}"
            << R"({"feature_right_rail":true})" << QStringList {"rail"};
        QTest::newRow("ask, checklists, research")
            << R"({"nav":{"tolvin_ai_enabled":true,"checklists_enabled":true,"orvex_research_enabled":true}})"
            << R"({"feature_ask":true,"feature_checklists":true,"feature_orvex_research":true})"
            << QStringList {"compass", "checklists", "research"};
        QTest::newRow("admin and transcripts only as true")
            << R"({"is_admin":true,"llm_features_enabled":true})"
            << "{}" << QStringList {"transcripts", "admin"};
        // Values that merely look true, such as 1 or "true", grant nothing.
        QTest::newRow("admin as number or text")
            << R"({"is_admin":1,"llm_features_enabled":"true"})"
            << "{}" << QStringList {};
    }

    void gateTable()
    {
        QFETCH(QString, user);
        QFETCH(QString, flags);
        QFETCH(QStringList, open);
        // Builds the API straight from a session object, so the gates are judged on exactly the
        // user and flags of the row.
        boost::json::object session {{"origin", "http://127.0.0.1:8765"}, {"user", parsed(user)},
            {"feature_flags", parsed(flags)}};
        auto api = OrvexApi::fromSession(session);
        QStringList gates;
        // The open gates are collected in the order of this list and compared as a list, so each
        // row has to name them in the same order, such as "transcripts" before "admin".
        const QList<QPair<QString, bool>> all {{"panels", api->canUsePanels()},
            {"thesis", api->canUseThesis()}, {"vaun", api->canUseVaun()},
            {"compass", api->canUseCompass()}, {"checklists", api->canUseChecklists()},
            {"research", api->canUseOrvexResearch()}, {"wall", api->canUseOrvexWall()},
            {"rail", api->canUseRightRail()}, {"transcripts", api->canUseTranscriptResearch()},
            {"admin", api->isAdmin()}};
        for (const auto &[name, allowed] : all) {
            if (allowed)
                gates << name;
        }
        QCOMPARE(gates, open);
    }

    void adminGateDenial()
    {
        // The generic parameter keeps the exact type of the exception, which make_exception_ptr
        // needs to store it whole.
        const auto of
            = [](auto failure) { return isAdminGateDenial(std::make_exception_ptr(failure)); };
        // A denial is an ApiFailure with status 404 and this message. The cases below change the
        // message and code, then the status, then the exception type, and each must be rejected.
        QVERIFY(of(ApiFailure("Not found", 404)));
        QVERIFY(!of(ApiFailure("Not found.", 404, QString("not_found"))));
        QVERIFY(!of(ApiFailure("Not found", 403)));
        QVERIFY(!of(std::runtime_error("Not found")));
    }

    void refreshAdoptsAndNotifiesOnlyChanges()
    {
        FlagsFixture f;
        // From an account without theses (the sample's own account has them).
        SampleAccounts::of(f.backend).setFeatureFlags(
            SampleAccounts::kOrdinaryUserId, {{"feature_thesis", false}});
        // Sets a known starting point with the thesis flag off, so the next refresh brings a real
        // change.
        QVERIFY(await(f.api->refreshClientFlags()));
        QVERIFY(!f.api->flag("feature_thesis"));
        SampleAccounts::of(f.backend).setFeatureFlags(
            SampleAccounts::kOrdinaryUserId, {{"feature_thesis", true}});
        // Attached after the first refresh, so that signals from it are not counted.
        QSignalSpy changed(f.api.get(), &OrvexApi::changed);
        QVERIFY(await(f.api->refreshClientFlags()));
        QVERIFY(f.api->flag("feature_thesis"));
        QVERIFY(!f.api->flag("feature_panels"));
        QCOMPARE(changed.size(), 1);
        // The same flags again still count as a successful refresh, but send no signal.
        QVERIFY(await(f.api->refreshClientFlags()));
        QCOMPARE(changed.size(), 1);

        f.backend.injectFault(kFlagsPath, Fault {Fault::Kind::Fail, 0, 500});
        // A failed refresh returns false and keeps the flags held so far instead of resetting
        // them.
        QVERIFY(!await(f.api->refreshClientFlags()));
        QVERIFY(f.api->flag("feature_thesis"));
    }

    void refreshForAFormerAccountAdoptsNothing()
    {
        FlagsFixture f;
        SampleAccounts::of(f.backend).setFeatureFlags(
            SampleAccounts::kOrdinaryUserId, {{"feature_thesis", true}});
        f.backend.injectFault(kFlagsPath, Fault {Fault::Kind::Delay, 100});
        // The session ends at 30 ms while the answer is held back for 100 ms, so the flags arrive
        // for an account that is no longer signed in. This timer runs in real time, not on the
        // manual clock.
        QTimer::singleShot(30, [&] { f.api->clearSession(); });
        QVERIFY(!await(f.api->refreshClientFlags()));
        QVERIFY(!f.api->flag("feature_thesis"));
    }

    void resumeBoundaryAndTimer()
    {
        FlagsFixture f;
        ClientFlagRefresher refresher(*f.api, f.clock);
        refresher.onResumed(); // never refreshed: refresh now
        // Gives the test something to wait for. The count of 1 shows that it joined the refresh
        // begun by the resume instead of sending another.
        await(test::settled(refresher.refresh()));
        QCOMPARE(f.flagRequests(), 1);

        f.clock.advance(Millis(59 * 1000));
        refresher.onResumed();
        // Nothing is expected to happen here, so the round trip gives a request sent by mistake
        // the time to arrive before the count.
        f.roundTrip();
        QCOMPARE(f.flagRequests(), 1);
        // Now 60 seconds have passed since the last refresh. The limit is inclusive: 59 seconds
        // were too few, exactly a minute is enough.
        f.clock.advance(Millis(1000));
        refresher.onResumed();
        await(test::settled(refresher.refresh())); // joins the running refresh
        QCOMPARE(f.flagRequests(), 2);

        refresher.start();
        // Starting twice must not double the work: the interval below adds one request, not two.
        refresher.start();
        f.clock.advance(ClientFlagRefresher::kInterval);
        await(test::settled(refresher.refresh()));
        QCOMPARE(f.flagRequests(), 3);

        // After dispose() neither the timer nor a resume may refresh, although a whole interval
        // passes, so the count stays at 3.
        refresher.dispose();
        f.clock.advance(ClientFlagRefresher::kInterval);
        refresher.onResumed();
        f.roundTrip();
        QCOMPARE(f.flagRequests(), 3);
    }
};

ORVEX_TEST_MAIN(ClientFlagsTest)
#include "tst_client_flags.moc"
