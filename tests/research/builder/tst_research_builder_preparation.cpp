/*
 * Drives evidence preparation, the step between a readiness check and a paid run, against a sample
 * service and a clock that the tests move by hand. A test brings the builder to a checked state
 * through the fixture, calls prepareEvidence() and then advances the clock so that the poll timer
 * fires. Request counts and recorded keys show what reached the service, and a clock without
 * pending timers means that polling has stopped.
 */
#include "tests/research/builder/research_builder_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using orvex::test::ResearchBuilderFixture;
using Builder = OrvexResearchBuilderController;

namespace {

const QString kNotConfirmed = QStringLiteral("Evidence preparation was not confirmed. Retry to "
                                             "recover the same request. No paid run was launched.");
const QString kRejected = QStringLiteral("Evidence preparation was rejected. Check readiness again "
                                         "before retrying. No paid run was launched.");

int preflightsOf(const ResearchBuilderFixture &f)
{
    return f.session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preflight"));
}

// Lets the next poll fire and waits for its answer.
bool pollPreparationOnce(ResearchBuilderFixture &f)
{
    // The advance just starts the poll; its answer arrives through the event loop, so waiting on
    // preparationBusy() keeps the next advance from overlapping a read. The wait gives false on a
    // timeout, which callers pass to QVERIFY.
    f.clock.advance(Builder::kPreparationPollInterval);
    return QTest::qWaitFor([&f] { return !f.controller->preparationBusy(); });
}

} // namespace

