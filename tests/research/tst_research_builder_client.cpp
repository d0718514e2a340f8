/*
 * Runs the research client against a sample backend to check preflight, catalog, symbol search,
 * run creation and preparation jobs. A preflight prices a configuration and, when it is ready,
 * gives a revision that a later create, clone or preparation sends along with a key chosen by the
 * caller. The key lets a post be repeated, since the same request leads to the same run or job.
 * Tests steer the backend through its builder object and its market clock, both fetched again
 * before each test.
 */
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_errors.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/research_builder.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_universe.h"
#include "tests/models/json_fixture.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>

using namespace orvex;
using orvex::test::await;
using sample::SampleResearchBuilder;

namespace {

// The cap is in millionths of a dollar, so the default of 5'000'000 is 5 USD. Symbol and cap are
// set after fromJson(), as the JSON names neither.
OrvexResearchRunConfig builderConfig(const QString &symbol, qint64 cap = 5'000'000)
{
    OrvexResearchRunConfig config = OrvexResearchRunConfig::fromJson(test::jsonObject(R"({
        "horizon": {"style": "investing", "duration": 12, "unit": "months"},
        "preset": {"id": "balanced", "version": "2026.11"}, "analysts": [],
        "fallback_policy": "preset_fallbacks", "question": "Worth owning?"})"));
    config.symbol = symbol;
    config.budgetCapMicroUsd = cap;
    return config;
}

// Awaits a task that must fail and returns the exception for inspection. The caller names Failure,
// and T is deduced. An exception of another type passes through, and a task that succeeds ends in
// the runtime_error, so neither can be mistaken for the expected failure.
template<typename Failure, typename T>
Failure builderFailureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const Failure &failure) {
        return failure;
    }
    throw std::runtime_error("no failure of that kind");
}

} // namespace

