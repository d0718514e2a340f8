/*
 * Tests for the controller that compares two saved research runs. ScriptedComparison gives the
 * controller a fetch function that answers from a list, with a chosen delay or failure, so no
 * network is needed and the order of arrival is under the test's control. Each test starts
 * compare(), waits for the coroutine to finish and then reads status, message and comparison. The
 * changed signal is counted where the number of announcements matters.
 */
#include "app/research/compare/orvex_research_comparison_controller.h"
#include "app/research/orvex_research_errors.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include <chrono>

// Lets Qt Test carry an exception_ptr in a data column. The macro specialises a Qt template, so it
// has to stand outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace orvex;
using orvex::test::await;

namespace {

// The ids are in lower case with letters among the digits, so toUpper() gives a truly different
// string for the upper case row.
const QString kLeft = QStringLiteral("0b7e9c1a-1111-4a2b-8c3d-000000000001");
const QString kRight = QStringLiteral("0b7e9c1a-2222-4a2b-8c3d-000000000002");
const QString kThird = QStringLiteral("0b7e9c1a-3333-4a2b-8c3d-000000000003");
const QString kCannot = QStringLiteral(
    "These two runs cannot be compared. Choose two different saved runs from your own history.");

OrvexResearchComparison comparisonOfRuns(const QStringList &ids)
{
    OrvexResearchComparison comparison;
    for (const QString &id : ids) {
        OrvexResearchComparedRun side;
        side.run.id = id;
        comparison.runs.append(side);
    }
    return comparison;
}

// One scripted answer: the runs it holds, or the failure it throws, after `delayMs`.
struct ScriptedAnswer {
    QStringList runIds;
    // Null means that the answer succeeds with runIds.
    std::exception_ptr failure;
    int delayMs = 0;
};

// Takes the answer by value so that the coroutine frame owns it. A reference could dangle once the
// coroutine is suspended and the caller has moved on.
QCoro::Task<OrvexResearchComparison> answerAfter(ScriptedAnswer answer)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(answer.delayMs));
    if (answer.failure)
        std::rethrow_exception(answer.failure);
    co_return comparisonOfRuns(answer.runIds);
}

// A controller whose fetches take the scripted answers in turn and count themselves.
struct ScriptedComparison {
    QList<ScriptedAnswer> answers;
    int fetches = 0;
    // The lambda holds this, so the struct must stay where it was built while fetches are open. It
    // ignores the ids asked for, and value() gives a default answer with no runs once the list is
    // used up. Being declared last, the controller is destroyed before the list and counter its
    // fetches use.
    OrvexResearchComparisonController controller {
        [this](QString, QString) { return answerAfter(answers.value(fetches++)); }};
};

} // namespace

