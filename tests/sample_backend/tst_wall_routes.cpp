/*
 * Checks the sample backend's wall route by making the client's own endpoint call and reading
 * values out of the JSON answer by path. Each test takes the SampleWall that belongs to its
 * fixture's backend and sets a fixed time or faults on it before a request, so the order of
 * settings and requests matters. Refusals arrive as ApiFailure, which wallFailureStatus() turns
 * into a status to compare.
 */
#include "app/core/api_failure.h"
#include "app/core/endpoints/wall_endpoints.h"
#include "sample_backend/wall_routes.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <set>

using namespace orvex;
using namespace orvex::test;

namespace {

boost::json::object wallAnswerOf(EndpointFixture &fixture)
{
    return await(endpoints::orvexWall(*fixture.api));
}

// An empty result means the wall answered. Only ApiFailure is caught, so another kind of exception
// still ends the test.
std::optional<int> wallFailureStatus(EndpointFixture &fixture)
{
    try {
        wallAnswerOf(fixture);
    } catch (const ApiFailure &failure) {
        return failure.status();
    }
    return std::nullopt;
}

} // namespace

class WallRoutesTest : public QObject {
    Q_OBJECT
private slots:
    void theWallRunsAndCarriesEveryKindOfEvent()
    {
        EndpointFixture fixture;
        sample::SampleWall &wall = sample::SampleWall::of(fixture.backend);
        wall.fixedElapsed = 0;
        const boost::json::object first = wallAnswerOf(fixture);
        // 605 seconds are 10 minutes and 5 seconds, which takes the clock from 16:42:10 to
        // 16:52:15.
        wall.fixedElapsed = 605;
        const boost::json::object later = wallAnswerOf(fixture);
        QCOMPARE(shownAt(first, "/market/clock_et"), QStringLiteral("16:42:10"));
        QCOMPARE(shownAt(later, "/market/clock_et"), QStringLiteral("16:52:15"));
        QVERIFY(shownAt(first, "/columns/indexes/rows/0/price")
            != shownAt(later, "/columns/indexes/rows/0/price"));
        QVERIFY(shownAt(first, "/market/vix_price") != QStringLiteral("<missing>"));
        // The set drops repeats and sorts, so neither the number of events nor their order
        // matters, but an unexpected fifth kind would fail.
        std::set<std::string> kinds;
        for (const auto &day : first.at("columns").at("events").at("days").as_array())
            for (const auto &entry : day.at("entries").as_array())
                kinds.insert(std::string(entry.at("kind").as_string()));
        QCOMPARE(kinds, (std::set<std::string> {"dividend", "economic", "ipo", "split"}));
    }

    void faultsOnRequest()
    {
        EndpointFixture fixture;
        sample::SampleWall &wall = sample::SampleWall::of(fixture.backend);
        wall.faults = *sample::parseWallFaults(QStringLiteral("stale, poll:5/120"));
        const boost::json::object stale = wallAnswerOf(fixture);
        QCOMPARE(shownAt(stale, "/market/stale"), QStringLiteral("true"));
        QCOMPARE(shownAt(stale, "/columns/events/stale"), QStringLiteral("true"));
        QCOMPARE(shownAt(stale, "/poll_seconds/open"), QStringLiteral("5"));
        QCOMPARE(shownAt(stale, "/poll_seconds/closed"), QStringLiteral("120"));

        // With 2 the first request is still answered and the second is the one that gets 503.
        wall.faults = *sample::parseWallFaults(QStringLiteral("fail-after:2"));
        QCOMPARE(wallFailureStatus(fixture), std::nullopt);
        QCOMPARE(wallFailureStatus(fixture), 503);
        wall.faults = *sample::parseWallFaults(QStringLiteral("off"));
        QCOMPARE(wallFailureStatus(fixture), 404);

        // One bad part rejects the whole text: the last entry starts with a valid "stale" and
        // still gives no faults.
        for (const char *bad : {"of", "fail-after:x", "poll:5", "stale,,poll:a/b"})
            QVERIFY2(!sample::parseWallFaults(QString::fromLatin1(bad)), bad);
    }
};

ORVEX_TEST_MAIN(WallRoutesTest)
#include "tst_wall_routes.moc"
