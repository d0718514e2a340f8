/*
 * Tests the comparison of two research runs, from parsing a bare JSON answer to asking the sample
 * backend through the client. The parsing rows flatten a comparison into short strings, so one
 * text comparison covers order, content and missing parts. The other tests start from a new
 * session for each slot and pick runs by status from the backend's own store. They then check the
 * client's refusals, a successful answer in the order asked, and the errors made from the server's
 * refusals.
 */
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_comparison.h"
#include "app/research/orvex_research_errors.h"
#include "sample_backend/research_compare_route.h"
#include "sample_backend/research_runs.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using sample::SampleAccounts;
using sample::SampleResearchRun;
using sample::SampleResearchRuns;

namespace {

// The text must be valid JSON with an object at the top, because the parse result is used
// unchecked. The leniency under test begins below that level.
OrvexResearchComparison comparisonOf(const char *text)
{
    return OrvexResearchComparison::fromJson(json::parse(text)->as_object());
}

// Writes each difference as "dimension=left", joined by commas in the order of the answer. A left
// value that could not be read as text leaves nothing after the equals sign, as in "preset=".
QString dimensionsOf(const OrvexResearchComparison &comparison)
{
    QStringList dimensions;
    for (const OrvexResearchComparisonDifference &difference : comparison.compatibility.differences)
        dimensions << difference.dimension + u'=' + difference.left;
    return dimensions.join(u',');
}

// The ids of the runs, each followed by "+" when it came with its final artifact.
QString sidesOf(const OrvexResearchComparison &comparison)
{
    QStringList sides;
    for (const OrvexResearchComparedRun &side : comparison.runs)
        sides << side.run.id + (side.finalArtifact ? QStringLiteral("+") : QString());
    return sides.join(u',');
}

// Runs the task and returns a copy of the failure it ends with. Callers name only the Failure
// type; T is deduced from the task. An exception of another type passes straight through and fails
// the test with its own text.
template<typename Failure, typename T>
Failure comparisonFailure(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    // Reached when the task succeeded. Throwing keeps a missing refusal from passing unnoticed,
    // and there is no Failure value to return.
    throw std::runtime_error("no failure of the expected type");
}

// Returns the first of the user's runs with this status, or null if there is none. The callers use
// the result without a null check, so the sample data must hold a succeeded and a running run for
// the ordinary user.
const SampleResearchRun *sampleRunWith(
    SampleResearchRuns &runs, const QString &user, const char *status)
{
    for (const SampleResearchRun *run : runs.runsOf(user)) {
        if (run->status == QLatin1String(status))
            return run;
    }
    return nullptr;
}

} // namespace

