/*
 * Checks how the strategy lab's JSON is read into records, with no server and no page involved.
 * Each test builds a JSON value from text, hands it to a parser and compares the fields that come
 * out. Across the records, an odd detail is mostly dropped or replaced by a default, while a
 * missing id, status or run id makes the parser refuse the record. Refusal takes different forms:
 * an empty optional, a shorter list, a cleared valid flag or a thrown StrategyLabFormatError. The
 * tests share no state and can run in any order.
 */
#include "app/strategylab/strategy_lab_fields.h"
#include "app/strategylab/strategy_lab_plan.h"
#include "app/strategylab/strategy_lab_report.h"
#include "app/strategylab/strategy_lab_run.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;
using orvex::test::jsonValue;

namespace {

// The status goes into the document as raw JSON, so the caller supplies the quotes: 7 becomes a
// number and "queued" with its quotes a string. The result is dereferenced unchecked, which relies
// on the id "r1" being enough for a run to be read.
StrategyLabRun labRunWithStatus(const QString &statusJson)
{
    const json::Value value
        = jsonValue(QStringLiteral(R"({"id": "r1", "status": %1})").arg(statusJson));
    return *StrategyLabRun::fromJson(&value);
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class StrategyLabRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Polled is the narrower of the two flags: queued, running and cancelling set both, succeeded
    // and failed are confirmed but at rest, and the other rows have neither.
    void statusDecidesConfirmedPolledAndLabel_data()
    {
        QTest::addColumn<QString>("statusJson");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("polled");
        QTest::addColumn<QString>("label");
        // A status of the wrong type does not reject the run; it falls back to compile_failed,
        // which is not polled.
        QTest::newRow("not a string") << "7"
                                      << "compile_failed" << false << false << "Compile Failed";
        QTest::newRow("refused") << R"("refused")"
                                 << "refused" << false << false << "Refused";
        QTest::newRow("awaiting") << R"("awaiting_confirmation")"
                                  << "awaiting_confirmation" << false << false
                                  << "Awaiting Confirmation";
        QTest::newRow("queued") << R"("queued")"
                                << "queued" << true << true << "Queued";
        QTest::newRow("running") << R"("running")"
                                 << "running" << true << true << "Running";
        QTest::newRow("cancelling") << R"("cancelling")"
                                    << "cancelling" << true << true << "Cancelling";
        QTest::newRow("succeeded") << R"("succeeded")"
                                   << "succeeded" << true << false << "Succeeded";
        QTest::newRow("failed") << R"("failed")"
                                << "failed" << true << false << "Failed";
        // Unlike succeeded and failed, a cancelled run does not count as confirmed, although it
        // too has come to rest.
        QTest::newRow("cancelled") << R"("cancelled")"
                                   << "cancelled" << false << false << "Cancelled";
        // A status outside the known set is kept as sent and still gets a label, but it neither
        // confirms the run nor starts polling.
        QTest::newRow("unknown kept") << R"("paused")"
                                      << "paused" << false << false << "Paused";
        // Split at its underscores the text gives empty, odd, empty, one, empty. The two parts
        // with letters make up the label, each with a capital, while the status itself keeps its
        // underscores.
        QTest::newRow("empty parts dropped") << R"("_odd__one_")"
                                             << "_odd__one_" << false << false << "Odd One";
    }
    void statusDecidesConfirmedPolledAndLabel()
    {
        QFETCH(QString, statusJson);
        const StrategyLabRun run = labRunWithStatus(statusJson);
        QTEST(run.status, "status");
        QTEST(run.confirmed(), "confirmed");
        QTEST(run.polled(), "polled");
        QTEST(run.statusLabel(), "label");
        // Compared with the status directly instead of through a column, so a new row is covered
        // without another value to fill in.
        QCOMPARE(run.awaitingConfirmation(), run.status == u"awaiting_confirmation");
    }

    // Six entries go in and two runs come out. An empty id, a numeric id, a plain string and an
    // object without an id are skipped one by one, without spoiling their neighbours.
    void runNeedsAnIdAndListSkipsTheRest()
    {
        const json::Value list = jsonValue(QStringLiteral(R"([
            {"id": "a", "status": "queued", "progress_json": {"completed": 2.9, "total": 30,
             "stage": "simulate"}, "trial_number": 4.7, "fingerprint": "fp",
             "registry_status": {"state": "needs_rerun", "affected_metrics": ["cagr", " ", 3]}},
            {"id": ""}, {"id": 5}, "text", {"prompt": "no id"},
            {"id": "b", "registry_status": {"state": "ok", "affected_metrics": ["x"]}}])"));
        const QList<StrategyLabRun> runs = StrategyLabRun::listFrom(&list);
        QCOMPARE(runs.size(), 2);
        const StrategyLabRun &first = runs.first();
        // Fractions are cut off, not rounded: 2.9 completed gives 2, and the trial number 4.7
        // below gives 4.
        QCOMPARE(first.progress()->completed, 2);
        QCOMPARE(first.progress()->total, 30);
        QCOMPARE(first.progress()->stage, QStringLiteral("simulate"));
        // A field that was not sent stays nullopt, so it can be told apart from an empty text.
        QCOMPARE(first.progress()->message, std::nullopt);
        QCOMPARE(first.trialNumber(), 4);
        QCOMPARE(first.fingerprint(), QStringLiteral("fp"));
        // The metrics count while the registry state is needs_rerun, and the blank text and the
        // number 3 are dropped from them. Run b lists "x" too, but its state is ok, so it yields
        // nullopt and not a list.
        QCOMPARE(first.rerunMetrics(), QStringList {QStringLiteral("cagr")});
        QCOMPARE(runs.last().rerunMetrics(), std::nullopt);
        // Run b has no status at all and ends in the same fallback as a status that is not a
        // string.
        QCOMPARE(runs.last().status, QStringLiteral("compile_failed"));
        QCOMPARE(runs.last().progress().has_value(), false);
        // A single run object is not taken for a list of one, even though it has a usable id.
        const json::Value notList = jsonValue(QStringLiteral(R"({"id": "a"})"));
        QVERIFY(StrategyLabRun::listFrom(&notList).isEmpty());
    }

    // Trimming serves just to decide whether a string is blank. The kept text is untouched, so "
    // a " keeps its spaces, while the empty and blank strings, the number and the null go.
    void cleanStringsKeepUntrimmedNonBlankStrings()
    {
        const json::Value list = jsonValue(QStringLiteral(R"(["  a ", "", "   ", 3, "b", null])"));
        QCOMPARE(strategylab::cleanStrings(&list), (QStringList {QStringLiteral("  a "), "b"}));
        const json::Value notList = jsonValue(QStringLiteral(R"("a")"));
        QVERIFY(strategylab::cleanStrings(&notList).isEmpty());
    }

    void dollarsRoundAndGroup_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Rounding has to come before grouping: 999.999 becomes 1000.00 first and then gets its
        // comma. Grouping the digits of 999 first would miss the new thousand.
        QTest::newRow("carry into a new group") << 999.999 << "$1,000.00";
        // The whole part of -0.5 is zero and carries no sign, so the minus must come from the
        // amount itself. It stands before the dollar sign.
        QTest::newRow("negative below one") << -0.5 << "-$0.50";
        QTest::newRow("millions") << 1234567.5 << "$1,234,567.50";
        QTest::newRow("negative thousands") << -2500.0 << "-$2,500.00";
        QTest::newRow("zero") << 0.0 << "$0.00";
        // 0.125 is exact in binary and therefore a true tie. Rounding half to even would give
        // $0.12 here.
        QTest::newRow("half away from zero") << 0.125 << "$0.13";
    }
    void dollarsRoundAndGroup()
    {
        QFETCH(double, amount);
        QTEST(strategyLabDollars(amount), "text");
    }

