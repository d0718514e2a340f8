/*
 * Drives CreatedAskRunner against a fake set of panel actions and checks which asks it reads,
 * starts and cancels, and how a batch ends. runBatch awaits one run and writes its texts or its
 * failure into a Batch, so a test can look at the outcome between steps. A test fills
 * pendingWidgets before the run, since an ask that is not pending is skipped, then calls finish on
 * the fake to move the batch along. The next ask starts inside the finish call for the one before
 * it.
 */
#include "app/ask/created_ask_runner.h"
#include "tests/ask/ask_test_support.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

const QString kRunnerTab = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const QString kAskA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString kAskB = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString kAskC = QStringLiteral("33333333-3333-4333-8333-333333333333");

struct Batch {
    QStringList results;
    QString failure;
    bool done = false;
};

// The runner and the batch are held by reference, so both must outlive the returned task. The tab
// and the response are taken by value and stay in the coroutine frame across the wait.
QCoro::Task<> runBatch(
    CreatedAskRunner &runner, QString tab, boost::json::object response, Batch &batch)
{
    try {
        QCoro::Task<QList<AskResult>> running = runner.run(std::move(tab), std::move(response),
            [](const QString &, const PanelAskRequest &, AskCall call) { call.listen({}); });
        // The run yields its list once, at the end, so a batch that fails after its first answer
        // leaves results empty.
        const QList<AskResult> results = co_await std::move(running);
        for (const AskResult &result : results)
            batch.results << result.text;
    } catch (const ApiFailure &failure) {
        // Other exception types are not caught and leave done false, so checking done also exposes
        // an unexpected kind of failure.
        batch.failure = failure.message();
    }
    batch.done = true;
}

boost::json::object responseOf(const char *status, boost::json::value ids)
{
    return {{"status", status}, {"created_ask_ids", std::move(ids)}};
}

boost::json::array idsOf(std::initializer_list<QString> ids)
{
    boost::json::array list;
    for (const QString &id : ids)
        list.emplace_back(id.toStdString());
    return list;
}

} // namespace

class TestCreatedAskRunner : public QObject {
    Q_OBJECT

private slots:
    void refusesOrSkipsBeforeStarting_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("reads");
        // The ids are not a list here, yet no failure is expected: the clarification status
        // settles the run before the ids matter.
        QTest::newRow("clarification") << kRunnerTab << "clarification"
                                       << "not a list"
                                       << "" << QStringList {};
        QTest::newRow("not texts") << kRunnerTab << "applied"
                                   << "A,5"
                                   << "Created research IDs could not be read." << QStringList {};
        QTest::newRow("not a list") << kRunnerTab << "applied"
                                    << "not a list"
                                    << "Created research IDs could not be read." << QStringList {};
        // A is valid and comes first, but reads stays empty: the whole list is checked before the
        // first ask is read.
        QTest::newRow("invalid created id") << kRunnerTab << "applied"
                                            << "A,bad"
                                            << "Invalid research identifier." << QStringList {};
        QTest::newRow("invalid tab") << "tab-1"
                                     << "applied"
                                     << "A"
                                     << "Invalid research identifier." << QStringList {};
        // No widget is pending in the fake, so the ask is read once and then skipped without a
        // failure.
        QTest::newRow("nothing pending") << kRunnerTab << "applied"
                                         << "A"
                                         << "" << QStringList {kAskA};
    }
    void refusesOrSkipsBeforeStarting()
    {
        QFETCH(QString, tab);
        QFETCH(QString, status);
        QFETCH(QString, ids);
        QFETCH(QString, failure);
        QFETCH(QStringList, reads);
        test::FakePanelActions actions;
        CreatedAskRunner runner(actions);
        // Stays a plain string for the "not a list" rows. Otherwise the text is split, so "A,5"
        // becomes an array of kAskA and the number 5.
        boost::json::value list = boost::json::string("nope");
        if (ids != u"not a list") {
            boost::json::array items;
            for (const QString &id : ids.split(u','))
                id == u"5" ? items.emplace_back(5)
                           : items.emplace_back((id == u"A" ? kAskA : id).toStdString());
            list = items;
        }
        Batch batch;
        auto task = runBatch(runner, tab, responseOf(status.toLatin1().constData(), list), batch);
        // No event loop has run since the call, so the outcome must be reached without a real
        // wait.
        QVERIFY(batch.done);
        QCOMPARE(batch.failure, failure);
        QCOMPARE(actions.reads, reads);
        QVERIFY(actions.starts.isEmpty());
        QVERIFY(!runner.isRunning());
    }

    void startsEachCreatedAskOnceInOrder()
    {
        test::FakePanelActions actions;
        actions.pendingWidgets = {kAskA, kAskB};
        CreatedAskRunner runner(actions);
        Batch batch;
        auto task = runBatch(
            runner, kRunnerTab, responseOf("applied", idsOf({kAskA, kAskA, kAskB})), batch);
        // Three ids were given, but the next ask waits for the answer to the first.
        QCOMPARE(actions.starts, QStringList {kAskA});
        Batch overlapping;
        auto refused
            = runBatch(runner, kRunnerTab, responseOf("applied", idsOf({kAskC})), overlapping);
        QCOMPARE(overlapping.failure, QStringLiteral("Created research is already running."));
        actions.finish(kAskA, QStringLiteral("first"));
        // The repeated kAskA is dropped, so the next start is kAskB. The refused batch has added
        // nothing to the starts.
        QCOMPARE(actions.starts, (QStringList {kAskA, kAskB}));
        actions.finish(kAskB, QStringLiteral("second"));
        QVERIFY(batch.done);
        QCOMPARE(batch.results, (QStringList {"first", "second"}));
        QVERIFY(!runner.isRunning());
    }

    void stopEndsTheBatchAndCancelsTheRunningTurn()
    {
        test::FakePanelActions actions;
        actions.pendingWidgets = {kAskA, kAskB, kAskC};
        CreatedAskRunner runner(actions);
        Batch batch;
        auto task = runBatch(
            runner, kRunnerTab, responseOf("applied", idsOf({kAskA, kAskB, kAskC})), batch);
        actions.finish(kAskA, QStringLiteral("first"));
        // kAskA is answered and kAskB is running, which leaves kAskC waiting when stop is called.
        QCOMPARE(actions.starts.size(), 2);
        SharedResult<> stopping = runner.stop();
        QVERIFY(batch.done);
        QCOMPARE(batch.failure, QStringLiteral("The research answer was stopped."));
        QCOMPARE(actions.starts, (QStringList {kAskA, kAskB}));
        // The batch has already ended inside stop, while the cancel may still need the event loop,
        // hence the retrying compare.
        QTRY_COMPARE(actions.cancels, QStringList {kAskB});
        QVERIFY(stopping.isDone());
        // A second stop must not send kAskB another cancel.
        runner.stop();
        QCOMPARE(actions.cancels, QStringList {kAskB});
        QVERIFY(!runner.isRunning());
    }
};

ORVEX_TEST_MAIN(TestCreatedAskRunner)
#include "tst_created_ask_runner.moc"