// The comparison's state: the checks before any request, the answers that count and the ones
// that arrive too late, and what each failure tells the user.
class ResearchComparisonControllerTest : public QObject {
    Q_OBJECT
private slots:
    void refusesWithoutAsking_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The two ids differ as given and become equal once the blanks are removed, so trimming
        // has to come before the comparison.
        QTest::newRow("same after trimming") << u' ' + kLeft + u' ' << kLeft;
        QTest::newRow("not a run id") << kLeft << QStringLiteral("../runs");
        QTest::newRow("upper case") << kLeft.toUpper() << kRight;
    }
    void refusesWithoutAsking()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        ScriptedComparison scripted;
        QSignalSpy changed(&scripted.controller, &OrvexResearchComparisonController::changed);
        await(scripted.controller.compare(left, right));
        QCOMPARE(scripted.fetches, 0);
        QCOMPARE(scripted.controller.status(), OrvexResearchComparisonStatus::failed);
        QCOMPARE(scripted.controller.errorMessage(), std::optional(kCannot));
        // The refusal goes straight to failed, so there is one announcement and no loading state
        // in between.
        QCOMPARE(changed.count(), 1);
    }

    void answerMustHoldTheTwoRuns_data()
    {
        QTest::addColumn<QStringList>("runIds");
        QTest::addColumn<bool>("loaded");
        // The order in the answer is free, but both requested runs must be there and nothing else.
        // The last row has the right count and only known ids, so checking the size or membership
        // alone would let it through.
        QTest::newRow("both, right first") << QStringList {kRight, kLeft} << true;
        QTest::newRow("one") << QStringList {kLeft} << false;
        QTest::newRow("three") << QStringList {kLeft, kRight, kThird} << false;
        QTest::newRow("another run") << QStringList {kLeft, kThird} << false;
        QTest::newRow("the left twice") << QStringList {kLeft, kLeft} << false;
    }
    void answerMustHoldTheTwoRuns()
    {
        QFETCH(QStringList, runIds);
        QFETCH(bool, loaded);
        ScriptedComparison scripted;
        scripted.answers = {{runIds}};
        await(scripted.controller.compare(kLeft, kRight));
        QCOMPARE(scripted.controller.status(),
            loaded ? OrvexResearchComparisonStatus::loaded : OrvexResearchComparisonStatus::failed);
        QCOMPARE(scripted.controller.comparison().has_value(), loaded);
        // The requested left id is kept even when the answer is refused.
        QCOMPARE(scripted.controller.leftRunId(), std::optional(kLeft));
        if (!loaded)
            QCOMPARE(scripted.controller.errorMessage(), std::optional(kCannot));
    }

    void failureMessages_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("message");
        const auto refused = [](int status) {
            return std::make_exception_ptr(
                OrvexResearchApiException(QStringLiteral("refused"), status));
        };
        QTest::newRow("401") << refused(401)
                             << QStringLiteral("Sign in again to compare your research.");
        QTest::newRow("404") << refused(404) << kCannot;
        QTest::newRow("429") << refused(429)
                             << QStringLiteral("Too many requests. Try again shortly.");
        QTest::newRow("502") << refused(502)
                             << QStringLiteral("The comparison could not be loaded. Try again.");
        // An API error without a status gets the same message as a 404, unlike the 502, which
        // invites another try.
        QTest::newRow("no status")
            << std::make_exception_ptr(OrvexResearchApiException(QStringLiteral("cut"))) << kCannot;
        // An exception of another type must also be caught and shown as the general message, not
        // escape from compare().
        QTest::newRow("unreadable answer")
            << std::make_exception_ptr(std::runtime_error("bad json"))
            << QStringLiteral("The comparison could not be loaded. Try again.");
    }
    void failureMessages()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, message);
        ScriptedComparison scripted;
        scripted.answers = {{{}, failure}};
        await(scripted.controller.compare(kLeft, kRight));
        QCOMPARE(scripted.controller.status(), OrvexResearchComparisonStatus::failed);
        QCOMPARE(scripted.controller.errorMessage(), std::optional(message));
    }

    // A second compare supersedes a pending one, reset drops it, and after dispose nothing is
    // applied or announced.
    void onlyTheLatestCallCounts()
    {
        ScriptedComparison scripted;
        auto &controller = scripted.controller;
        // The first answer takes 60 ms and the second 5 ms, so the superseded one arrives last. If
        // it were applied, the left run would end up as kLeft instead of kThird.
        scripted.answers = {{{kLeft, kRight}, {}, 60}, {{kThird, kLeft}, {}, 5}};
        // The task is kept in a variable so that it can be awaited after the second call. The
        // loading status is already set when compare() returns, before any answer.
        QCoro::Task<> first = controller.compare(kLeft, kRight);
        QCOMPARE(controller.status(), OrvexResearchComparisonStatus::loading);
        await(controller.compare(kThird, kLeft));
        await(std::move(first));
        QCOMPARE(controller.status(), OrvexResearchComparisonStatus::loaded);
        QCOMPARE(controller.leftRunId(), std::optional(kThird));
        QCOMPARE(controller.comparison()->runs.first().run.id, kThird);

        // Two fetches have been used, so the appended answer at index 2 is the next one taken.
        scripted.answers.append({{kLeft, kRight}, {}, 20});
        QCoro::Task<> pending = controller.compare(kLeft, kRight);
        // Starting a new comparison clears the old result at once, without waiting for the answer.
        QVERIFY(!controller.comparison());
        controller.reset();
        await(std::move(pending));
        QCOMPARE(controller.status(), OrvexResearchComparisonStatus::idle);
        QVERIFY(!controller.comparison());
        QVERIFY(!controller.leftRunId());

        scripted.answers.append({{kLeft, kRight}, {}, 20});
        // The spy starts after the reset, so it counts the change to loading and would also count
        // a late one. After dispose() the answer must leave the count at 1 and the status at
        // loading.
        QSignalSpy changed(&controller, &OrvexResearchComparisonController::changed);
        QCoro::Task<> late = controller.compare(kLeft, kRight);
        controller.dispose();
        await(std::move(late));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.status(), OrvexResearchComparisonStatus::loading);
    }
};

ORVEX_TEST_MAIN(ResearchComparisonControllerTest)
#include "tst_research_comparison_controller.moc"
