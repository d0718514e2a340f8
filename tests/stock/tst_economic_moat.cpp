/*
 * Feeds moat answers through the JSON parser, the tone and label helpers, the controller and the
 * card, and checks what each makes of them. A controller's load() sends a GET; when the analysis
 * is not built yet it may send one ensure request, then repeats the GET on a timer until usable
 * data arrives or the poll budget is spent. The polling tests move the fixture's clock by hand and
 * wait for the request count, so they never sit through real poll intervals. Answers arrive
 * through the event loop, so results are awaited before the plain checks that depend on them.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/economic_moat.h"
#include "app/stock/scores/economic_moat_tones.h"
#include "app/ui/styled_text.h"
#include "sample_backend/sample_universe.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

namespace {

// The backend routes and counts by this template, so the braces stay in place whichever symbol a
// test asks for.
const QString moatPath = QStringLiteral("/api/v1/stock/{symbol}/sections/moat");
const QString ensurePath = QStringLiteral("/api/v1/stock/{symbol}/sections/moat/ensure");

// The text must hold a JSON object: boost throws on malformed text and on any other kind of value,
// so a broken row cannot pass as empty data.
boost::json::object parsed(const char *text)
{
    return boost::json::parse(text).as_object();
}

// Polls are due every five seconds; each answer is awaited before the clock moves again.
void advancePoll(EndpointFixture &f, const EconomicMoatController &moat, int expectedPolls)
{
    // expectedPolls is the total number of GETs since the fixture was built. The one sent by
    // load() is included, so the first poll is expected as 2.
    f.clock.advance(EconomicMoatController::kPollInterval);
    QTRY_COMPARE(f.backend.requestCount(moatPath), expectedPolls);
    // Seeing the request does not mean its answer was handled. Waiting until the next poll is
    // armed or generation has ended keeps the next clock step from running before there is a timer
    // to fire.
    QTRY_VERIFY(moat.pollScheduled() || !moat.generating());
}

} // namespace

// Tests that talk to the backend build their own EndpointFixture, so request counts start at zero
// and no test depends on another having run.
class EconomicMoatTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("badgeTitle");
        QTest::addColumn<QStringList>("pillarLabels");
        QTest::addColumn<QStringList>("threats");
        // A rating and a pillar are not enough to count as usable; the two usable rows below both
        // carry thesis_prose. The empty pillar object still gets its display label from its key.
        QTest::newRow("rating and pillars without prose")
            << QByteArray(R"({"data":{"moat_rating":"wide","pillars":{"cost_scale":{}}}})") << false
            << "WIDE ECONOMIC MOAT" << QStringList {"Cost & Scale Advantages"} << QStringList {};
        // cost_scale moves ahead of the pillar written before it. An empty label is rebuilt from
        // the key, so brand_loyalty_x reads "Brand Loyalty X", and the entry that is a number
        // instead of an object is left out. A single threat string is trimmed into a one-item
        // list.
        QTest::newRow("known pillar first, other title-cased")
            << QByteArray(R"({"data":{"thesis_prose":"x","moat_rating":"Narrow",
                "pillars":{"brand_loyalty_x":{"label":""},"cost_scale":{},"skip":3},
                "threat_vectors":"  one threat  "}})")
            << true << "NARROW ECONOMIC MOAT"
            << QStringList {"Cost & Scale Advantages", "Brand Loyalty X"}
            << QStringList {"one threat"};
        // With an empty label and no moat_rating, the badge ends at the "no moat" title. In the
        // threat list the blank entry is dropped and the number 2 becomes text.
        QTest::newRow("empty rating label falls back to the rating")
            << QByteArray(R"({"status":"Running","data":{"thesis_prose":"x","moat_rating_label":"",
                "threat_vectors":["a"," ",2]}})")
            << true << "NO ECONOMIC MOAT" << QStringList {} << QStringList {"a", "2"};
    }
    void readsTheAnswer()
    {
        QFETCH(QByteArray, answer);
        const EconomicMoatData data = EconomicMoatData::fromJson(parsed(answer.constData()));
        QFETCH(bool, usable);
        QCOMPARE(data.hasUsableData(), usable);
        QFETCH(QString, badgeTitle);
        QCOMPARE(ratingBadge(data.moatRating, data.moatRatingLabel).title, badgeTitle);
        QStringList labels;
        for (const MoatPillar &pillar : data.orderedPillars())
            labels.append(pillar.label);
        QFETCH(QStringList, pillarLabels);
        QCOMPARE(labels, pillarLabels);
        QFETCH(QStringList, threats);
        QCOMPARE(data.threatVectors, threats);
    }

    void tones_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pillarTag");
        QTest::addColumn<QString>("trajectory");
        QTest::addColumn<QString>("trajectoryTag");
        QTest::newRow("strong / widening") << "strong"
                                           << "STRONG"
                                           << "widening"
                                           << "▲ WIDENING";
        QTest::newRow("moderate / narrowing") << "moderate"
                                              << "SUPPORTING"
                                              << "narrowing"
                                              << "▼ NARROWING";
        QTest::newRow("weak / stable") << "weak"
                                       << "MINOR"
                                       << "stable"
                                       << "■ STABLE";
        // Unrecognised words do not fail: a status falls to ABSENT and a trajectory to STABLE.
        QTest::newRow("other / other") << "unknown"
                                       << "ABSENT"
                                       << "sideways"
                                       << "■ STABLE";
    }
    void tones()
    {
        QFETCH(QString, status);
        QFETCH(QString, pillarTag);
        QCOMPARE(pillarStatusTone(status).label, pillarTag);
        QFETCH(QString, trajectory);
        QFETCH(QString, trajectoryTag);
        QCOMPARE(trajectoryTone(trajectory).label, trajectoryTag);
        // The suffix is added to whatever text comes in, even the dash for a missing value, unless
        // the text already ends with it.
        QCOMPARE(spreadLine("—"), "— SPREAD");
        QCOMPARE(spreadLine("+4.0%"), "+4.0% SPREAD");
        QCOMPARE(spreadLine("4% SPREAD"), "4% SPREAD");
    }

    // Under the test binding the card schedules no polls and stays generating.
    void cardWithoutPollsStaysGenerating()
    {
        EndpointFixture f;
        EconomicMoatCard card({.api = *f.api}, "ALPN");
        EconomicMoatController &c = card.controller();
        QTRY_COMPARE(f.backend.requestCount(ensurePath), 1);
        QTRY_VERIFY(c.generating());
        QVERIFY(!c.pollScheduled());
        QCOMPARE(
            card.findChild<StyledText *>("moat-status-text")->text(), "Generating moat analysis…");
    }

    // The first sample company has no analysis yet: one ensure, then polls until it is built.
    void ensureThenPollUntilBuilt()
    {
        EndpointFixture f;
        // The callback answering true lets this controller schedule polls, unlike the card in the
        // test above.
        EconomicMoatController c(*f.api, "ALPN", [] { return true; });
        c.load();
        QTRY_VERIFY(c.pollScheduled());
        QVERIFY(c.generating());
        QCOMPARE(f.backend.requestCount(ensurePath), 1);
        advancePoll(f, c, 2);
        QVERIFY(c.generating());
        advancePoll(f, c, 3);
        advancePoll(f, c, 4);
        QTRY_VERIFY(!c.generating());
        QVERIFY(c.data()->hasUsableData());
        QVERIFY(!c.pollScheduled());
        // Four GETs were made but only three count as polls, since the one from load() is not part
        // of the budget.
        QCOMPARE(c.pollCount(), 3);
        QCOMPARE(f.backend.requestCount(ensurePath), 1);
    }

    void usableCardOpensItsAudit()
    {
        EndpointFixture f;
        EconomicMoatCard card({.api = *f.api}, "ORCD");
        QTRY_VERIFY(card.findChild<QWidget *>("moat-rating-badge"));
        // The pillar table exists only while the card is expanded, so its absence shows that the
        // card starts collapsed.
        QVERIFY(!card.findChild<QWidget *>("moat-pillar-table"));
        card.findChild<QAbstractButton *>("moat-expand-toggle")->click();
        QTRY_VERIFY(card.findChild<QWidget *>("moat-pillar-table"));
        QVERIFY(card.findChild<QWidget *>("moat-pricing-power-card"));
        card.findChild<QAbstractButton *>("moat-expand-bottom-toggle")->click();
        QTRY_VERIFY(!card.findChild<QWidget *>("moat-pillar-table"));
    }

    // A build that never finishes stops after the poll budget; failing polls count too.
    void pollingStopsAtItsLimit()
    {
        EndpointFixture f(false);
        int answered = 0;
        f.backend.route(
            sample::SampleBackend::Method::Get, moatPath, [&](const sample::HttpRequest &) {
                // Every fifth answer is an error. The first answer belongs to load(), so poll 4 is
                // the first to fail, and the loop below can go on only if a failed poll still
                // schedules the next one.
                ++answered;
                if (answered % 5 == 0)
                    return sample::HttpResponse::error(500, "busy", "scripted");
                return sample::HttpResponse::json(
                    boost::json::object {{"status", "running"}, {"can_ensure", false}});
            });
        EconomicMoatController c(*f.api, "ALPN", [] { return true; });
        c.load();
        QTRY_VERIFY(c.pollScheduled());
        // After poll n the backend has seen n + 1 requests, because load() made the first.
        for (int poll = 1; poll <= EconomicMoatController::kMaxPolls; ++poll)
            advancePoll(f, c, poll + 1);
        QTRY_VERIFY(c.stalled());
        QVERIFY(!c.generating());
        QVERIFY(!c.pollScheduled());
        QCOMPARE(c.pollCount(), EconomicMoatController::kMaxPolls);
        // The scripted answer says can_ensure is false, so the controller has to wait for the
        // build without asking for one.
        QCOMPARE(f.backend.requestCount(ensurePath), 0);
        QVERIFY(moatStatus(c).text.contains("is still generating"));
    }

    void symbolChangeDropsTheEarlierAnswer()
    {
        EndpointFixture f;
        EconomicMoatController c(*f.api, "ORCD");
        c.load();
        // The symbol changes before the event loop can deliver the ORCD answer. setSymbol() starts
        // the new request by itself, so there is no second load() here.
        c.setSymbol("CDRW");
        QTRY_VERIFY(!c.loading());
        QCOMPARE(c.data()->symbol, "CDRW");
        QVERIFY(c.data()->hasUsableData());
    }

    void missingAndFailedAnalyses()
    {
        EndpointFixture f;
        const QString missing = sample::SampleUniverse::instance().companies()[1].symbol;
        EconomicMoatController none(*f.api, missing);
        none.load();
        QTRY_VERIFY(!none.loading());
        QVERIFY(!none.pollScheduled());
        QCOMPARE(moatStatus(none).text,
            "No structural economic moat analysis available for " + missing + ".");

        EndpointFixture scripted(false);
        // The failure text goes on with details in parentheses, so only its fixed beginning is
        // compared.
        scripted.script(sample::SampleBackend::Method::Get, moatPath, {"503"});
        EconomicMoatController failing(*scripted.api, "ORCD");
        failing.load();
        QTRY_VERIFY(!failing.loading());
        QVERIFY(failing.error().has_value());
        QVERIFY(
            moatStatus(failing).text.startsWith("Economic moat analysis could not be loaded ("));
    }
};

// The test class lives in a source file, so its moc output has to be included after it; without
// that the meta-object code is missing at link time.
ORVEX_TEST_MAIN(EconomicMoatTest)
#include "tst_economic_moat.moc"
