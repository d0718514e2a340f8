/*
 * Pins down how server answers for research preflight, run creation, symbol search and preparation
 * jobs are turned from JSON into typed values, and how a create request is written back. Fixtures
 * are short JSON texts that jsonObject parses before a fromJson function reads them. Much of the
 * file concerns imperfect input: a missing key, a null, a wrong type and an unlisted text each
 * have their own outcome, and several tests differ only in which of these they send. Other tests
 * fix which of two possible places for a value wins.
 */
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_preflight.h"
#include "app/research/orvex_research_preparation_job.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

using Reason = OrvexResearchPreflightReason;
using Reasons = QList<OrvexResearchPreflightReason>;

class ResearchPreflightFormatsTest : public QObject {
    Q_OBJECT
private slots:
    // Each pair is checked in both directions, so a reason whose two conversions disagree fails
    // here.
    void reasonWireTable()
    {
        const std::pair<const char *, Reason> table[] {
            {"ai_entitlement_required", Reason::aiEntitlementRequired},
            {"pilot_invitation_required", Reason::pilotInvitationRequired},
            {"generation_paused", Reason::generationPaused},
            {"unsupported_instrument", Reason::unsupportedInstrument},
            {"instrument_check_unavailable", Reason::instrumentCheckUnavailable},
            {"catalog_unavailable", Reason::catalogUnavailable},
            {"pricing_unavailable", Reason::pricingUnavailable},
            {"model_plan_unavailable", Reason::modelPlanUnavailable},
            {"budget_below_first_call", Reason::budgetBelowFirstCall},
            {"budget_below_initial_pass", Reason::budgetBelowInitialPass},
            {"owner_daily_budget_shortfall", Reason::ownerDailyBudgetShortfall},
            {"owner_lifetime_budget_shortfall", Reason::ownerLifetimeBudgetShortfall},
            {"quota_unavailable", Reason::quotaUnavailable},
            {"preflight_signing_unavailable", Reason::preflightSigningUnavailable},
        };
        for (const auto &[wire, reason] : table) {
            QCOMPARE(research::fromWire<Reason>(QString::fromLatin1(wire)), reason);
            QCOMPARE(research::wireName(reason), std::string_view(wire));
        }
        // Matching is exact: other case, a leading space and empty text all become unknown instead
        // of being normalised.
        for (const char *other : {"unknown", "Generation_Paused", " generation_paused", ""})
            QCOMPARE(research::fromWire<Reason>(QString::fromLatin1(other)), Reason::unknown);
    }

