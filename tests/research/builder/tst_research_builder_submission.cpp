/*
 * Checks what the builder does with a paid submission when the answer is good, unclear, refused or
 * comes after the builder is gone. The rule behind the tests is that an unclear outcome keeps the
 * request and its idempotency key, in the controller and in the fixture's keeper, and that a retry
 * sends that same key, so one run results. Tests bring the builder to a confirmed state, set a
 * fault or hold the answer, submit, and then compare the recorded keys with the runs the service
 * made.
 */
#include "app/research/builder/orvex_research_costs.h"
#include "app/research/orvex_research_errors.h"
#include "tests/research/builder/research_builder_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::await;
using orvex::test::ResearchBuilderFixture;
using Builder = OrvexResearchBuilderController;
using SubmitState = OrvexResearchSubmitState;

namespace {

// What happens to the create request in one row; injectSubmitFault() turns it into settings on the
// fixture.
enum class SubmitFault { none, withoutRunId, status503, dropped, status422, status403, signOut };

const QString kRunsRoute = QStringLiteral("/api/v1/orvex-research/runs");

// Called after the builder is confirmed and before submit(), so the first readiness check runs
// undisturbed.
void injectSubmitFault(ResearchBuilderFixture &f, SubmitFault fault)
{
    auto &faults = f.service->faults();
    switch (fault) {
    case SubmitFault::withoutRunId:
        f.research->withoutRunId = true;
        break;
    case SubmitFault::status503:
        faults.createStatus = 503;
        break;
    case SubmitFault::dropped:
        faults.dropCreateAnswer = true;
        break;
    case SubmitFault::status422:
        faults.createStatus = 422;
        break;
    case SubmitFault::status403:
        faults.createStatus = 403;
        faults.createReason = QStringLiteral("quota_unavailable");
        break;
    case SubmitFault::signOut:
        // Long enough that the sign-out lands first on a loaded machine.
        f.session->backend.injectFault(kRunsRoute, {sample::Fault::Kind::Delay, 2000});
        break;
    case SubmitFault::none:
        break;
    }
}

} // namespace

class ResearchBuilderSubmissionTest : public QObject {
    Q_OBJECT
private slots:
    void submissionOutcomes_data()
    {
        QTest::addColumn<SubmitFault>("fault");
        QTest::addColumn<SubmitState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("runs");
        const QString ambiguous503 = QStringLiteral(
            "Submission outcome was ambiguous (The research service refused this request.). Retry "
            "with the same idempotency key to safely recover or replay the run.");
        QTest::newRow("run id") << SubmitFault::none << SubmitState::succeeded << QString() << 1;
        // The run exists, since just its id is missing from the answer, whereas the 503 row ends
        // with none.
        QTest::newRow("no run id")
            << SubmitFault::withoutRunId << SubmitState::ambiguous
            << "Server response did not include an authoritative run_id. Retry with the preserved "
               "idempotency key."
            << 1;
        QTest::newRow("503") << SubmitFault::status503 << SubmitState::ambiguous << ambiguous503
                             << 0;
        QTest::newRow("422 asks for a new preflight")
            << SubmitFault::status422 << SubmitState::idle
            << "Preflight revision expired or was rejected by the server. Refreshing preflight for "
               "current configuration…"
            << 0;
        QTest::newRow("403 with reason")
            << SubmitFault::status403 << SubmitState::idle
            << orvexResearchReadinessReasonMessage(OrvexResearchPreflightReason::quotaUnavailable,
                   QStringLiteral("quota_unavailable"))
            << 0;
        // Minus one skips the run count below; this row checks that a submission overtaken by an
        // account change ends idle, with its own message and without a kept request.
        QTest::newRow("account changed")
            << SubmitFault::signOut << SubmitState::idle
            << OrvexResearchAccountChangedException::standardMessage() << -1;
    }
    void submissionOutcomes()
    {
        QFETCH(SubmitFault, fault);
        QFETCH(SubmitState, state);
        QFETCH(QString, message);
        QFETCH(int, runs);
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        QVERIFY(builder.canSubmit());
        const int preflights
            = f.session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preflight"));
        injectSubmitFault(f, fault);
        // The task is not awaited yet, which lets the sign-out happen while the request is under
        // way.
        auto pending = builder.submit();
        if (fault == SubmitFault::signOut)
            await(f.session->api->signOut());
        const auto created = await(std::move(pending));
        QCOMPARE(builder.submitState(), state);
        QCOMPARE(builder.submitError().value_or(QString()), message);
        QCOMPARE(created.has_value(), state == SubmitState::succeeded);
        const QString key = f.research->createKeys.value(0);
        if (runs >= 0)
            QCOMPARE(f.runsForKey(key), runs);
        // Only an unclear outcome keeps the request, here and for the next builder.
        const bool kept = state == SubmitState::ambiguous;
        // The key in the controller and the entry in the keeper stand or fall together; after a
        // success or a plain refusal both are gone.
        QCOMPARE(builder.pendingIdempotencyKey(), kept ? std::optional(key) : std::nullopt);
        QCOMPARE(f.keeper.find(QString::fromLatin1(f.kAccount)).has_value(), kept);
        QCOMPARE(builder.hasUnresolvedSubmission(), kept);
        if (fault == SubmitFault::status422) {
            // The refresh ran at once and left a current preview behind.
            QCOMPARE(
                f.session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preflight")),
                preflights + 1);
            QVERIFY(builder.isPreflightCurrent());
        }
        if (!kept)
            return;

        // The retry sends the same request with the same key, even once the preview expired.
        f.research->withoutRunId = false;
        // withoutRunId holds until it is cleared, while createStatus is used up by one request,
        // which is why nothing resets the 503 before this retry.
        f.clock.advance(std::chrono::seconds(301));
        QVERIFY(builder.canSubmit());
        QVERIFY(await(builder.submit()));
        QCOMPARE(builder.submitState(), SubmitState::succeeded);
        QCOMPARE(f.research->createKeys, QStringList({key, key}));
        QCOMPARE(f.runsForKey(key), 1);
        QVERIFY(!f.keeper.find(QString::fromLatin1(f.kAccount)));
    }