    // Each failing row breaks one rule of the curve format. Together they ask for version 1, a
    // first series named Strategy, names that differ after trimming, dates that exist and values
    // that are numbers. One broken rule voids the whole curve.
    void equityCurveValidity_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("valid");
        // This is the smallest valid curve: the Strategy series must be there, but it may have no
        // points yet.
        QTest::newRow("strategy without points") << R"({"version": 1, "series": [
            {"name": "Strategy", "points": []}]})"
                                                 << true;
        QTest::newRow("version 2") << R"({"version": 2, "series": [
            {"name": "Strategy", "points": []}]})"
                                   << false;
        // The second name differs by its spaces alone, so the comparison has to be made on trimmed
        // names.
        QTest::newRow("duplicate trimmed name") << R"({"version": 1, "series": [
            {"name": "Strategy", "points": []}, {"name": " Strategy ", "points": []}]})"
                                                << false;
        QTest::newRow("month 13") << R"({"version": 1, "series": [{"name": "Strategy",
            "points": [{"date": "2024-13-01", "value": 1}]}]})"
                                  << false;
        // This date and the month 13 above have the right digits in the right places, so a check
        // of the pattern would let them through. February 2024 ends on the 29th.
        QTest::newRow("february 30") << R"({"version": 1, "series": [{"name": "Strategy",
            "points": [{"date": "2024-02-30", "value": 1}]}]})"
                                     << false;
        // Both series are fine by themselves; the order fails, since Strategy has to come first.
        QTest::newRow("benchmark first") << R"({"version": 1, "series": [
            {"name": "Benchmark", "points": []}, {"name": "Strategy", "points": []}]})"
                                         << false;
        QTest::newRow("no series") << R"({"version": 1, "series": []})" << false;
        // The day exists, but its month is written with one digit, and the format wants two. In
        // the next row a null holdout counts as none given, so the curve stays valid.
        QTest::newRow("bad holdout") << R"({"version": 1, "holdoutStart": "2024-1-01",
            "series": [{"name": "Strategy", "points": []}]})"
                                     << false;
        QTest::newRow("null holdout") << R"({"version": 1, "holdoutStart": null,
            "series": [{"name": "Strategy", "points": []}]})"
                                      << true;
        // A number sent as text is not converted, in contrast to the report's display fields,
        // which take text as it is.
        QTest::newRow("text value") << R"({"version": 1, "series": [{"name": "Strategy",
            "points": [{"date": "2024-01-02", "value": "1"}]}]})"
                                    << false;
        QTest::newRow("not a map") << R"([1])" << false;
    }
    void equityCurveValidity()
    {
        QFETCH(QString, document);
        const json::Value value = jsonValue(document);
        const StrategyLabEquityCurve curve = StrategyLabEquityCurve::fromJson(&value);
        QTEST(curve.valid, "valid");
        // An invalid curve keeps nothing of what was read before the fault, so no half-read series
        // can be drawn by mistake.
        if (!curve.valid)
            QVERIFY(curve.series.isEmpty() && !curve.holdoutStart);
    }

    // The points arrive as 3 January, then 1 January, and must come out by date. The name "
    // Strategy" passes with its leading space, and the holdout in 2023 is accepted although it
    // lies before the first point in 2024.
    void equityCurvePointsAreSortedAndHoldoutRead()
    {
        const json::Value value = jsonValue(QStringLiteral(R"({"version": 1,
            "holdoutStart": "2023-01-03", "series": [{"name": " Strategy", "points": [
                {"date": "2024-01-03", "value": 3}, {"date": "2024-01-01", "value": 1.5}]},
                {"name": "SPY", "points": []}]})"));
        const StrategyLabEquityCurve curve = StrategyLabEquityCurve::fromJson(&value);
        QVERIFY(curve.valid);
        QCOMPARE(curve.holdoutStart, QDate(2023, 1, 3));
        QCOMPARE(curve.series.size(), 2);
        QCOMPARE(curve.series.first().points.first(), qMakePair(QDate(2024, 1, 1), 1.5));
        QCOMPARE(curve.series.first().points.last().first, QDate(2024, 1, 3));

        // JSON text cannot express infinity, so it is written into a copy of the parsed value. The
        // copy differs from the valid document in this one number.
        json::Value infinite = value;
        infinite.at("series").at(0).at("points").at(0).at("value")
            = std::numeric_limits<double>::infinity();
        QVERIFY(!StrategyLabEquityCurve::fromJson(&infinite).valid);
    }

    void reportReadsDisplayTexts()
    {
        const json::Value value = jsonValue(QStringLiteral(R"({"run_id": "r1",
            "identity": {"title": "Quality", "fingerprint": "ab12", "cadence": "monthly",
                         "holdings": 10.0, "trial_copy": "Trial 3"},
            "headline_metrics": [{"key": "cagr", "label": "CAGR", "value": 0.125}, 4],
            "period_rows": [{"key": "holdout", "max_drawdown": -0.2, "final_value": 12000}],
            "benchmark_rows": [{"name": "SPY", "cagr": "9.1%"}],
            "activity": {"trade_count": 12},
            "compile_disclosures": {"assumptions": ["a", " "]},
            "caveats": "not a list", "equity_curve": {"version": 1}})"));
        const std::optional<StrategyLabReport> report = StrategyLabReport::tryParse(&value);
        QVERIFY(report);
        // The identity pairs have fixed places. The second has no field in this document and keeps
        // its place with an empty text, so holdings is still found at index 3, where 10.0 is shown
        // as 10.
        QCOMPARE(report->identityPairs.at(0),
            qMakePair(QStringLiteral("Fingerprint"), QStringLiteral("ab12")));
        QCOMPARE(report->identityPairs.at(1).second, QString());
        QCOMPARE(report->identityPairs.at(3).second, QStringLiteral("10"));
        // The entry 4 is not an object and is left out; the metric beside it survives.
        QCOMPARE(report->metrics.size(), 1);
        QCOMPARE(report->metrics.first().value, QStringLiteral("0.125"));
        // Numbers become plain text without scaling: -0.2 is not turned into a percentage, and
        // 12000 gets no grouping or dollar sign.
        QCOMPARE(report->periodRows.first().maxDrawdown, QStringLiteral("-0.2"));
        QCOMPARE(report->periodRows.first().finalValue, QStringLiteral("12000"));
        // The label joins the row's name and the metric's, and the text "9.1%" is passed on as
        // sent.
        QCOMPARE(report->benchmarkPairs.first(),
            qMakePair(QStringLiteral("SPY CAGR"), QStringLiteral("9.1%")));
        // The trade count is the one activity field in the document, yet it sits third, because
        // absent fields hold their places here as well.
        QCOMPARE(
            report->activityPairs.at(2), qMakePair(QStringLiteral("Trades"), QStringLiteral("12")));
        QCOMPARE(report->assumptions, QStringList {QStringLiteral("a")});
        // Caveats of the wrong type read as an empty list, and the curve without series is marked
        // invalid. Neither stops the rest of the report from being read.
        QVERIFY(report->caveats.isEmpty());
        QVERIFY(!report->equityCurve.valid);
        // The run id is what the report cannot do without: a number in its place refuses the whole
        // document.
        const json::Value noRunId = jsonValue(QStringLiteral(R"({"run_id": 3})"));
        QVERIFY(!StrategyLabReport::tryParse(&noRunId));
    }

    void planStates_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("retryable");
        // An unknown status still parses and is treated as not_requested, whereas the next row has
        // no status at all and gives no state.
        QTest::newRow("unknown status")
            << R"({"status": "archived"})" << true << "not_requested" << false;
        QTest::newRow("no status") << R"({"retryable": true})" << false << "" << false;
        QTest::newRow("generating")
            << R"({"status": "generating"})" << true << "generating" << false;
        QTest::newRow("failed, retryable") << R"({"status": "failed", "retryable": true,
            "error_message": "boom"})" << true
                                           << "failed" << true;
        // Only a real boolean makes a failed plan retryable; the text "true" counts as false.
        QTest::newRow("retryable not boolean")
            << R"({"status": "failed", "retryable": "true"})" << true << "failed" << false;
    }
    void planStates()
    {
        QFETCH(QString, document);
        const json::Value value = jsonValue(document);
        const std::optional<StrategyLabPlanState> state = StrategyLabPlanState::tryParse(&value);
        QTEST(state.has_value(), "parsed");
        if (!state)
            return;
        QTEST(state->status, "status");
        QTEST(state->retryable, "retryable");
        QCOMPARE(state->generating(), state->status == u"generating");
    }

    // The sections come from a fixed list, so the plan has seven of them in the same order even
    // though this document fills just one. A section whose value is missing or not a list stays in
    // place with no entries.
    void planHasSevenSectionsInOrder()
    {
        const json::Value value = jsonValue(QStringLiteral(R"({"status": "succeeded",
            "plan": {"title": "Plan", "monitoring_steps": ["watch", "", 3],
                     "risk_disclosures": "not a list"}})"));
        const StrategyLabPlan plan = *StrategyLabPlanState::tryParse(&value)->plan;
        QCOMPARE(plan.title, QStringLiteral("Plan"));
        QCOMPARE(plan.sections.size(), 7);
        QCOMPARE(plan.sections.at(0).first, QStringLiteral("Preflight checks"));
        // The number 3 is dropped but the empty string is kept, unlike in cleanStrings, which
        // would remove both.
        QCOMPARE(plan.sections.at(3),
            qMakePair(
                QStringLiteral("Monitoring"), QStringList {QStringLiteral("watch"), QString()}));
        QCOMPARE(plan.sections.at(6).first, QStringLiteral("Risk disclosures"));
        QVERIFY(plan.sections.at(6).second.isEmpty());
    }

    // A compile answer becomes one of two types, and std::get throws if it holds the other, so
    // these lines check the decision as well as the fields.
    void compileOutcomes()
    {
        const auto compiled = strategyLabCompileOutcome(jsonObject(QStringLiteral(R"({
            "decision": "supported", "run": {"id": "r1", "status": "awaiting_confirmation"},
            "spec": {"universe": {}}, "deterministic_echo": "echo"})")));
        QCOMPARE(std::get<StrategyLabCompiled>(compiled).run.id, QStringLiteral("r1"));
        QCOMPARE(std::get<StrategyLabCompiled>(compiled).deterministicEcho, QStringLiteral("echo"));
        const auto refused = strategyLabCompileOutcome(jsonObject(QStringLiteral(R"({
            "decision": "refused", "refusal_reason": "Options are not supported.",
            "closest_spec": {"a": 1}, "closest_supported_prompt": "Buy the top 10", "run_id": "r2"})")));
        QCOMPARE(std::get<StrategyLabRefused>(refused).runId, QStringLiteral("r2"));
        QVERIFY(std::get<StrategyLabRefused>(refused).closestSpec);
        // The closest strategy may come without its echo, which is then nullopt and not an empty
        // text.
        QCOMPARE(std::get<StrategyLabRefused>(refused).closestSpecEcho, std::nullopt);
        // Here nothing is guessed: a spec that is not an object, a missing run, an unknown
        // decision and an empty document each throw.
        for (const char *document : {R"({"decision": "supported", "run": {"id": "r1"}, "spec": 1})",
                 R"({"decision": "supported", "spec": {}})", R"({"decision": "maybe"})", "{}"})
            QVERIFY_THROWS_EXCEPTION(StrategyLabFormatError,
                strategyLabCompileOutcome(jsonObject(QString::fromLatin1(document))));
        // The prompt loses the spaces and the line break around it but keeps the one between its
        // words.
        QCOMPARE(strategyLabCompileBody(QStringLiteral("  buy value \n")),
            (boost::json::object {{"prompt", "buy value"}}));
    }

    void sameJsonIgnoresKeyOrderOnly()
    {
        const auto same = [](const char *a, const char *b) {
            return strategylab::sameJson(jsonObject(a), jsonObject(b));
        };
        QVERIFY(same(R"({"a": 1, "b": {"c": [1, 2]}})", R"({"a": 1, "b": {"c": [1, 2]}})"));
        QVERIFY(same(R"({"a": 1, "b": {"c": 2, "d": 3}})", R"({"b": {"d": 3, "c": 2}, "a": 1})"));
        QVERIFY(!same(R"({"a": 1, "b": {"c": 2}})", R"({"a": 1, "b": {"c": 3}})"));
        // Both objects have two keys, so comparing sizes is not enough; the key names must match
        // too. The next case shows that a null value differs from an absent key.
        QVERIFY(!same(R"({"a": 1, "b": 2})", R"({"a": 1, "c": 2})"));
        QVERIFY(!same(R"({"a": 1})", R"({"a": 1, "b": null})"));
    }
};

ORVEX_TEST_MAIN(StrategyLabRecordsTest)
#include "tst_strategy_lab_records.moc"