class ResearchBuilderClientTest : public QObject {
    Q_OBJECT
private slots:
    // The session comes first because client, builder and market clock are all reached through it.
    // Setting a fixed time makes the age of a preflight revision depend on the test alone.
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        _builder = &SampleResearchBuilder::of(_session->backend);
        _marketClock = &sample::SampleMarketClock::of(_session->backend);
        _marketClock->setNow(QDateTime(QDate(2026, 12, 11), QTime(15, 0), Qt::UTC));
    }
    // The client was built on the session's api, so it goes before the session. The two raw
    // pointers are not cleared and must not be used until init() sets them again.
    void cleanup()
    {
        _client.reset();
        _session.reset();
    }

    void preflightPricesTheConfiguration()
    {
        const auto preview = await(_client->preflight(builderConfig(QStringLiteral("alpn"))));
        QVERIFY(preview.ready);
        QVERIFY(preview.reasons.isEmpty());
        QVERIFY(preview.preflightRevision && !preview.preflightRevision->isEmpty());
        QCOMPARE(preview.config.symbol, QStringLiteral("ALPN"));
        QCOMPARE(preview.roles.size(), 11);
        qint64 firstAttempts = 0;
        for (const auto &role : preview.roles) {
            QVERIFY(role.role != OrvexResearchRoleId::unknown);
            QVERIFY(role.stageWorstCaseMicroUsd > role.firstAttemptMicroUsd);
            firstAttempts += role.firstAttemptMicroUsd;
        }
        // The price of one full pass is the sum of the first attempts of all roles, and the first
        // call is the attempt of the role at index 0, so the order of the roles matters here.
        QCOMPARE(preview.budget.initialPassMicroUsd, firstAttempts);
        QCOMPARE(preview.budget.firstCallMicroUsd, preview.roles[0].firstAttemptMicroUsd);
        QCOMPARE(preview.budget.effectiveCapMicroUsd, 5'000'000);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(preview.preparation.at("plan_hash").as_string().c_str())
                    .hasMatch());
        QVERIFY(preview.preparation.at("available").as_bool());
    }

    void refusalsCarryAPreview_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<OrvexResearchPreflightReason>("reason");
        QTest::newRow("cap below one pass") << QStringLiteral("ALPN") << qint64(1'000'000) << false
                                            << OrvexResearchPreflightReason::budgetBelowInitialPass;
        // 10'000 is 0.01 USD and does not cover even the first call. It is below a full pass too,
        // but the narrower reason is the one reported; the cap of 1'000'000 above gets the wider
        // one.
        QTest::newRow("cap below the first call")
            << QStringLiteral("ALPN") << qint64(10'000) << false
            << OrvexResearchPreflightReason::budgetBelowFirstCall;
        const QString fund = sample::SampleUniverse::instance().funds().front().symbol;
        QTest::newRow("a fund") << fund << qint64(5'000'000) << false
                                << OrvexResearchPreflightReason::unsupportedInstrument;
        QTest::newRow("generation paused") << QStringLiteral("ALPN") << qint64(5'000'000) << true
                                           << OrvexResearchPreflightReason::generationPaused;
    }

    void refusalsCarryAPreview()
    {
        QFETCH(QString, symbol);
        QFETCH(qint64, cap);
        QFETCH(bool, paused);
        QFETCH(OrvexResearchPreflightReason, reason);
        _builder->catalog().generationPaused = paused;
        const auto preview = await(_client->preflight(builderConfig(symbol, cap)));
        QVERIFY(!preview.ready);
        QCOMPARE(preview.reason, std::optional(reason));
        // A refusal still carries the budget but no revision, so a create has nothing from it to
        // send.
        QVERIFY(!preview.preflightRevision);
        QCOMPARE(preview.budget.effectiveCapMicroUsd, cap);
    }

    void catalogFollowsItsSwitches()
    {
        const auto open = await(_client->catalog());
        QVERIFY(open.generationEnabled);
        QCOMPARE(open.catalog.presets.size(), 3);
        QCOMPARE(open.catalog.models.size(), 8);
        _builder->catalog().generationPaused = true;
        // The revision is raised by hand together with the pause, and the second answer must show
        // both changes.
        ++_builder->catalog().catalogRevision;
        const auto paused = await(_client->catalog());
        QVERIFY(!paused.generationEnabled);
        QCOMPARE(paused.reason, std::optional(OrvexResearchPreflightReason::generationPaused));
        QVERIFY(paused.catalog.catalogRevision != open.catalog.catalogRevision);
    }

    void symbolSearchOffersOnlyCompanies()
    {
        const auto alpine = await(_client->searchSymbols(QStringLiteral("  alpine ")));
        QCOMPARE(alpine.symbols.size(), 1);
        QCOMPARE(alpine.symbols[0].symbol, QStringLiteral("ALPN"));
        QCOMPARE(
            alpine.symbols[0].name, std::optional<QString>(QStringLiteral("Alpine Robotics Inc.")));
        const auto &universe = sample::SampleUniverse::instance();
        // These symbols exist in the sample universe, but as a fund, an index and a commodity, so
        // the search must give an empty list and no error.
        for (const QString &other : {universe.funds().front().symbol,
                 universe.indices().front().symbol, universe.commodities().front().symbol})
            QVERIFY(await(_client->searchSymbols(other)).symbols.isEmpty());
    }

    void keyedCreateMakesOneRunPerKey()
    {
        const auto preview = await(_client->preflight(builderConfig(QStringLiteral("ALPN"))));
        const OrvexResearchCreateRequest request {
            builderConfig(QStringLiteral("ALPN")), *preview.preflightRevision};
        const QString key = QStringLiteral("0b6c1c2e-5a43-4d59-9d1e-3f1f0c6f2a10");

        // The network layer may resend a post lost on a reused connection by itself; either way
        // the run is made once and every answer names it.
        _builder->faults().dropCreateAnswer = true;
        // Stays empty if the lost answer surfaces as an exception. If a resend got through, it
        // holds the run id. The comparison below accepts both cases, but a second, different id
        // fails it.
        std::optional<QString> lost;
        try {
            lost = await(_client->createRun(request, key)).runId;
        } catch (const std::exception &) {
        }
        const auto created = await(_client->createRun(request, key));
        QVERIFY(!created.runId.isEmpty());
        QCOMPARE(lost.value_or(created.runId), created.runId);
        QVERIFY(_session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/runs")) >= 3);
        QCOMPARE(_builder->runsForKey(key), 1);
        auto &runs = sample::SampleResearchRuns::of(_session->backend);
        QVERIFY(runs.find(created.runId));

        // The same key now comes with another question. The backend must refuse it and not return
        // the first run, which the caller would take for the one just asked for.
        OrvexResearchCreateRequest other = request;
        other.config.question = QStringLiteral("Another question");
        const auto conflict
            = builderFailureOf<OrvexResearchApiException>(_client->createRun(other, key));
        QCOMPARE(conflict.statusCode(), std::optional(409));
        QCOMPARE(conflict.errorCode(), OrvexResearchErrorCode::idempotencyConflict);

        // The clone has its own key but sends the revision already used for the create, so a
        // revision is not used up by one post.
        const auto clone = await(_client->cloneRun(created.runId,
            {builderConfig(QStringLiteral("ALPN")), *preview.preflightRevision,
                QStringLiteral("refresh")},
            QStringLiteral("clone-key-1")));
        QVERIFY(!clone.runId.isEmpty() && clone.runId != created.runId);
        QCOMPARE(_builder->runsForKey(QStringLiteral("clone-key-1")), 1);
    }

    void createNeedsACurrentRevision_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("status");
        // A revision lasts 300 seconds, the limit included: at 300 the create gives 201, at 301 it
        // gives 409. An empty revision in a row stands for the one from the preflight.
        QTest::newRow("expired") << QString() << 301 << 409;
        QTest::newRow("at the limit") << QString() << 300 << 201;
        QTest::newRow("forged") << QStringLiteral("Zm9v.abcd") << 0 << 409;
    }

    void createNeedsACurrentRevision()
    {
        QFETCH(QString, revision);
        QFETCH(int, secondsLater);
        QFETCH(int, status);
        const auto preview = await(_client->preflight(builderConfig(QStringLiteral("ALPN"))));
        _marketClock->setNow(_marketClock->now().addSecs(secondsLater));
        const OrvexResearchCreateRequest request {builderConfig(QStringLiteral("ALPN")),
            revision.isEmpty() ? *preview.preflightRevision : revision};
        const QString key = QStringLiteral("revision-key");
        // The accepted row returns early, because builderFailureOf() throws when the call
        // succeeds.
        if (status == 201) {
            QVERIFY(!await(_client->createRun(request, key)).runId.isEmpty());
            return;
        }
        const auto refused
            = builderFailureOf<OrvexResearchApiException>(_client->createRun(request, key));
        QCOMPARE(refused.statusCode(), std::optional(status));
        QCOMPARE(refused.errorCode(), OrvexResearchErrorCode::preflightRequired);
        QCOMPARE(_builder->runsForKey(key), 0);
    }

    void keyedPostsCheckTheirKeyFirst_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("space") << QStringLiteral("a key");
        QTest::newRow("201 characters") << QString(201, u'k');
        QTest::newRow("not ASCII") << QStringLiteral("schlüssel");
    }

    void keyedPostsCheckTheirKeyFirst()
    {
        QFETCH(QString, key);
        const OrvexResearchRunConfig config = builderConfig(QStringLiteral("ALPN"));
        // The revision is made up as well, yet the failure names the key: the client checks it
        // before sending, which the two request counts of 0 confirm.
        const auto preparation = builderFailureOf<OrvexResearchArgumentError>(
            _client->createPreparation(config, QStringLiteral("rev"), key));
        QCOMPARE(preparation.name(), std::optional<QString>(QStringLiteral("idempotencyKey")));
        // No result is compared here; the helper itself throws unless the argument error comes.
        builderFailureOf<OrvexResearchArgumentError>(_client->createRun({config, "rev"}, key));
        QCOMPARE(
            _session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preparations")),
            0);
        QCOMPARE(_session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/runs")), 0);
    }

    void preparationRunsToItsEnd_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("succeeded") << QStringLiteral("succeeded");
        QTest::newRow("blocked") << QStringLiteral("blocked");
    }

    void preparationRunsToItsEnd()
    {
        QFETCH(QString, outcome);
        if (outcome != u"succeeded")
            _builder->setPreparationOutcome(QStringLiteral("ALPN"), outcome);
        const OrvexResearchRunConfig config = builderConfig(QStringLiteral("ALPN"));
        const auto preview = await(_client->preflight(config));
        const QString key = QStringLiteral("prep-key");
        const auto started
            = await(_client->createPreparation(config, *preview.preflightRevision, key));
        QCOMPARE(started.status, QStringLiteral("running"));
        QCOMPARE(started.configHash, preview.configHash);
        QCOMPARE(started.planHash, preview.preparation.at("plan_hash").as_string().c_str());
        // The same key gives the same job, and this repeat comes before the polls are counted.
        QCOMPARE(await(_client->createPreparation(config, *preview.preflightRevision, key)).id,
            started.id);

        OrvexResearchPreparationJob job = started;
        int polls = 0;
        // isTerminal() is tested first, so polls++ is skipped once the job has ended and polls
        // equals the number of getPreparation() calls. The bound of 10 stops the loop for a job
        // that does not end, leaving polls at 11.
        while (!job.isTerminal() && polls++ < 10)
            job = await(_client->getPreparation(started.id));
        QCOMPARE(polls, SampleResearchBuilder::kPreparationPolls);
        QCOMPARE(job.status, outcome);
        QCOMPARE(job.reason.has_value(), outcome != u"succeeded");
        // Cancelling a finished job must not change it: the status stays the outcome already
        // reached.
        QCOMPARE(await(_client->cancelPreparation(started.id)).status, outcome);
    }

private:
    // Members are destroyed in reverse order, so the clock outlives the session that was given it,
    // and the session outlives the client.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    SampleResearchBuilder *_builder = nullptr;
    sample::SampleMarketClock *_marketClock = nullptr;
};

ORVEX_TEST_MAIN(ResearchBuilderClientTest)

#include "tst_research_builder_client.moc"
