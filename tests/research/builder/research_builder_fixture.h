/*
 * Puts a research builder controller over a signed-in sample session, with a client in between
 * whose answers a test can hold, alter or record. A call goes from the controller to
 * BuilderResearch, may wait there in BuilderHold, is forwarded to the recording client, and may
 * have its answer changed on the way back. The fixture's open, ready and confirmed build on one
 * another, each taking the controller a stage further. Holds and answer switches belong on
 * `research` before the answer they should affect, and `clock` is moved by hand.
 */
#pragma once

#include "app/research/builder/orvex_research_builder_controller.h"
#include "app/research/orvex_research_client.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/research_builder.h"
#include "tests/research/research_controller_fixture.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace orvex::test {

// Holds the operations a test names until it lets them go.
class BuilderHold {
public:
    QSet<QString> held;

    // The name is taken by value so that it lives in the coroutine's frame while the call is
    // suspended.
    QCoro::Task<> pass(QString operation)
    {
        // A loop rather than one check: release resumes the waiters of every operation, and those
        // still held must suspend again.
        while (held.contains(operation))
            co_await Waiter {this};
    }
    void release(const QString &operation)
    {
        // Removed before anyone resumes, or the waiters would find the name still held and never
        // leave their loop.
        held.remove(operation);
        // Moved out first because a resumed waiter may push its handle onto _waiting again, which
        // would upset a loop running over that same vector.
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(_waiting, {});
        for (const std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

private:
    struct Waiter {
        BuilderHold *hold;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { hold->_waiting.push_back(handle); }
        void await_resume() const noexcept { }
    };
    // Waiters of all operations together, in the order they suspended, which is also the order
    // release resumes them in.
    std::vector<std::coroutine_handle<>> _waiting;
};

// The research client with the answers the sample service never gives: a preflight for another
// symbol, a created run without its id, a preparation that never ends (answered at once). It also
// holds operations on request and records the keys it was given.
class BuilderResearch : public ResumeRecordingResearch {
public:
    using ResumeRecordingResearch::ResumeRecordingResearch;

    // The calls that pass through it wait before they are forwarded, so the service has not seen a
    // held request.
    BuilderHold hold;
    std::optional<QString> preflightSymbol;
    bool withoutRunId = false;
    bool preparationNeverEnds = false;
    // Filled by createRun and cloneRun alike, before any hold, so a key can be read while its
    // request is still waiting.
    QStringList createKeys;
    QStringList preparationKeys;
    int preparationReads = 0;
    std::optional<OrvexResearchPreparationJob> lastPreparation;

    QCoro::Task<OrvexResearchPreflightPreview> preflight(OrvexResearchRunConfig config) override
    {
        const QString operation = QStringLiteral("preflight");
        co_await hold.pass(operation);
        OrvexResearchPreflightPreview preview
            = co_await ResumeRecordingResearch::preflight(std::move(config));
        if (preflightSymbol)
            preview.config.symbol = *preflightSymbol;
        co_return preview;
    }
    QCoro::Task<OrvexResearchCreateResponse> createRun(
        OrvexResearchCreateRequest request, QString idempotencyKey) override
    {
        createKeys.append(idempotencyKey);
        const QString operation = QStringLiteral("create");
        co_await hold.pass(operation);
        OrvexResearchCreateResponse created
            = co_await ResumeRecordingResearch::createRun(std::move(request), idempotencyKey);
        if (withoutRunId)
            created.runId.clear();
        co_return created;
    }
    QCoro::Task<OrvexResearchCreateResponse> cloneRun(
        QString runId, OrvexResearchCloneRequest request, QString idempotencyKey) override
    {
        createKeys.append(idempotencyKey);
        // Clones neither wait on a hold nor lose their run id; those switches act on createRun
        // only.
        co_return co_await ResumeRecordingResearch::cloneRun(
            std::move(runId), std::move(request), idempotencyKey);
    }
    QCoro::Task<OrvexResearchPreparationJob> createPreparation(
        OrvexResearchRunConfig config, QString revision, QString idempotencyKey) override
    {
        // Recorded here because the key is moved away in the forwarded call.
        preparationKeys.append(idempotencyKey);
        OrvexResearchPreparationJob job = co_await ResumeRecordingResearch::createPreparation(
            std::move(config), std::move(revision), std::move(idempotencyKey));
        lastPreparation = job;
        co_return job;
    }
    QCoro::Task<OrvexResearchPreparationJob> getPreparation(QString preparationId) override
    {
        // Counts every read, whether forwarded or answered here.
        ++preparationReads;
        if (!preparationNeverEnds)
            co_return co_await ResumeRecordingResearch::getPreparation(std::move(preparationId));
        // Needs a createPreparation that has already finished: without one, value() throws.
        OrvexResearchPreparationJob job = lastPreparation.value();
        job.status = QStringLiteral("queued");
        co_return job;
    }
};

// A signed-in sample session and a builder controller over it; the builder's time moves only when
// a test advances `clock`.
struct ResearchBuilderFixture {
    static constexpr const char *kAccount = "u-1001";

    ResearchBuilderFixture()
        : session(std::make_unique<SampleSession>(clock)),
          service(&sample::SampleResearchBuilder::of(session->backend)),
          research(std::make_shared<BuilderResearch>(OrvexResearchClient::fromApi(*session->api)))
    {
        // A Friday, 10:00 in New York, so within regular US trading hours.
        sample::SampleMarketClock::of(session->backend)
            .setNow(QDateTime(QDate(2026, 12, 11), QTime(15, 0), Qt::UTC));
    }
    ~ResearchBuilderFixture()
    {
        // The controller goes first, while the session, the client and the keeper it points to
        // still exist.
        controller.reset();
        session.reset();
    }

    // A new builder for the sample user, with its catalog loaded and its symbol searched.
    OrvexResearchBuilderController &open(std::optional<QString> symbol = QStringLiteral("ALPN"),
        std::optional<OrvexResearchCloneDraft> draft = std::nullopt)
    {
        // A second open replaces the controller but keeps the client, the clock and the keeper, so
        // what those hold carries over.
        controller = std::make_unique<OrvexResearchBuilderController>(research, clock,
            OrvexResearchBuilderSetup {
                std::move(symbol), std::move(draft), true, &keeper, QString::fromLatin1(kAccount)});
        await(controller->initialize());
        return *controller;
    }
    // A complete configuration with a current preflight.
    OrvexResearchBuilderController &ready()
    {
        // An open builder is reused, so edits made before this call survive and references to it
        // stay valid.
        OrvexResearchBuilderController &builder = controller ? *controller : open();
        builder.selectHorizonDuration(12);
        // The result is dropped on purpose: a refused preflight shows in the builder's own state,
        // where a test can check it.
        await(builder.checkReadiness());
        return builder;
    }
    // Ready and confirmed by the user.
    OrvexResearchBuilderController &confirmed()
    {
        OrvexResearchBuilderController &builder = ready();
        builder.setConfirmedOptIn(true);
        // The blank and the lower case show that neither matters when the ticker is compared.
        builder.setTypedConfirmationSymbol(QStringLiteral(" alpn"));
        return builder;
    }
    int runsForKey(const QString &key) const { return service->runsForKey(key); }
    int runsMade() const
    {
        // Counts requests to this address rather than runs stored, so zero means nothing was sent
        // there.
        return session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/runs"));
    }

    // Declared first because the session is built on it; service and research are in turn taken
    // from the session.
    ManualClock clock;
    std::unique_ptr<SampleSession> session;
    sample::SampleResearchBuilder *service;
    std::shared_ptr<BuilderResearch> research;
    OrvexResearchSubmissionKeeper keeper;
    std::unique_ptr<OrvexResearchBuilderController> controller;
};

} // namespace orvex::test
