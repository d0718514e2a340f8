/*
 * Tests the key executives card, with the peers card at the end. A controller loads a company's
 * roster, fetches a biography when a row is opened, asks the backend to write missing ones and
 * polls until they are done. Biography state is looked up by a key derived from the executive, so
 * the tests take an executive from the roster first and use it in later calls. Polling runs on the
 * fixture's clock, which a test moves forward by hand, while network answers arrive in real time
 * and have to be awaited.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/profile/company_peers.h"
#include "app/stock/profile/key_executives.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

class KeyExecutivesCardTest : public QObject {
    Q_OBJECT
private slots:
    void slugs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        // The apostrophe turns into a hyphen just as the space does, and letters are lowered.
        QTest::newRow("hyphen and apostrophe") << "Ann-Marie O'Neil III"
                                               << "ann-marie-o-neil-iii";
        // A whole run of characters outside a to z becomes one hyphen: "ë", the space and "Å"
        // together separate "zo" from "lund".
        QTest::newRow("letters outside a to z") << "Zoë Ålund"
                                                << "zo-lund";
        // No hyphen is left at either end, so a name without usable letters gives an empty slug.
        QTest::newRow("punctuation only") << "?!."
                                          << "";
    }
    void slugs()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(slugifyName(name), slug);
        const KeyExecutive unslugged({.name = name});
        // Without a slug from the backend the plain name is the key. This keeps an entry
        // addressable even when the slug made from its name is empty.
        QCOMPARE(KeyExecutivesController::keyOf(unslugged), name);
        QCOMPARE(KeyExecutivesController::requestSlugOf(unslugged), slug);
    }

    void openingARowFetchesItsBiography()
    {
        EndpointFixture fixture;
        KeyExecutivesCard card({.api = *fixture.api}, "ALPN");
        KeyExecutivesController &c = card.controller();
        QTRY_VERIFY(c.data().has_value());
        QCOMPARE(c.data()->executives().size(), 3);
        const KeyExecutive first = c.data()->executives().first();
        const QString key = KeyExecutivesController::keyOf(first);
        c.toggleExpand(first);
        // Opening the row must mark the biography as loading before any answer comes, otherwise
        // the wait below would pass too early.
        QVERIFY(c.bioLoading(key));
        QTRY_VERIFY(!c.bioLoading(key));
        QCOMPARE(c.bioStatus(first), QStringLiteral("completed"));
        QVERIFY(c.bioText(first)->contains("## Career"));
        QVERIFY(card.findChild<QWidget *>("exec-bio-card-" + key));
        QVERIFY(card.findChild<QWidget *>("executive-bio-markdown"));
        // Nothing is in flight: no poll is waiting.
        QVERIFY(!c.pollScheduled());
        // Ordinary users get no administrator buttons.
        QVERIFY(!card.findChild<QWidget *>("exec-bio-kickoff-" + key));
    }

    // Once the roster shows an officer without a biography, the card asks the backend to write
    // the missing ones, once for the symbol, and reads its answer.
    void aMissingBiographyIsKickedOffOnce_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("status");
        // A started job leaves the biography pending; the other two answers mean that none will
        // come.
        QTest::newRow("started") << QByteArray(R"({"status":"started"})") << "pending";
        QTest::newRow("no executives")
            << QByteArray(R"({"status":"NO_EXECUTIVES"})") << "unavailable";
        QTest::newRow("refused") << QByteArray("403") << "unavailable";
    }
    void aMissingBiographyIsKickedOffOnce()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, status);
        const QString kickoff = QStringLiteral("/api/v1/stock/ALPN/executives/kickoff");
        EndpointFixture fixture(false);
        // Ann has a biography and Bo does not, so Bo alone triggers the kickoff, and Ann shows
        // that other entries keep their status.
        fixture.script(sample::SampleBackend::Method::Get, "/api/v1/stock/ALPN/sections/executives",
            {R"({"symbol":"ALPN","status":"available","data":{"executives":[
                {"name":"Ann Lee","slug":"ann-lee","title":"CEO","has_bio":true},
                {"name":"Bo Park","title":"CFO","has_bio":false}]}})"});
        fixture.script(sample::SampleBackend::Method::Post, kickoff, {answer});
        KeyExecutivesController executives(*fixture.api, "ALPN");
        executives.fetchExecutives();
        QTRY_COMPARE(fixture.backend.requestCount(kickoff), 1);
        const KeyExecutive ann = executives.data()->executives().at(0);
        const KeyExecutive bo = executives.data()->executives().at(1);
        QTRY_COMPARE(executives.bioStatus(bo), status);
        QCOMPARE(executives.bioStatus(ann), QStringLiteral("completed"));
        // Loading the roster again must not repeat the request, even though it was sent for this
        // symbol before.
        executives.fetchExecutives();
        QTRY_VERIFY(!executives.loading());
        // Gives an unwanted second kickoff time to reach the backend before the count is read.
        QTest::qWait(100);
        QCOMPARE(fixture.backend.requestCount(kickoff), 1);
    }

    // This company's operating chief has no biography until the card's automatic kickoff has it
    // written; an open row follows it from being written to finished.
    void theSampleWritesAMissingBiographyOnRequest()
    {
        const QString kickoff = QStringLiteral("/api/v1/stock/PRSM/executives/kickoff");
        EndpointFixture fixture;
        KeyExecutivesCard card({.api = *fixture.api}, "PRSM");
        KeyExecutivesController &c = card.controller();
        QTRY_VERIFY(c.data().has_value());
        const KeyExecutive chief = c.data()->executives().last();
        QVERIFY(!chief.hasBio());
        // Nobody has opened the row or pressed a button yet; loading the roster was enough.
        QTRY_COMPARE(c.bioStatus(chief), QStringLiteral("pending"));
        QCOMPARE(fixture.backend.requestCount(kickoff), 1);
        c.toggleExpand(chief);
        QTRY_VERIFY(!c.bioLoading(KeyExecutivesController::keyOf(chief)));
        QCOMPARE(c.bioStatus(chief), QStringLiteral("pending"));
        // An open row with a pending biography has to keep a poll waiting.
        QVERIFY(c.pollScheduled());
        // Three polls at most, so a biography that never finishes fails the check below instead of
        // looping for ever.
        for (int poll = 0; poll < 3 && c.bioStatus(chief) != QLatin1String("completed"); ++poll) {
            fixture.clock.advance(KeyExecutivesController::kPollInterval);
            // Waits until the poll's answer is in. Moving the clock while the request is still
            // open would find no timer to fire.
            QTRY_VERIFY(c.pollScheduled() || c.bioStatus(chief) == QLatin1String("completed"));
        }
        QCOMPARE(c.bioStatus(chief), QStringLiteral("completed"));
        QVERIFY(c.bioText(chief)->contains("## Career"));
        QCOMPARE(fixture.backend.requestCount(kickoff), 1);
    }

    void onlyAdministratorsMayKickOff()
    {
        EndpointFixture fixture;
        KeyExecutivesController ordinary(*fixture.api, "BLUF");
        ordinary.fetchExecutives();
        QTRY_VERIFY(ordinary.data().has_value());
        const KeyExecutive first = ordinary.data()->executives().first();
        const QString key = KeyExecutivesController::keyOf(first);
        // The controller sends the request even for an ordinary user; the refusal comes back as an
        // error stored under that executive's key.
        ordinary.kickoffBio(first);
        QTRY_VERIFY(!ordinary.kickoffInFlight(key));
        QVERIFY(ordinary.bioError(key).has_value());
        QVERIFY(ordinary.bioError(key)->contains("Only administrators"));

        // A second client on the same backend and clock, so the two attempts differ in who is
        // signed in.
        auto admin
            = signedInApi(fixture.backend, fixture.clock, sample::SampleAccounts::kAdministratorId);
        KeyExecutivesController administrator(*admin, "BLUF");
        administrator.fetchExecutives();
        QTRY_VERIFY(administrator.data().has_value());
        // The executive comes from the other controller's roster, which works because entries are
        // matched by key and not by object.
        administrator.kickoffBio(first);
        QTRY_VERIFY(!administrator.kickoffInFlight(key));
        QCOMPARE(administrator.bioError(key), std::nullopt);
        QTRY_COMPARE(administrator.bioStatus(first), QStringLiteral("completed"));
    }

    void peersListTheCompetitors()
    {
        EndpointFixture fixture;
        // Declared before the card because the callback holds a reference to it, and locals are
        // destroyed in reverse order.
        QStringList opened;
        CompanyPeersCard card(
            {.api = *fixture.api, .openStock = [&](const QString &s) { opened.append(s); }}, "ALPN",
            std::chrono::seconds(5));
        QTRY_VERIFY(card.controller().data().has_value() && !card.controller().loading());
        const auto &peers = card.controller().data()->peers();
        QVERIFY(!peers.isEmpty());
        auto *arrow = card.findChild<QWidget *>("peer-link-" + peers.first().symbol());
        QVERIFY(arrow);
        // The event goes straight to the arrow widget, so the card need not be shown.
        QTest::mouseClick(arrow, Qt::LeftButton);
        // Comparing the whole list also catches a click that opens the stock twice.
        QCOMPARE(opened, QStringList {peers.first().symbol()});
        QCOMPARE(peerCountText(1), QStringLiteral("1 peer"));
        QCOMPARE(peerCountText(3), QStringLiteral("3 peers"));
    }
};

ORVEX_TEST_MAIN(KeyExecutivesCardTest)
#include "tst_key_executives_card.moc"
