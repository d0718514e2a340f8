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
        QTest::newRow("hyphen and apostrophe") << "Ann-Marie O'Neil III"
                                               << "ann-marie-o-neil-iii";
        QTest::newRow("letters outside a to z") << "Zoë Ålund"
                                                << "zo-lund";
        QTest::newRow("punctuation only") << "?!."
                                          << "";
    }
    void slugs()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(slugifyName(name), slug);
        const KeyExecutive unslugged({.name = name});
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

    void onlyAdministratorsMayKickOff()
    {
        EndpointFixture fixture;
        KeyExecutivesController ordinary(*fixture.api, "BLUF");
        ordinary.fetchExecutives();
        QTRY_VERIFY(ordinary.data().has_value());
        const KeyExecutive first = ordinary.data()->executives().first();
        const QString key = KeyExecutivesController::keyOf(first);
        ordinary.kickoffBio(first);
        QTRY_VERIFY(!ordinary.kickoffInFlight(key));
        QVERIFY(ordinary.bioError(key).has_value());
        QVERIFY(ordinary.bioError(key)->contains("Only administrators"));

        auto admin
            = signedInApi(fixture.backend, fixture.clock, sample::SampleAccounts::kAdministratorId);
        KeyExecutivesController administrator(*admin, "BLUF");
        administrator.fetchExecutives();
        QTRY_VERIFY(administrator.data().has_value());
        administrator.kickoffBio(first);
        QTRY_VERIFY(!administrator.kickoffInFlight(key));
        QCOMPARE(administrator.bioError(key), std::nullopt);
        QTRY_COMPARE(administrator.bioStatus(first), QStringLiteral("completed"));
    }

    void peersListTheCompetitors()
    {
        EndpointFixture fixture;
        QStringList opened;
        CompanyPeersCard card(
            {.api = *fixture.api, .openStock = [&](const QString &s) { opened.append(s); }}, "ALPN",
            std::chrono::seconds(5));
        QTRY_VERIFY(card.controller().data().has_value() && !card.controller().loading());
        const auto &peers = card.controller().data()->peers();
        QVERIFY(!peers.isEmpty());
        auto *arrow = card.findChild<QWidget *>("peer-link-" + peers.first().symbol());
        QVERIFY(arrow);
        QTest::mouseClick(arrow, Qt::LeftButton);
        QCOMPARE(opened, QStringList {peers.first().symbol()});
        QCOMPARE(peerCountText(1), QStringLiteral("1 peer"));
        QCOMPARE(peerCountText(3), QStringLiteral("3 peers"));
    }
};

ORVEX_TEST_MAIN(KeyExecutivesCardTest)
#include "tst_key_executives_card.moc"
