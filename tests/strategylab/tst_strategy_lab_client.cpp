/*
 * Drives the lab's client calls against the sample backend and checks what each answer becomes: a
 * value, a state or an ApiFailure. The longer tests follow a run in order, from compile through
 * confirm to report, trades and plan, and the fixture's shared clock moves the backend between the
 * steps. The shorter ones script raw answers or inspect the requests the backend saw. Each test
 * slot builds its own fixture, so no runs carry over between them.
 */
#include "app/core/api_failure.h"
#include "app/strategylab/strategy_lab_api.h"
#include "app/strategylab/strategy_lab_failures.h"
#include "app/strategylab/strategy_lab_spec_sections.h"
#include "tests/strategylab/strategy_lab_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::StrategyLabApi;
using orvex::test::await;

namespace {

// Awaits the task and hands back what it threw, in the form the sentence functions take. The
// pointer is empty when the task succeeded, so a caller that expects a failure must check it or
// pass it to something that does.
std::exception_ptr labFailureOf(QCoro::Task<StrategyLabRun> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

} // namespace

class StrategyLabClientTest : public QObject {
    Q_OBJECT
private slots:
    void runMovesFromCompileToReportAndTrades()
    {
        test::StrategyLabFixture fixture;
        OrvexApi &api = *fixture.api;

        // std::get throws if the page came back as another state, so a wrong state fails the test
        // here.
        const auto page = std::get<StrategyLabReady>(await(getStrategyLabPage(api)));
        QStringList statuses;
        for (const StrategyLabRun &run : page.recentRuns)
            statuses.append(run.status);
        // The backend starts with these three runs. None is active, which is why the confirm
        // further down meets no conflict.
        QCOMPARE(statuses, (QStringList {"succeeded", "failed", "cancelled"}));

        const auto compiled = std::get<StrategyLabCompiled>(await(
            compileStrategy(api, QStringLiteral("  Buy the 15 best quality names quarterly "))));
        QVERIFY(compiled.run.awaitingConfirmation());
        // The prompt was sent with spaces at both ends and comes back trimmed.
        QCOMPARE(compiled.run.prompt, QStringLiteral("Buy the 15 best quality names quarterly"));
        const QList<StrategyLabSpecSection> sections = strategyLabSpecSections(compiled.spec);
        // Shows that the 15 in the prompt reached the compiled spec. The index relies on the order
        // in which strategyLabSpecSections lists its sections.
        QCOMPARE(
            sections.at(3).lines.first(), QStringLiteral("Hold the top 15 using equal weighting."));

        const QString id = compiled.run.id;
        QCOMPARE(await(confirmStrategyLabRun(api, id)).status, QStringLiteral("queued"));
        // Ten seconds after the confirm the sample run has done 8 of its 30 work items, so the
        // counts below depend on this step.
        fixture.advance(10);
        const StrategyLabRun running = await(getStrategyLabRun(api, id));
        QCOMPARE(running.status, QStringLiteral("running"));
        QVERIFY(running.polled());
        QCOMPARE(running.progress()->completed, 8);
        QCOMPARE(running.progress()->total, 30);

        // Brings the total to 40 seconds since the confirm, by which time the run has succeeded
        // and its report can be read.
        fixture.advance(30);
        const StrategyLabRunDetail detail = await(getStrategyLabRunDetail(api, id));
        QCOMPARE(detail.run.status, QStringLiteral("succeeded"));
        QVERIFY(detail.report);
        const StrategyLabEquityCurve &curve = detail.report->equityCurve;
        QVERIFY(curve.valid);
        QCOMPARE(curve.series.size(), 3);
        QCOMPARE(curve.holdoutStart, QDate(2023, 1, 3));
        QCOMPARE(curve.series.first().points.first().first, QDate(2015, 1, 2));
        QCOMPARE(curve.series.first().points.last().first, QDate(2024, 12, 31));
        // Ten years at roughly 252 trading days each come to about 2,520 points, so the bound
        // tells a daily curve from a weekly or monthly one.
        QVERIFY(curve.series.first().points.size() > 2500);
        QCOMPARE(detail.report->benchmarkPairs.size(), 2);
        // Reading a finished run does not start a plan; that takes the separate call further down.
        QCOMPARE(detail.plan.status, QStringLiteral("not_requested"));

        const StrategyLabTradesFile trades = await(downloadStrategyLabTrades(api, id));
        QCOMPARE(trades.fileName, QStringLiteral("strategy-lab-%1-trades.csv").arg(id));
        QVERIFY(trades.csv.startsWith(u"date,symbol,side,shares,price\n"));

        // The start call answers while the plan is still being generated. Advancing by exactly
        // kPlanSeconds is enough to finish it.
        QVERIFY(await(startStrategyLabTradingPlan(api, id)).generating());
        fixture.advance(sample::SampleStrategyLab::kPlanSeconds);
        const StrategyLabPlanState plan = await(getStrategyLabTradingPlan(api, id));
        QCOMPARE(plan.status, QStringLiteral("succeeded"));
        QCOMPARE(plan.plan->sections.size(), 7);
    }