// The side-by-side answer on two runs: its lenient parsing, the client's checks and the sample
// backend's answers and refusals.
class ResearchComparisonTest : public QObject {
    Q_OBJECT
private slots:
    // The session comes first, since the client is made from its api and the run store belongs to
    // its backend. New objects for each slot, including every data row, keep runs and faults of
    // one test out of the next.
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        _runs = &SampleResearchRuns::of(_session->backend);
        _user = QString::fromLatin1(SampleAccounts::kOrdinaryUserId);
    }
    // Reverse order of init: the client goes before the session whose api it was made from. _runs
    // is left dangling until the next init sets it again.
    void cleanup()
    {
        _client.reset();
        _session.reset();
    }

    // Each row gives an answer and what must be read from it: the like-for-like flag, the
    // differences as dimensionsOf writes them and the runs as sidesOf writes them. Missing or
    // ill-typed parts must give defaults instead of an error.
    void parsesLeniently_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("likeForLike");
        QTest::addColumn<QString>("differences");
        QTest::addColumn<QString>("sides");
        QTest::newRow("empty") << QByteArray("{}") << false << QString() << QString();
        // Null counts as a missing "like_for_like", so "comparable" decides.
        QTest::newRow("null flag falls back")
            << QByteArray(R"({"compatibility":{"like_for_like":null,"comparable":true}})") << true
            << QString() << QString();
        QTest::newRow("false flag wins")
            << QByteArray(R"({"compatibility":{"like_for_like":false,"comparable":true}})") << false
            << QString() << QString();
        // A value of the wrong type is still present, so it blocks the fallback to "comparable".
        // The text "true" is not a boolean and reads as false.
        QTest::newRow("text flag wins and is false")
            << QByteArray(R"({"compatibility":{"like_for_like":"true","comparable":true}})")
            << false << QString() << QString();
        // The text and the null are skipped, leaving two objects. The second has the number 5 on
        // its left side, which is not text and becomes empty, hence "preset=" at the end.
        QTest::newRow("only objects are differences")
            << QByteArray(R"({"compatibility":{"differences":["symbol",null,)"
                          R"({"dimension":"horizon","left":"3 months"},)"
                          R"({"dimension":"preset","left":5}]}})")
            << false << QStringLiteral("horizon=3 months,preset=") << QString();
        // Null and an empty array both count as no artifact; only the object of run c earns the
        // plus sign.
        QTest::newRow("final artifact only as an object")
            << QByteArray(R"({"runs":[{"run":{"id":"a"},"final_artifact":null},)"
                          R"({"run":{"id":"b"},"final_artifact":[]},)"
                          R"({"run":{"id":"c"},"final_artifact":{"kind":"final_dossier"}}]})")
            << false << QString() << QStringLiteral("a,b,c+");
        // The number 7 still makes a run, with an empty id and no artifact. The second element has
        // no "run" but an empty artifact object, which is enough for the plus sign, so the two
        // sides are joined as ",+". A list in place of "compatibility" reads as if it were empty.
        QTest::newRow("odd elements still make runs")
            << QByteArray(R"({"runs":[7,{"final_artifact":{}}],"compatibility":[]})") << false
            << QString() << QStringLiteral(",+");
    }
    void parsesLeniently()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, likeForLike);
        QFETCH(QString, differences);
        QFETCH(QString, sides);
        const OrvexResearchComparison comparison = comparisonOf(answer.constData());
        QCOMPARE(comparison.compatibility.likeForLike, likeForLike);
        QCOMPARE(dimensionsOf(comparison), differences);
        QCOMPARE(sidesOf(comparison), sides);
    }

    // Both refusals are argument errors. In the second the two ids differ as text, so the format
    // check has to catch it and name the right-hand argument; that holds only while the sample id
    // contains a letter for toUpper() to change.
    void refusesTheSameRunTwiceBeforeAsking()
    {
        const QString run = sampleRunWith(*_runs, _user, "succeeded")->id;
        const auto same
            = comparisonFailure<OrvexResearchArgumentError>(_client->compareRuns(run, run));
        QCOMPARE(same.message(), QStringLiteral("Compare requires two distinct run IDs."));
        const auto invalid = comparisonFailure<OrvexResearchArgumentError>(
            _client->compareRuns(run, run.toUpper()));
        QCOMPARE(invalid.name(), std::optional(QStringLiteral("rightRunId")));
    }

    // Two runs of the account come back in the order asked, with the differences the sample
    // service finds; a run of another account is not found; a refusal keeps its code.
    void comparesTwoRunsOfTheAccount()
    {
        // Both pointers are read again after startRun adds a run, so the store must keep its runs
        // in place when it grows.
        const SampleResearchRun *done = sampleRunWith(*_runs, _user, "succeeded");
        const SampleResearchRun *running = sampleRunWith(*_runs, _user, "running");
        // Picks whichever of the two symbols the finished run does not have, so the pair is sure
        // to differ in symbol.
        const QString other = _runs->startRun(
            _user, done->symbol == u"MRDN" ? QStringLiteral("QLTX") : QStringLiteral("MRDN"));
        // The running run is asked for first, so the expected order cannot come from sorting
        // finished runs to the front. Only the finished one carries an artifact, and so the plus
        // sign.
        const OrvexResearchComparison answer = await(_client->compareRuns(running->id, done->id));
        QCOMPARE(sidesOf(answer), running->id + u',' + done->id + u'+');
        QVERIFY(!answer.compatibility.likeForLike);
        // The left side is the unfinished run, which has no dossier, so its value is empty.
        QVERIFY(dimensionsOf(answer).contains(QStringLiteral("final_dossier=")));

        const OrvexResearchComparison symbols = await(_client->compareRuns(done->id, other));
        QCOMPARE(symbols.compatibility.differences.first().dimension, QStringLiteral("symbol"));
        QCOMPARE(
            symbols.compatibility.differences.first().severity, QStringLiteral("incompatible"));

        // The run exists but belongs to the administrator. The ordinary user gets 404, the same
        // status as for an unknown id.
        const QString foreign = _runs->startRun(
            QString::fromLatin1(SampleAccounts::kAdministratorId), QStringLiteral("MRDN"));
        const auto notFound
            = comparisonFailure<OrvexResearchApiException>(_client->compareRuns(done->id, foreign));
        QCOMPARE(notFound.statusCode(), std::optional(404));

        // Makes the next comparison fail. The same pair was compared with success above, so the
        // refusal can only come from this setting, and its code must survive as
        // compareUnavailable.
        sample::SampleResearchCompare::of(_session->backend).failNext = 409;
        const auto unavailable
            = comparisonFailure<OrvexResearchApiException>(_client->compareRuns(done->id, other));
        QCOMPARE(unavailable.errorCode(), OrvexResearchErrorCode::compareUnavailable);
    }

private:
    // Declared before the session that is built on it, so it is destroyed after it.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    // Not owned: points into the session's backend and is valid only while _session lives.
    SampleResearchRuns *_runs = nullptr;
    QString _user;
};

ORVEX_TEST_MAIN(ResearchComparisonTest)
#include "tst_research_comparison.moc"
