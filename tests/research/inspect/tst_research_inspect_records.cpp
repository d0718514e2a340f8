/*
 * Feeds small JSON literals to the fromJson readers of calls, call pages and diagnostics reports,
 * and compares the resulting fields one by one. No server, event loop or shared state is involved,
 * so the tests can run in any order. Most literals mix good, missing and mistyped values on
 * purpose, because the rule under test is that bad input gives a default or an unset optional
 * instead of an error. A set number, an exact text and an unset optional are different results
 * here, and the checks keep them apart.
 */
#include "app/research/inspect/orvex_research_call_record.h"
#include "app/research/inspect/orvex_research_diagnostics.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Malformed text, or a top-level value that is not an object, throws here, so a typing slip in a
// literal stops the test instead of passing as an empty record. The object is returned by value,
// since the parsed value it comes from is gone when the function returns.
json::Object inspectObject(std::string_view text)
{
    return boost::json::parse(text).as_object();
}

} // namespace

// The readers of the call ledger and the diagnostics: defaults for missing and mistyped keys,
// the fallbacks between keys, and texts kept as sent.
class ResearchInspectRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // The actual model is an optional, so a row can tell "not known" from an empty name. The
    // requested and resolved models are plain texts, for which missing means empty.
    void readsCallModels_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<std::optional<QString>>("actual");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("resolved");
        // A null model counts as missing: the reader goes on to actual_target.model and returns
        // k/flash. The requested and resolved names have no key of their own here, and come from
        // their targets in the same way.
        QTest::newRow("targets stand in for null models")
            << R"({"actual_model": null, "actual_target": {"model": "k/flash"},
                  "requested_target": {"model": "k/pro"}, "resolved_target": {"model": "k/pro"}})"
            << std::optional<QString>(QStringLiteral("k/flash")) << "k/pro"
            << "k/pro";
        QTest::newRow("neither gives null and empty texts")
            << "{}" << std::optional<QString>() << ""
            << "";
        QTest::newRow("a present model wins over its target")
            << R"({"actual_model": "n/large", "actual_target": {"model": "k/flash"}})"
            << std::optional<QString>(QStringLiteral("n/large")) << ""
            << "";
        // A text or a number in place of a target object is treated as no target; k/flash is not
        // taken for a model name.
        QTest::newRow("a target that is not an object")
            << R"({"actual_target": "k/flash", "resolved_target": 5})" << std::optional<QString>()
            << ""
            << "";
    }
    void readsCallModels()
    {
        QFETCH(QString, call);
        QFETCH(std::optional<QString>, actual);
        const auto record = OrvexResearchCallRecord::fromJson(inspectObject(call.toStdString()));
        QCOMPARE(record.actualModel, actual);
        QTEST(record.requestedModel, "requested");
        QTEST(record.resolvedModel, "resolved");
    }

    // Each token count has a numeric and an exact text form, read separately so that neither fills
    // in for the other.
    void readsTokensAndCosts()
    {
        const auto call = OrvexResearchCallRecord::fromJson(inspectObject(R"({
            "input_tokens": 1200,
            "usage": {"input_tokens": {"tokens": 900, "exact_tokens": "1200"},
                      "output_tokens": {"tokens": 40},
                      "reasoning_tokens": {"exact_tokens": "123456789012345678901234567890"},
                      "cached_input_tokens": 7},
            "cost_unknown": "true", "accounting_quarantined": true, "duration_ms": "15"})"));
        // The two sources disagree on purpose: the top-level 1200 wins over the 900 inside usage.
        QCOMPARE(call.inputTokens, 1200);
        QCOMPARE(call.exactInputTokens, QStringLiteral("1200"));
        QCOMPARE(call.outputTokens, 40);
        // The count of 40 is not copied into the exact text, which stays unset.
        QCOMPARE(call.exactOutputTokens, std::nullopt);
        // The 30-digit text does not fit a 64-bit integer, so the number stays unset while the
        // text below keeps every digit.
        QCOMPARE(call.reasoningTokens, std::nullopt);
        QCOMPARE(call.exactReasoningTokens, QStringLiteral("123456789012345678901234567890"));
        // A usage entry that is not an object reads as an empty one.
        QCOMPARE(call.cachedInputTokens, std::nullopt);
        // Without their texts neither cost has an exact amount: an absent estimate stays unknown.
        QCOMPARE(call.exactEstimatedCostMicroUsd, std::nullopt);
        QCOMPARE(call.exactActualCostMicroUsd, std::nullopt);
        // The text "true" is not a JSON boolean and reads as false, whereas the text "15" for
        // duration_ms below is accepted as the number 15.
        QVERIFY(!call.costUnknown);
        QVERIFY(call.accountingQuarantined);
        QCOMPARE(call.durationMs, 15);
        QCOMPARE(call.callKind, QString());

        // A null call_kind falls through to invocation_kind. The estimate "0" must stay a set
        // value, because an unset one means unknown rather than free.
        const auto continued = OrvexResearchCallRecord::fromJson(inspectObject(
            R"({"call_kind": null, "invocation_kind": "continuation", "exact_estimated_cost_micro_usd": "0"})"));
        QCOMPARE(continued.callKind, QStringLiteral("continuation"));
        QCOMPARE(continued.exactEstimatedCostMicroUsd, QStringLiteral("0"));
    }

    void readsCallPages()
    {
        const auto page = OrvexResearchCallPage::fromJson(
            inspectObject(R"({"calls": [{"id": "a"}, 3, {"id": "b"}], "next_cursor": ""})"));
        // The stray 3 becomes a blank record instead of being dropped, so later calls keep their
        // positions: b is still at index 2.
        QCOMPARE(page.calls.size(), 3);
        QCOMPARE(page.calls[1].id, QString());
        QCOMPARE(page.calls[2].id, QStringLiteral("b"));
        // An empty cursor that was sent stays set, unlike the missing cursor of the last page
        // below, which is unset.
        QCOMPARE(page.nextCursor, QString(""));
        const auto last = OrvexResearchCallPage::fromJson(inspectObject(R"({"calls": {}})"));
        QVERIFY(last.calls.isEmpty());
        QCOMPARE(last.nextCursor, std::nullopt);
    }

    void readsAnEmptyReport()
    {
        // With no keys at all, lists are empty, flags false and counts 0, while amounts that may
        // be unknown are unset, so that a missing cap cannot be mistaken for a cap of 0.
        const auto report = OrvexResearchDiagnosticsReport::fromJson({});
        QCOMPARE(report.run.id, QString());
        QVERIFY(report.readiness.reasons.isEmpty());
        QCOMPARE(report.readiness.activity.waitingSeconds, std::nullopt);
        QVERIFY(report.stages.isEmpty() && report.failures.isEmpty());
        QVERIFY(report.attempts.items.isEmpty() && !report.attempts.truncated);
        QVERIFY(!report.spend.costUnknown && !report.spend.noPaidCall);
        QCOMPARE(report.spend.calls, 0);
        QCOMPARE(report.spend.capMicroUsd, std::nullopt);
        QCOMPARE(report.spend.worstCaseAllCallsMicroUsd, std::nullopt);
        QVERIFY(!report.inputVsCeiling.available && report.inputVsCeiling.roles.isEmpty());
    }

    void readsAReport()
    {
        // Odd entries sit beside good ones: a text among the reasons, a number among the stage
        // names, a number for a flag, and a node and a status outside the known sets.
        const auto report = OrvexResearchDiagnosticsReport::fromJson(inspectObject(R"({
            "run": {"id": "r1", "status": "failed"},
            "readiness": {"summary": "S", "reasons": [{"code": "x", "known": true}, "odd"],
                          "activity": {"state": "waiting", "waiting_seconds": 185}},
            "stages": [{"node": "analyst.valuation", "status": "blocked", "attempts": 2,
                        "max_attempts": 3, "elapsed_ms": 100, "calls": 1, "lease_expired": 1},
                       {"node": "analyst.astrology", "status": "pondering"}],
            "failures": [{"category": "provider_timeout", "known": true,
                          "stages": ["analyst.valuation", 4]}],
            "attempts": {"items": [{"stage": "debate", "number": 2, "elapsed_ms": null,
                                    "retry_reason": "rate_limited"}], "truncated": true},
            "spend": {"cost_unknown": true, "cap_micro_usd": 5000000, "calls": 3,
                      "calls_unknown_cost": 1, "exact_actual_micro_usd": "99"},
            "input_vs_ceiling": {"available": true, "roles": [{"node": "risk", "verdict": "fits"}]}
        })"));
        QCOMPARE(report.run.id, QStringLiteral("r1"));
        const auto &reasons = report.readiness.reasons;
        // A reason that is not an object stays as a blank, unknown entry, so the size is 2. The
        // list of stage names in a failure acts differently: its stray 4 is dropped.
        QCOMPARE(reasons.size(), 2);
        QVERIFY(reasons[0].known);
        QCOMPARE(reasons[1].code, QString());
        QVERIFY(!reasons[1].known);
        QCOMPARE(reasons[1].explanation, QString());
        QCOMPARE(report.readiness.activity.waitingSeconds, 185);

        QCOMPARE(report.stages[0].node, OrvexResearchNodeKey::analystValuation);
        QCOMPARE(report.stages[0].nodeText, QStringLiteral("analyst.valuation"));
        QCOMPARE(report.stages[0].status, OrvexResearchStageStatus::blocked);
        QCOMPARE(report.stages[0].attempts, 2);
        // lease_expired was sent as 1, and a number does not count as true.
        QVERIFY(!report.stages[0].leaseExpired);
        // An unrecognised node maps to unknown, but its text is kept as sent so that it can still
        // be shown.
        QCOMPARE(report.stages[1].node, OrvexResearchNodeKey::unknown);
        QCOMPARE(report.stages[1].nodeText, QStringLiteral("analyst.astrology"));
        QCOMPARE(report.stages[1].statusText, QStringLiteral("pondering"));

        QCOMPARE(report.failures[0].stages, QStringList {QStringLiteral("analyst.valuation")});
        QCOMPARE(report.attempts.items[0].node, OrvexResearchNodeKey::debate);
        QCOMPARE(report.attempts.items[0].elapsedMs, std::nullopt);
        QCOMPARE(report.attempts.items[0].retryReason, QStringLiteral("rate_limited"));
        QVERIFY(report.attempts.truncated);
        QCOMPARE(report.spend.capMicroUsd, 5000000);
        // The exact text "99" does not fill the integer amount; code that reads only the integer
        // sees no amount.
        QCOMPARE(report.spend.actualMicroUsd, std::nullopt);
        QCOMPARE(report.spend.exactActualMicroUsd, QStringLiteral("99"));
        const auto &fit = report.inputVsCeiling.roles[0];
        QCOMPARE(fit.node, OrvexResearchNodeKey::risk);
        // The two missing token figures differ: the need is unset, meaning not measured, while the
        // ceiling falls back to 0.
        QCOMPARE(fit.needTokens, std::nullopt);
        QCOMPARE(fit.ceilingTokens, 0);
        QCOMPARE(fit.reason, std::nullopt);
    }
};

// The test class is declared in this source file, so its moc output has to be included here as
// well; without it the class has no meta-object code to link.
ORVEX_TEST_MAIN(ResearchInspectRecordsTest)
#include "tst_research_inspect_records.moc"