    void refusalsAndConflicts()
    {
        test::StrategyLabFixture fixture;
        OrvexApi &api = *fixture.api;

        const auto refused = std::get<StrategyLabRefused>(
            await(compileStrategy(api, QStringLiteral("Sell covered call options every week"))));
        // The lines below dereference the run id and the prompt, so their presence is checked
        // first. QVERIFY leaves the test if one is missing.
        QVERIFY(refused.runId && refused.closestSpec && refused.closestSupportedPrompt);
        // Running the closest spec yields a run that still awaits confirmation, under the
        // suggested prompt rather than the refused one.
        const StrategyLabCompiled closest = await(runStrategyLabClosestSpec(api, *refused.runId));
        QVERIFY(closest.run.awaitingConfirmation());
        QCOMPARE(closest.run.prompt, *refused.closestSupportedPrompt);

        // This confirm makes the first run the active one. Compiling a second strategy still
        // works; the conflict comes when that one is confirmed.
        await(confirmStrategyLabRun(api, closest.run.id));
        const auto second = std::get<StrategyLabCompiled>(
            await(compileStrategy(api, QStringLiteral("Buy the 10 cheapest large caps"))));
        const std::exception_ptr conflict = labFailureOf(confirmStrategyLabRun(api, second.run.id));
        QVERIFY(isStrategyLabActiveRunConflict(conflict));
        QCOMPARE(strategyLabRunActionFailureMessage(conflict, QStringLiteral("Confirm")),
            QStringLiteral("Another Strategy Lab run is active. Wait for it to finish or cancel "
                           "it, then select Confirm again."));

        // The clock has not moved since the confirm, so the run is cancelled outright. That also
        // frees the place the second run needs.
        QCOMPARE(
            await(cancelStrategyLabRun(api, closest.run.id)).status, QStringLiteral("cancelled"));
        const std::exception_ptr finished = labFailureOf(cancelStrategyLabRun(api, closest.run.id));
        QCOMPARE(strategyLabRunActionFailureMessage(finished, QStringLiteral("Cancel")),
            QStringLiteral(
                "This run is no longer available to cancel. This run has already finished."));

        // Applies to the next command alone: the first confirm below is refused, and the same
        // confirm then goes through, so the refusal left the run confirmable.
        fixture.lab().refuseNextCommand(sample::HttpResponse::error(
            422, QStringLiteral("The spec changed."), QStringLiteral("stale_spec")));
        const std::exception_ptr stale = labFailureOf(confirmStrategyLabRun(api, second.run.id));
        QCOMPARE(strategyLabRunActionFailureMessage(stale, QStringLiteral("Confirm")),
            QStringLiteral("Strategy Lab cannot confirm this run. The spec changed."));
        QCOMPARE(await(confirmStrategyLabRun(api, second.run.id)).status, QStringLiteral("queued"));
    }

    void pageRefusalsAreStates()
    {
        test::EndpointFixture fixture(false);
        using Method = sample::SampleBackend::Method;
        const QString page = QStringLiteral("/api/v1/strategy-lab/page");
        // The answers are used up in order, one for each request. The first two become states the
        // page can show, while the 500 is thrown as an ApiFailure.
        fixture.script(Method::Get, page, {"403", "404", "500"});
        QVERIFY(std::holds_alternative<StrategyLabGated>(await(getStrategyLabPage(*fixture.api))));
        QVERIFY(std::holds_alternative<StrategyLabUnavailable>(
            await(getStrategyLabPage(*fixture.api))));
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(getStrategyLabPage(*fixture.api)));
    }