class ResearchBuilderPreparationTest : public QObject {
    Q_OBJECT
private slots:
    void preparationPollsToItsEnd_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("succeeded") << QStringLiteral("succeeded");
        QTest::newRow("blocked") << QStringLiteral("blocked");
    }
    void preparationPollsToItsEnd()
    {
        QFETCH(QString, outcome);
        ResearchBuilderFixture f;
        if (outcome != u"succeeded")
            f.service->setPreparationOutcome(QStringLiteral("ALPN"), outcome);
        Builder &builder = f.confirmed();
        QVERIFY(builder.canPrepareEvidence());
        await(builder.prepareEvidence());
        QVERIFY(builder.preparationJob());
        // Starting a preparation makes the earlier preflight stale and withdraws the opt-in, so a
        // confirmation given before it cannot launch a run.
        QVERIFY(builder.isPreflightExpired());
        QVERIFY(!builder.confirmedOptIn());
        QVERIFY(!builder.canConfirm());
        // Taken after the start, so the check made by confirmed() is not counted and the
        // comparisons below see just what the end of polling caused.
        const int preflights = preflightsOf(f);
        for (int i = 0; i < sample::SampleResearchBuilder::kPreparationPolls; ++i)
            QVERIFY(pollPreparationOnce(f));
        QCOMPARE(builder.preparationJob()->status, outcome);
        // The readiness check that follows a success starts by itself after the last poll, hence
        // the retrying wait before the counts are read.
        QTRY_VERIFY(!builder.checkingReadiness());
        QCOMPARE(f.clock.pendingTimers(), 0);
        if (outcome == u"succeeded") {
            // A fresh preflight taken after the preparation, which needs none any more.
            QCOMPARE(preflightsOf(f), preflights + 1);
            QVERIFY(builder.isPreflightCurrent());
            QVERIFY(!builder.canPrepareEvidence());
            QVERIFY(builder.canConfirm());
        } else {
            QCOMPARE(preflightsOf(f), preflights);
            QVERIFY(!builder.canConfirm());
        }
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("keepsRequest");
        // The controller treats these three as leaving open whether the service took the request,
        // so the request is kept for a retry; 422 is a definite refusal and drops it.
        QTest::newRow("503") << 503 << kNotConfirmed << true;
        QTest::newRow("408") << 408 << kNotConfirmed << true;
        QTest::newRow("409") << 409 << kNotConfirmed << true;
        QTest::newRow("422") << 422 << kRejected << false;
    }
    void startFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, keepsRequest);
        ResearchBuilderFixture f;
        Builder &builder = f.ready();
        // Set once and not cleared, while the second prepareEvidence() below gets a job: the fault
        // has to be used up by the first request.
        f.service->faults().preparationStatus = status;
        await(builder.prepareEvidence());
        QCOMPARE(builder.preparationError(), message);
        QCOMPARE(builder.hasPendingPreparationRequest(), keepsRequest);
        QCOMPARE(f.clock.pendingTimers(), 0);
        if (!keepsRequest) {
            QVERIFY(!builder.canPrepareEvidence());
            return;
        }
        // The retry repeats the first request although the preview has expired meanwhile.
        QVERIFY(builder.isPreflightExpired());
        QVERIFY(builder.canPrepareEvidence());
        await(builder.prepareEvidence());
        QCOMPARE(f.research->preparationKeys.size(), 2);
        QCOMPARE(f.research->preparationKeys[1], f.research->preparationKeys[0]);
        QVERIFY(builder.preparationJob());
        QVERIFY(!builder.hasPendingPreparationRequest());
    }

    void aMismatchedJobKeepsItsKeyUntilAnEdit()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.ready();
        // The job that comes back does not match what was asked, so the controller refuses it and
        // reports the outcome as unconfirmed.
        f.service->faults().preparationWrongBinding = true;
        await(builder.prepareEvidence());
        QCOMPARE(builder.preparationError(), kNotConfirmed);
        QVERIFY(!builder.preparationJob());
        // The service answers the same key with the same job, so the retry is refused again.
        await(builder.prepareEvidence());
        QCOMPARE(builder.preparationError(), kNotConfirmed);
        QCOMPARE(f.research->preparationKeys[1], f.research->preparationKeys[0]);

        // An edit makes it a different request, so the old key is dropped and the preparation
        // after the new check goes out under another one. The recorded keys end as A, A, B.
        builder.setQuestion(QStringLiteral("Edited"));
        QVERIFY(!builder.hasPendingPreparationRequest());
        await(builder.checkReadiness());
        await(builder.prepareEvidence());
        QCOMPARE(f.research->preparationKeys.size(), 3);
        QVERIFY(f.research->preparationKeys[2] != f.research->preparationKeys[0]);
        QVERIFY(builder.preparationJob());
    }

    void pollingStopsAfterSixHundredPolls()
    {
        ResearchBuilderFixture f;
        f.research->preparationNeverEnds = true;
        Builder &builder = f.ready();
        await(builder.prepareEvidence());
        // One pass for each allowed poll; the last must leave no timer behind although the job
        // still reads as queued. A refresh by hand works past the limit and adds one read.
        for (int i = 0; i < Builder::kMaxPreparationPolls; ++i)
            QVERIFY(pollPreparationOnce(f));
        QCOMPARE(f.research->preparationReads, Builder::kMaxPreparationPolls);
        QCOMPARE(f.clock.pendingTimers(), 0);
        await(builder.refreshPreparation());
        QCOMPARE(f.research->preparationReads, Builder::kMaxPreparationPolls + 1);
        QCOMPARE(builder.preparationJob()->status, QStringLiteral("queued"));
    }

    void anEditClearsTheJobAndStopsPolling()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.ready();
        await(builder.prepareEvidence());
        QCOMPARE(f.clock.pendingTimers(), 1);
        builder.setQuestion(QStringLiteral("Another question"));
        QVERIFY(!builder.preparationJob());
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void destroyedMidPreparationChangesNothing()
    {
        ResearchBuilderFixture f;
        f.ready();
        // The request is under way when the controller goes; the await then lets the late answer
        // arrive, which must not start a poll timer.
        auto pending = f.controller->prepareEvidence();
        f.controller.reset();
        await(std::move(pending));
        QCOMPARE(f.clock.pendingTimers(), 0);
    }
};

ORVEX_TEST_MAIN(ResearchBuilderPreparationTest)
#include "tst_research_builder_preparation.moc"