    void previewReasons_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::optional<QString>>("reasonText");
        QTest::addColumn<std::optional<Reason>>("reason");
        QTest::addColumn<QStringList>("reasonTexts");
        QTest::addColumn<Reasons>("reasons");
        // Typed empty values, because a bare nullopt would not match the optional column types.
        const std::optional<QString> noText;
        const std::optional<Reason> noReason;
        // Texts and reasons stay in step, index by index: 7 is left out of both lists, while
        // later_thing keeps its text and gets the reason unknown. Three elements therefore become
        // two entries.
        QTest::newRow("unlisted texts kept as unknown, non-texts skipped")
            << R"({"reason": "generation_paused", "reasons": ["generation_paused", 7, "later_thing"]})"
            << std::optional<QString>(QStringLiteral("generation_paused"))
            << std::optional<Reason>(Reason::generationPaused)
            << QStringList {QStringLiteral("generation_paused"), QStringLiteral("later_thing")}
            << Reasons {Reason::generationPaused, Reason::unknown};
        // A reason that is present but unknown differs from no reason at all: here the optional
        // holds a value, in the next row it is empty.
        QTest::newRow("the text unknown")
            << R"({"reason": "unknown"})" << std::optional<QString>(QStringLiteral("unknown"))
            << std::optional<Reason>(Reason::unknown) << QStringList() << Reasons();
        // A single text where a list belongs gives an empty list; it is not treated as a list of
        // one.
        QTest::newRow("a number is no reason")
            << R"({"reason": 5, "reasons": "budget_below_first_call"})" << noText << noReason
            << QStringList() << Reasons();
    }

    void previewReasons()
    {
        QFETCH(QString, answer);
        const auto preview = OrvexResearchPreflightPreview::fromJson(jsonObject(answer));
        QTEST(preview.reasonText, "reasonText");
        QTEST(preview.reason, "reason");
        QTEST(preview.reasonTexts, "reasonTexts");
        QTEST(preview.reasons, "reasons");
    }

    void rolesListWinsOverModelPlan()
    {
        // Having the roles key is what counts. An empty list still hides the model plan, so m1
        // does not show up.
        const auto listed = OrvexResearchPreflightPreview::fromJson(jsonObject(
            R"({"roles": [], "resolution": {"model_plan": {"fundamentals": {"primary_model": "m1"}}}})"));
        QVERIFY(listed.roles.isEmpty());

        // Without a roles list, each model plan entry becomes a role. Its key supplies the name
        // unless the entry has its own role, so valuation turns into news catalysts. Call bounds
        // are joined by the same key, which brings 1200 to fundamentals.
        const auto planned = OrvexResearchPreflightPreview::fromJson(jsonObject(R"({
            "resolution": {"model_plan": {"fundamentals": {"primary_model": "m1"},
                                          "valuation": {"role": "news_catalysts"}}},
            "call_bounds": {"fundamentals": {"first_attempt_micro_usd": 1200}}})"));
        QCOMPARE(planned.roles.size(), 2);
        QCOMPARE(planned.roles[0].roleText, QStringLiteral("fundamentals"));
        QCOMPARE(planned.roles[0].role, OrvexResearchRoleId::fundamentals);
        QCOMPARE(planned.roles[0].primaryModel, QStringLiteral("m1"));
        QCOMPARE(planned.roles[0].firstAttemptMicroUsd, 1200);
        QCOMPARE(planned.roles[1].role, OrvexResearchRoleId::newsCatalysts);

        // An element that is not an object still takes its place as a default role, so the list
        // keeps its length.
        const auto oddElement
            = OrvexResearchPreflightPreview::fromJson(jsonObject(R"({"roles": [3]})"));
        QCOMPARE(oddElement.roles, QList<OrvexResearchResolvedRole> {OrvexResearchResolvedRole()});
    }

    // Unset columns expect an empty text or zero, so each row also shows that its input does not
    // spill into the other fields.
    void resolvedRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("primaryModel");
        QTest::addColumn<QStringList>("fallbacks");
        QTest::addColumn<qint64>("timeoutSeconds");
        QTest::addColumn<qint64>("firstAttempt");
        QTest::addColumn<qint64>("stageWorstCase");
        // A null stage timeout counts as missing and the settings are used: 90500 ms becomes 90
        // seconds, not 91.
        QTest::newRow("timeout from settings, whole seconds")
            << R"({"stage_timeout_seconds": null, "settings": {"timeout_ms": 90500}})" << QString()
            << QStringList() << qint64(90) << qint64(0) << qint64(0);
        // A value that is present but unreadable ends the search. The result is 0, although the
        // settings hold a usable 90500.
        QTest::newRow("unreadable timeout is not replaced")
            << R"({"stage_timeout_seconds": "x", "settings": {"timeout_ms": 90500}})" << QString()
            << QStringList() << qint64(0) << qint64(0) << qint64(0);
        // With nothing more specific given, the single amount of 800 serves as both the first
        // attempt and the stage's worst case.
        QTest::newRow("one primary bound for both")
            << R"({"primary_micro_usd": 800})" << QString() << QStringList() << qint64(0)
            << qint64(800) << qint64(800);
        // The resolved model is taken ahead of the requested one. Of six fallbacks four remain: an
        // object gives its model, plain text is used as it is, the number 5 turns into text, and
        // the empty model and the null are skipped. Order and duplicates are kept.
        QTest::newRow("models from resolved, fallbacks walked")
            << R"({"resolved": {"model": "a/x"}, "requested": {"model": "b/y"},
                  "approved_fallbacks": [{"model": "c/z"}, {"model": ""}, null, 5, "d/w", "d/w"]})"
            << QStringLiteral("a/x")
            << QStringList {QStringLiteral("c/z"), QStringLiteral("5"), QStringLiteral("d/w"),
                   QStringLiteral("d/w")}
            << qint64(0) << qint64(0) << qint64(0);
        // As with the timeout, a wrong type does not trigger the fallback: the primary model is
        // empty rather than a/x.
        QTest::newRow("a wrongly typed primary is not passed over")
            << R"({"primary_model": 1, "resolved": {"model": "a/x"}})" << QString() << QStringList()
            << qint64(0) << qint64(0) << qint64(0);
    }

    void resolvedRole()
    {
        QFETCH(QString, role);
        const auto parsed = OrvexResearchResolvedRole::fromJson(jsonObject(role));
        QTEST(parsed.primaryModel, "primaryModel");
        QTEST(parsed.fallbackModels, "fallbacks");
        QTEST(parsed.stageTimeoutSeconds, "timeoutSeconds");
        QTEST(parsed.firstAttemptMicroUsd, "firstAttempt");
        QTEST(parsed.stageWorstCaseMicroUsd, "stageWorstCase");
    }

    void previewFieldsAndFallbacks()
    {
        // Has no budget object and no top-level hash, so the cap is read from the top level and
        // the hash and revisions from resolution. The preset version comes from config.
        const auto flat = OrvexResearchPreflightPreview::fromJson(jsonObject(R"({
            "ready": true, "effective_cap_micro_usd": 5000000, "instrument": {},
            "config": {"symbol": "ALPN", "preset_version": "v3"},
            "resolution": {"hash": "h1", "catalog_revision": "c1", "price_revision": "p1"},
            "coverage": {"filings": {"count": 2}, "news": 4}})"));
        QCOMPARE(flat.budget.effectiveCapMicroUsd, 5000000);
        // In this ready answer, an instrument object without a decision counts as supported.
        QVERIFY(flat.instrument.supported);
        QCOMPARE(flat.configHash, QStringLiteral("h1"));
        QCOMPARE(flat.catalogRevision, QStringLiteral("c1"));
        QCOMPARE(flat.priceSnapshotRevision, QStringLiteral("p1"));
        QCOMPARE(flat.presetVersion, QStringLiteral("v3"));
        QCOMPARE(flat.coverage.size(), 2u);
        // The number 4 is not a coverage object, but its key survives with an empty one, which is
        // why the size above is 2.
        QVERIFY(flat.coverage.at("news").as_object().empty());
        QVERIFY(!flat.preflightRevision);

        // Offers rival values to settle precedence: the cap of 7 inside budget beats the 5000000
        // outside it, and the top-level hash beats the one in resolution. The numeric
        // budget_unlimited of 1 leaves no trace in the expected estimate.
        const auto nested = OrvexResearchPreflightPreview::fromJson(jsonObject(R"({
            "ready": true, "instrument": {"supported": false, "reason": "fund"},
            "budget": {"budget_unlimited": 1, "minimum_call_micro_usd": 30,
                       "estimated_micro_usd": 900, "effective_cap_micro_usd": 7},
            "effective_cap_micro_usd": 5000000, "config_hash": "top",
            "resolution": {"hash": "inner", "preset": {"version": "v9"}},
            "preflight_revision": "rev"})"));
        // The outer parentheses are required, since the preprocessor would otherwise split the
        // braced initialiser at its commas.
        QCOMPARE(nested.budget,
            (OrvexResearchBudgetEstimate {
                .effectiveCapMicroUsd = 7, .firstCallMicroUsd = 30, .initialPassMicroUsd = 900}));
        QCOMPARE(
            nested.instrument, (OrvexResearchInstrumentDecision {false, QStringLiteral("fund")}));
        QCOMPARE(nested.configHash, QStringLiteral("top"));
        QCOMPARE(nested.presetVersion, QStringLiteral("v9"));
        QCOMPARE(nested.preflightRevision, std::optional<QString>(QStringLiteral("rev")));

        // An empty object must parse without failing and give a preview that is not ready, with
        // default values.
        const auto empty = OrvexResearchPreflightPreview::fromJson(json::Object());
        QVERIFY(!empty.ready && empty.presetVersion.isEmpty() && empty.roles.isEmpty());
        QCOMPARE(empty.budget, OrvexResearchBudgetEstimate());
    }

    void createAnswerEnvelope_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("runId");
        QTest::newRow("wrapped") << R"({"body": {"run_id": "r1"}})" << QStringLiteral("r1");
        // The top level is chosen because the key exists, not because it has a usable value. The
        // null therefore gives an empty id, and r1 in the body is not consulted.
        QTest::newRow("a null top-level key still counts")
            << R"({"run_id": null, "body": {"run_id": "r1"}})" << QString();
        // A numeric run id is not converted to text, unlike the id of a preparation job further
        // down.
        QTest::newRow("number") << R"({"run_id": 42})" << QString();
        QTest::newRow("top level wins")
            << R"({"run_id": "r0", "body": {"run_id": "r1"}})" << QStringLiteral("r0");
    }

    void createAnswerEnvelope()
    {
        QFETCH(QString, answer);
        QTEST(OrvexResearchCreateResponse::fromJson(jsonObject(answer)).runId, "runId");
    }

    void createRequestSendsItsOwnRevisionLast()
    {
        OrvexResearchCreateRequest request {
            OrvexResearchRunConfig::fromJson(jsonObject(R"({"symbol": "ALPN"})")),
            QStringLiteral("rev-2")};
        const json::Object body = request.toJson();
        QCOMPARE(body.at("preflight_revision").as_string(), "rev-2");
        // The element just before end is the last member, so this checks position as well as
        // presence: the revision follows everything the config wrote.
        QCOMPARE((body.end() - 1)->key(), "preflight_revision");
        QCOMPARE(body.at("symbol").as_string(), "ALPN");
    }

    void symbolsKeepEveryHit()
    {
        // Three hits go in and three come out, in order, so positions still match the answer.
        // Plain text gives an empty symbol, a missing symbol keeps its name, and the non-text name
        // 3 becomes no name.
        const auto answer = OrvexResearchSymbolsResponse::fromJson(jsonObject(
            R"({"symbols": ["ALPN", {"name": "Nameless"}, {"symbol": "ALPN", "name": 3}]})"));
        QCOMPARE(answer.symbols,
            (QList<OrvexResearchSymbol> {{}, {QString(), QStringLiteral("Nameless")},
                {QStringLiteral("ALPN"), std::nullopt}}));
    }

    void preparationJob_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("terminal");
        // A missing status reads as the text unknown and is not terminal.
        QTest::newRow("empty") << "{}" << QString() << QStringLiteral("unknown") << false;
        QTest::newRow("numbers as text")
            << R"({"id": 7, "status": "running"})" << QStringLiteral("7")
            << QStringLiteral("running") << false;
        // These four are the statuses shown to end a job. Each is sent without an id, so the
        // status alone decides.
        for (const char *status : {"succeeded", "blocked", "failed", "canceled"})
            QTest::addRow("%s", status) << QStringLiteral(R"({"status": "%1"})").arg(status)
                                        << QString() << QString::fromLatin1(status) << true;
        // The status text is passed through unchanged, but only the spelling with one l is
        // recognised as an end state.
        QTest::newRow("british spelling is not terminal")
            << R"({"status": "cancelled"})" << QString() << QStringLiteral("cancelled") << false;
    }

    void preparationJob()
    {
        QFETCH(QString, job);
        const auto parsed = OrvexResearchPreparationJob::fromJson(jsonObject(job));
        QTEST(parsed.id, "id");
        QTEST(parsed.status, "status");
        QTEST(parsed.isTerminal(), "terminal");
    }

    // Wrong types are dropped quietly: the reason 4 becomes no reason and the array under
    // qualification an empty object, while a proper progress object keeps its members.
    void preparationJobMaps()
    {
        const auto job = OrvexResearchPreparationJob::fromJson(jsonObject(R"({
            "symbol": "ALPN", "plan_hash": "ab", "reason": 4, "progress": {"completed": 1},
            "qualification": []})"));
        QCOMPARE(job.symbol, QStringLiteral("ALPN"));
        QCOMPARE(job.planHash, QStringLiteral("ab"));
        QVERIFY(!job.reason);
        QCOMPARE(job.progress.at("completed").as_int64(), 1);
        QVERIFY(job.qualification.empty());
    }

    void errorMapsItsPreflightReason()
    {
        // The fifth argument carries the server's reason text, and the exception translates it
        // with the same vocabulary as the table at the top.
        const OrvexResearchApiException paused(
            QStringLiteral("x"), 422, std::nullopt, {}, QStringLiteral("generation_paused"));
        QCOMPARE(paused.preflightReason(), std::optional<Reason>(Reason::generationPaused));
        // A text outside the table still yields a reason, namely unknown. The last check leaves
        // the argument out and gets an empty optional, so callers can tell an unfamiliar reason
        // from none.
        const OrvexResearchApiException other(
            QStringLiteral("x"), 422, std::nullopt, {}, QStringLiteral("later"));
        QCOMPARE(other.preflightReason(), std::optional<Reason>(Reason::unknown));
        QCOMPARE(OrvexResearchApiException(QStringLiteral("x"), 422).preflightReason(),
            std::optional<Reason>());
    }
};

ORVEX_TEST_MAIN(ResearchPreflightFormatsTest)

#include "tst_research_preflight_formats.moc"