    void unreadableAnswersFailAlike()
    {
        test::EndpointFixture fixture(false);
        using Method = sample::SampleBackend::Method;
        OrvexApi &api = *fixture.api;
        // Each scripted body is valid JSON with a part missing or unexpected: a run without an id,
        // an unknown decision, a refusal where a compiled run is expected, and an empty plan
        // object.
        fixture.script(Method::Post, QStringLiteral("/api/v1/strategy-lab/runs/{id}/confirm"),
            {R"({"run": {"status": "queued"}})"});
        fixture.script(Method::Post, QStringLiteral("/api/v1/strategy-lab/compile"),
            {R"({"decision": "maybe"})"});
        fixture.script(Method::Post, QStringLiteral("/api/v1/strategy-lab/runs/{id}/run-closest"),
            {R"({"decision": "refused", "refusal_reason": "No."})"});
        fixture.script(Method::Get, QStringLiteral("/api/v1/strategy-lab/runs/{id}/trading-plan"),
            {R"({"plan": {}})"});
        const QString id = QStringLiteral("r1");
        const QString prompt = QStringLiteral("Buy value");
        // The calls are wrapped in lambdas so that each one starts inside the try block below.
        const QList<std::function<void()>> calls = {[&] { await(confirmStrategyLabRun(api, id)); },
            [&] { await(compileStrategy(api, prompt)); },
            [&] { await(runStrategyLabClosestSpec(api, id)); },
            [&] { await(getStrategyLabTradingPlan(api, id)); }};
        for (const auto &call : calls) {
            try {
                call();
                QFAIL("an unreadable answer must fail");
            } catch (const ApiFailure &failure) {
                QCOMPARE(failure.message(),
                    QStringLiteral("Strategy Lab returned an answer this app cannot read."));
                // The failure carries no status although an answer did arrive, so wording chosen
                // by status does not apply and the message is shown as it is.
                QCOMPARE(failure.status(), std::nullopt);
            }
        }
    }

    void runIdsStayOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("sentPath");
        // Sent unescaped, this id would climb out of the runs folder and reach the compile
        // endpoint. With the slash as %2F it stays one segment, and the test also checks that
        // compile was not called.
        QTest::newRow("slash") << "../compile"
                               << "/api/v1/strategy-lab/runs/..%2Fcompile/confirm";
        QTest::newRow("query") << "x?y=1"
                               << "/api/v1/strategy-lab/runs/x%3Fy%3D1/confirm";
        QTest::newRow("fragment") << "x#top"
                                  << "/api/v1/strategy-lab/runs/x%23top/confirm";
        // Dots need no escaping, yet a ".." segment would be resolved away, and an empty id would
        // leave no segment at all. Both fail before anything is sent, which the empty sentPath
        // stands for.
        QTest::newRow("dot dot") << ".."
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void runIdsStayOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, sentPath);
        test::EndpointFixture fixture;
        // Every row must fail, though for different reasons: the last two ids are refused by the
        // client, the others name no run the backend knows.
        const std::exception_ptr failure = labFailureOf(confirmStrategyLabRun(*fixture.api, id));
        QVERIFY(failure);
        const std::vector<sample::SampleBackend::SeenRequest> seen
            = fixture.backend.requestsTo(QStringLiteral("/api/v1/strategy-lab/runs/{id}/confirm"));
        QCOMPARE(fixture.backend.requestCount(QStringLiteral("/api/v1/strategy-lab/compile")), 0);
        if (sentPath.isEmpty()) {
            QVERIFY(seen.empty());
            return;
        }
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen.front().path, sentPath);
        // The escaped id reached the confirm route and was answered as an unknown run, so the user
        // sees the usual sentence for a missing run.
        QCOMPARE(strategyLabRunActionFailureMessage(failure, QStringLiteral("Confirm")),
            QStringLiteral("This run no longer exists, so it cannot be confirmed or cancelled."));
    }
};

ORVEX_TEST_MAIN(StrategyLabClientTest)
#include "tst_strategy_lab_client.moc"