    void aDroppedAnswerNeverMakesASecondRun()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        f.service->faults().dropCreateAnswer = true;
        await(builder.submit());
        // The network layer may resend a lost post by itself; either way one run per key.
        if (builder.submitState() == SubmitState::ambiguous)
            await(builder.submit());
        QCOMPARE(builder.submitState(), SubmitState::succeeded);
        // A set drops repeats, so size one means that the sends, however many there were, shared
        // one key.
        QCOMPARE(
            QSet<QString>(f.research->createKeys.cbegin(), f.research->createKeys.cend()).size(),
            1);
        QCOMPARE(f.runsForKey(f.research->createKeys[0]), 1);
    }

    void closingMidSubmissionAndReopeningOffersTheSameSubmission()
    {
        ResearchBuilderFixture f;
        Builder &first = f.confirmed();
        // The edit outdates the readiness check and the confirmation made by confirmed(), so both
        // are done again. The question also serves as a mark to show that the reopened builder
        // restores the request.
        first.setQuestion(QStringLiteral("Worth owning?"));
        await(first.checkReadiness());
        first.setConfirmedOptIn(true);
        first.setTypedConfirmationSymbol(QStringLiteral("ALPN"));
        f.research->hold.held.insert(QStringLiteral("create"));
        auto pending = first.submit();
        // The submission counts as unresolved from the moment it is sent, not from a failed
        // answer, which is what lets it survive the controller's end.
        QVERIFY(first.hasUnresolvedSubmission());
        // The controller goes first and the answer is released after, so the service has made the
        // run but the caller gets no result.
        f.controller.reset();
        f.research->hold.release(QStringLiteral("create"));
        QCOMPARE(await(std::move(pending)), std::nullopt);
        const QString key = f.research->createKeys.value(0);
        QCOMPARE(f.runsForKey(key), 1);

        // Opened for MSFT on purpose: the kept submission outranks the symbol asked for, so ALPN
        // comes back.
        Builder &reopened = f.open(QStringLiteral("MSFT"));
        QCOMPARE(reopened.submitState(), SubmitState::ambiguous);
        QCOMPARE(reopened.pendingIdempotencyKey(), key);
        QCOMPARE(reopened.question(), QStringLiteral("Worth owning?"));
        QCOMPARE(reopened.selectedSymbol()->symbol, QStringLiteral("ALPN"));
        QVERIFY(reopened.submitError()->startsWith(QStringLiteral("Submission outcome was")));
        QVERIFY(reopened.canSubmit());
        QVERIFY(await(reopened.submit()));
        QCOMPARE(f.research->createKeys, QStringList({key, key}));
        QCOMPARE(f.runsForKey(key), 1);
        QVERIFY(!f.keeper.find(QString::fromLatin1(f.kAccount)));
    }

    void editsWaitWhileASubmissionIsUnresolved()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        f.service->faults().createStatus = 503;
        // The hold leaves time for the edit and the catalog change to arrive during the request;
        // the 503 is answered after the release.
        f.research->hold.held.insert(QStringLiteral("create"));
        auto pending = builder.submit();
        const QString question = builder.question();
        builder.setQuestion(QStringLiteral("Edited while submitting"));
        // A changed catalog seen meanwhile (the service goes back, so the request stays valid).
        ++f.service->catalog().catalogRevision;
        await(builder.loadCatalog());
        --f.service->catalog().catalogRevision;
        QCOMPARE(builder.question(), question);
        // A changed catalog must not drop the request in flight, or the retry would have no key to
        // repeat.
        QVERIFY(builder.pendingIdempotencyKey());
        f.research->hold.release(QStringLiteral("create"));
        await(std::move(pending));
        QCOMPARE(builder.submitState(), SubmitState::ambiguous);

        // After an unclear outcome an edit waits for the user's say.
        builder.setBudgetCapUsdInput(QStringLiteral("6"));
        // The edit to 6 is not applied: the cap stays at 5.00, so the retry below repeats the
        // request as it was sent.
        QCOMPARE(builder.budgetCapUsdInput(), QStringLiteral("5.00"));
        QVERIFY(await(builder.submit()));
        QCOMPARE(f.runsForKey(f.research->createKeys[0]), 1);
        QCOMPARE(
            QSet<QString>(f.research->createKeys.cbegin(), f.research->createKeys.cend()).size(),
            1);
    }

    void discardingLetsEditsThroughAndForgetsTheKey()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        f.service->faults().createStatus = 503;
        await(builder.submit());
        QVERIFY(builder.hasUnresolvedSubmission());
        // Giving the submission up clears the state, the key and the keeper's entry together,
        // after which the edit below goes through at once.
        builder.discardUnresolvedSubmission();
        QCOMPARE(builder.submitState(), SubmitState::idle);
        QVERIFY(!builder.pendingIdempotencyKey());
        QVERIFY(!f.keeper.find(QString::fromLatin1(f.kAccount)));
        builder.setQuestion(QStringLiteral("Now editable"));
        QCOMPARE(builder.question(), QStringLiteral("Now editable"));
    }

    void aCloneRetryKeepsItsInputMode()
    {
        ResearchBuilderFixture f;
        auto &runs = sample::SampleResearchRuns::of(f.session->backend);
        // The clone needs a run to start from; making it in the sample service keeps its key out
        // of the ones compared at the end.
        const QString source = runs.startRun(
            QString::fromLatin1(ResearchBuilderFixture::kAccount), QStringLiteral("ALPN"));
        f.open();
        f.ready();
        // A first, ordinary builder serves to produce a valid configuration, which the draft takes
        // before that builder is closed and the clone opens.
        OrvexResearchCloneDraft draft {source, *f.controller->localConfig()};
        f.controller.reset();
        f.open(std::nullopt, draft);
        Builder &builder = f.confirmed();
        QVERIFY(builder.isCloneMode());
        f.service->faults().createStatus = 503;
        await(builder.submit());
        QCOMPARE(builder.submitState(), SubmitState::ambiguous);
        // Switching to saved is refused while the outcome is unclear, so the mode stays refresh
        // and the retry is the same clone request.
        builder.setCloneInputMode(OrvexResearchInputMode::saved);
        QCOMPARE(builder.cloneInputMode(), OrvexResearchInputMode::refresh);
        QVERIFY(await(builder.submit()));
        QCOMPARE(builder.pendingCloneRequest(), std::nullopt);
        QCOMPARE(
            QSet<QString>(f.research->createKeys.cbegin(), f.research->createKeys.cend()).size(),
            1);
        QCOMPARE(f.runsForKey(f.research->createKeys[0]), 1);
    }

    void destroyedMidSubmissionChangesNothing()
    {
        ResearchBuilderFixture f;
        f.confirmed();
        int notices = 0;
        QObject::connect(f.controller.get(), &Builder::changed, [&notices] { ++notices; });
        // A 422 normally starts a fresh preflight, as submissionOutcomes() shows, so it would
        // reveal work done after disposal.
        f.service->faults().createStatus = 422;
        f.research->hold.held.insert(QStringLiteral("create"));
        auto pending = f.controller->submit();
        // dispose() ends the controller's work but keeps the object, so its state and notices can
        // still be read afterwards; reset() would not allow that.
        f.controller->dispose();
        const int before = notices;
        f.research->hold.release(QStringLiteral("create"));
        QCOMPARE(await(std::move(pending)), std::nullopt);
        QCOMPARE(notices, before);
        // The state stays as it was at disposal, and the one preflight counted below is the check
        // made by confirmed().
        QCOMPARE(f.controller->submitState(), SubmitState::submitting);
        QCOMPARE(
            f.session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preflight")), 1);
    }
};

ORVEX_TEST_MAIN(ResearchBuilderSubmissionTest)
#include "tst_research_builder_submission.moc"
