/*
 * Checks how the research catalog's JSON readers turn loosely typed objects into typed values,
 * with the weight on keys that are missing, null, of the wrong type or known under a second name.
 * Data-driven tests come in pairs: the function ending in _data fills rows of JSON text and
 * expected values, and Qt Test runs the function of the same name once per row. The text goes
 * through jsonObject and a fromJson reader, and the resulting fields are compared. The tests share
 * no state, so their order does not matter.
 */
#include "app/research/orvex_research_catalog.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Passes a fixed role list beside the entry, in the place of the catalog's own roles. An entry
// with an empty allowed_roles takes this list over, so its content and order show up in the
// expected values below.
OrvexResearchModelEntry catalogModelFrom(const QString &document)
{
    return OrvexResearchModelEntry::fromJson(jsonObject(document), {"fundamentals", "market"});
}

// Flattens each limit to role=tokens so that one comparison covers the length, order and content
// of a list. Role "a" with 5 tokens gives "a=5", and an entry left at its defaults gives "=0".
QStringList limitSummaries(const QList<OrvexResearchRoleLimit> &limits)
{
    QStringList summaries;
    for (const OrvexResearchRoleLimit &limit : limits)
        summaries.append(limit.role + u'=' + QString::number(limit.maxOutputTokens));
    return summaries;
}

} // namespace

// Qt Test finds its tests through the private slots, so a new test has to be declared in that
// section to run.
class ResearchCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void previewReadsFlagsReasonAndPolicy_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("unlimited");
        // A row value must have exactly the declared column type, which is why the rows wrap
        // theirs in Reason and Text: a bare enum value would not match an optional column.
        QTest::addColumn<std::optional<OrvexResearchPreflightReason>>("reason");
        QTest::addColumn<std::optional<QString>>("reasonText");
        QTest::addColumn<bool>("hasPolicy");
        using Reason = std::optional<OrvexResearchPreflightReason>;
        using Text = std::optional<QString>;
        QTest::newRow("listed reason")
            << R"({"budget_unlimited": true, "reason": "generation_paused", "policy": {}})" << true
            << Reason(OrvexResearchPreflightReason::generationPaused) << Text("generation_paused")
            << true;
        // A reason outside the known set becomes unknown while its text survives, and the text
        // "true" does not count as a true flag.
        QTest::newRow("unlisted reason kept as text")
            << R"({"budget_unlimited": "true", "reason": "solar_flare"})" << false
            << Reason(OrvexResearchPreflightReason::unknown) << Text("solar_flare") << false;
        // A reason that is not text leaves both optionals empty, unlike the unlisted one above,
        // which sets both. The number 1 is not a true flag either.
        QTest::newRow("numeric reason, policy not an object")
            << R"({"budget_unlimited": 1, "reason": 3, "policy": [1]})" << false << Reason()
            << Text() << false;
    }

    void previewReadsFlagsReasonAndPolicy()
    {
        QFETCH(QString, json);
        QFETCH(bool, unlimited);
        QFETCH(std::optional<OrvexResearchPreflightReason>, reason);
        QFETCH(std::optional<QString>, reasonText);
        QFETCH(bool, hasPolicy);
        const auto preview = OrvexResearchCatalogPreview::fromJson(jsonObject(json));
        QCOMPARE(preview.budgetUnlimited, unlimited);
        QCOMPARE(preview.reason, reason);
        QCOMPARE(preview.reasonText, reasonText);
        // Only presence is compared: an empty policy object still yields a policy, while an array
        // yields none.
        QCOMPARE(preview.policy.has_value(), hasPolicy);
    }

    void previewWithoutCatalogIsEmpty()
    {
        // A catalog that is not an object reads as a default one, and the fields beside it still
        // load. The cap given as the text "700" becomes 700, while the absent pilot cap stays
        // empty instead of turning into zero.
        const auto preview = OrvexResearchCatalogPreview::fromJson(jsonObject(
            R"({"catalog": "none", "generation_enabled": true, "max_run_cap_micro_usd": "700"})"));
        QCOMPARE(preview.catalog, OrvexResearchCatalog {});
        QVERIFY(preview.generationEnabled);
        QCOMPARE(preview.maxRunCapMicroUsd, std::optional<qint64>(700));
        QVERIFY(!preview.pilotLifetimeCapMicroUsd);
    }

    void policyCapsFallBack_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("defaultCap");
        QTest::addColumn<qint64>("maxCap");
        // A server cap of zero counts as no cap, so the default and the maximum both come from the
        // preset cap.
        QTest::newRow("no server cap: preset cap")
            << R"({"server_cap_micro_usd": 0, "preset_cap_micro_usd": 2000000})" << qint64(2000000)
            << qint64(2000000);
        // The server cap only moves the maximum; the default stays at the preset's 2000000.
        QTest::newRow("server cap wins")
            << R"({"server_cap_micro_usd": 3000000, "preset_cap_micro_usd": 2000000})"
            << qint64(2000000) << qint64(3000000);
        // Caps stated outright beat the derived ones, and a number written as text is accepted:
        // the maximum is 20, not 3000000.
        QTest::newRow("stated caps")
            << R"({"server_cap_micro_usd": 3000000, "default_run_cap_micro_usd": 10,
                   "max_run_cap_micro_usd": "20"})"
            << qint64(10) << qint64(20);
    }

    void policyCapsFallBack()
    {
        QFETCH(QString, json);
        QFETCH(qint64, defaultCap);
        QFETCH(qint64, maxCap);
        const auto policy = OrvexResearchPolicy::fromJson(jsonObject(json));
        QCOMPARE(policy.defaultRunCapMicroUsd, defaultCap);
        QCOMPARE(policy.maxRunCapMicroUsd, maxCap);
    }

    void policyReadsFallbackPolicy()
    {
        const auto policy = OrvexResearchPolicy::fromJson(jsonObject(
            R"({"default_fallback_policy": "preset_fallbacks", "allow_paid_fallback": "yes"})"));
        QCOMPARE(policy.defaultFallbackPolicy, OrvexResearchFallbackPolicy::presetFallbacks);
        QVERIFY(!policy.allowPaidFallback);
        // A number in place of the policy name gives unknown and does not fail the read.
        QCOMPARE(OrvexResearchPolicy::fromJson(jsonObject(R"({"default_fallback_policy": 2})"))
                     .defaultFallbackPolicy,
            OrvexResearchFallbackPolicy::unknown);
    }

    void presetConfigured_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("configured");
        // Without a configured key the flag follows from whether roles has an entry, even if that
        // entry is an empty object.
        QTest::newRow("missing, roles planned") << R"({"roles": {"fundamentals": {}}})" << true;
        QTest::newRow("missing, no roles") << R"({"roles": {}})" << false;
        // A null here is not the same as a missing key: it reads as false, and the planned role
        // does not change that.
        QTest::newRow("null, roles planned")
            << R"({"configured": null, "roles": {"fundamentals": {}}})" << false;
        QTest::newRow("text true") << R"({"configured": "true"})" << false;
        QTest::newRow("true, no roles") << R"({"configured": true})" << true;
    }

    void presetConfigured()
    {
        QFETCH(QString, json);
        QFETCH(bool, configured);
        QCOMPARE(OrvexResearchPreset::fromJson(jsonObject(json)).configured, configured);
    }

    void presetReadsAliasesAndKeepsRoleOrder()
    {
        // The single budget key fills both caps, and the label falls back to the id text because
        // no label is given.
        const auto preset = OrvexResearchPreset::fromJson(jsonObject(R"({
            "id": "deep", "max_budget_micro_usd": 5000000, "unavailable_reason": "pricing_unavailable",
            "roles": {"market": {"model": "m1"}, "bull": "odd", "fundamentals": {"model": "m2"}}})"));
        QCOMPARE(preset.id, OrvexResearchPresetId::deep);
        QCOMPARE(preset.label, "deep");
        QCOMPARE(preset.defaultCapMicroUsd, 5000000);
        QCOMPARE(preset.maxCapMicroUsd, 5000000);
        QCOMPARE(preset.unavailableReason, OrvexResearchPreflightReason::pricingUnavailable);
        QStringList keys;
        for (const auto &[key, plan] : preset.roles)
            keys.append(key);
        // The roles keep the order of the document. Sorted keys would start with "bull" and fail
        // here.
        QCOMPARE(keys, QStringList({"market", "bull", "fundamentals"}));
        // A plan that is not an object keeps its place with an empty model, so the lookup still
        // finds it. Only the absent "bear" gives a null result.
        QCOMPARE(preset.planStoredUnder(u"bull")->primaryModel, "");
        QCOMPARE(preset.planStoredUnder(u"fundamentals")->primaryModel, "m2");
        QVERIFY(!preset.planStoredUnder(u"bear"));
    }

    void rolePlanReadsTargetsAndFallbacks()
    {
        // The model inside target wins over the flat one. The null fallback_models is passed over
        // for approved_fallbacks, and once that list is found, fallbacks is not read.
        const auto plan = OrvexResearchRolePlan::fromJson(jsonObject(R"({
            "target": {"model": "acme/large"}, "model": "ignored",
            "fallback_models": null,
            "approved_fallbacks": [" acme/small", {"model": "other/mid"}, {"model": ""}, null, 3,
                                   " acme/small"],
            "fallbacks": ["never"],
            "settings": {"reasoning_effort": "high", "reasoning_max_tokens": 4096}})"));
        QCOMPARE(plan.primaryModel, "acme/large");
        // Six elements become four: the empty model and the null drop out, and the number 3 turns
        // into text. Leading spaces and the repeated entry are kept as they are.
        QCOMPARE(
            plan.fallbackModels, QStringList({" acme/small", "other/mid", "3", " acme/small"}));
        QCOMPARE(plan.settings.reasoningEffort, "high");
        QCOMPARE(plan.settings.thinkingBudgetTokens, 4096);
        // A present primary model of the wrong type is not passed over.
        QCOMPARE(
            OrvexResearchRolePlan::fromJson(jsonObject(R"({"primary_model": 1, "model": "m"})"))
                .primaryModel,
            "");
    }

    void modelReadsTargetAndDefaults()
    {
        const auto fromTarget = catalogModelFrom(R"({
            "target": {"provider": "acme", "model": "large"}, "available": true,
            "generation_bound": {"max_tokens": 8000}, "allowed_roles": [],
            "price": {"input_micro_usd_per_million": 1250000, "per_call_fixed_micro_usd": "3"},
            "settings": {"allowed_reasoning_efforts": ["low", 2], "max_thinking_budget_tokens": 9}})");
        QCOMPARE(fromTarget.id, "large");
        QCOMPARE(fromTarget.provider, "acme");
        QCOMPARE(fromTarget.displayName, "large");
        QVERIFY(fromTarget.enabled);
        QCOMPARE(fromTarget.maxOutputTokens, 8000);
        // An empty allowed_roles means all roles that were passed in, not none.
        QCOMPARE(fromTarget.allowedRoles, QStringList({"fundamentals", "market"}));
        QCOMPARE(fromTarget.pricing.inputMicroUsdPerMillion, 1250000);
        QCOMPARE(fromTarget.pricing.perCallFixedMicroUsd, 3);
        // The number 2 is dropped here, whereas a role plan's fallback list turns a number into
        // text.
        QCOMPARE(fromTarget.settings.allowedReasoningEfforts, QStringList({"low"}));
        QCOMPARE(fromTarget.settings.maxThinkingBudgetTokens, 9);

        const auto numericId = catalogModelFrom(R"({
            "id": 7, "target": {"model": "large"}, "label": "Large", "enabled": "true",
            "allowed_roles": ["sentiment"]})");
        // An id that is present but not text reads as empty; the model name in target does not
        // step in for it.
        QCOMPARE(numericId.id, "");
        QCOMPARE(numericId.displayName, "Large");
        QVERIFY(!numericId.enabled);
        // A stated list is taken as it is, even though "sentiment" is not among the roles passed
        // in.
        QCOMPARE(numericId.allowedRoles, QStringList({"sentiment"}));
    }

    void modelStructuredOutputs_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("supported");
        QTest::newRow("flag") << R"({"structured_outputs": true})" << true;
        QTest::newRow("capability") << R"({"capabilities": {"structured_output": true}})" << true;
        // A listed mode is enough for support, so the false flag does not veto it.
        QTest::newRow("false flag, modes listed")
            << R"({"structured_outputs": false, "structured_output_modes": ["json_schema"]})"
            << true;
        // The flag is present and therefore decides over the capability object, even when it is
        // false.
        QTest::newRow("flag hides capability")
            << R"({"structured_outputs": false, "capabilities": {"structured_output": true}})"
            << false;
        QTest::newRow("nothing") << R"({"structured_output_modes": [1]})" << false;
    }

    void modelStructuredOutputs()
    {
        QFETCH(QString, json);
        QFETCH(bool, supported);
        QCOMPARE(catalogModelFrom(json).structuredOutputs, supported);
    }

    void catalogRoleLimits_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("limits");
        // The presence of role_limits counts, not its length: an empty list still keeps the shared
        // limits from being applied to role "a".
        QTest::newRow("empty list hides shared limits")
            << R"({"roles": ["a"], "role_limits": [], "limits": {"max_output_tokens": 1}})"
            << QStringList();
        QTest::newRow("shared limits per catalog role")
            << R"({"roles": ["fundamentals", "market"], "limits": {"max_output_tokens": 4000}})"
            << QStringList({"fundamentals=4000", "market=4000"});
        // A role named in the shared object replaces the name of each catalog role, so two roles
        // give two equal entries.
        QTest::newRow("shared role name replaces")
            << R"({"roles": ["a", "b"], "limits": {"role": "x", "max_output_tokens": 2}})"
            << QStringList({"x=2", "x=2"});
        // The malformed 7 becomes a default entry and is not dropped, so the list keeps its length
        // and positions.
        QTest::newRow("listed, malformed element kept")
            << R"({"role_limits": [{"role": "a", "max_output_tokens": 5}, 7],
                   "limits": {"max_output_tokens": 1}})"
            << QStringList({"a=5", "=0"});
        // An empty limits object yields no entries, not a zero limit for role "a".
        QTest::newRow("neither") << R"({"roles": ["a"], "limits": {}})" << QStringList();
    }

    void catalogRoleLimits()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, limits);
        QCOMPARE(
            limitSummaries(OrvexResearchCatalog::fromJson(jsonObject(json)).roleLimits), limits);
    }

    void roleLimitTimeout_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("seconds");
        // Milliseconds are cut down to whole seconds without rounding: 90500 gives 90, and 1999 in
        // the next row gives 1.
        QTest::newRow("from milliseconds") << R"({"max_call_timeout_ms": 90500})" << qint64(90);
        QTest::newRow("null seconds") << R"({"stage_timeout_seconds": null,
                                              "max_call_timeout_ms": 1999})"
                                      << qint64(1);
        // Unreadable text still occupies the key and gives 0, so the valid milliseconds are not
        // used. A null, as in the row above, does let them through.
        QTest::newRow("unreadable seconds")
            << R"({"stage_timeout_seconds": "soon", "max_call_timeout_ms": 90500})" << qint64(0);
        QTest::newRow("seconds") << R"({"stage_timeout_seconds": 30})" << qint64(30);
    }

    void roleLimitTimeout()
    {
        QFETCH(QString, json);
        QFETCH(qint64, seconds);
        QCOMPARE(OrvexResearchRoleLimit::fromJson(jsonObject(json)).stageTimeoutSeconds, seconds);
    }

    void catalogReadsRevisionsAndModels()
    {
        // A null catalog_revision gives way to revision, but the number under
        // price_snapshot_revision blocks price_revision and reads as empty text.
        const auto catalog = OrvexResearchCatalog::fromJson(jsonObject(R"({
            "catalog_revision": null, "revision": "c2", "price_snapshot_revision": 4,
            "price_revision": "p9", "roles": ["fundamentals", 3, "market"],
            "presets": [{"id": "fast"}, "broken"], "models": [{"id": "m"}],
            "role_limits": [{"role": "market", "max_context_tokens": 1000}]})"));
        QCOMPARE(catalog.catalogRevision, "c2");
        QCOMPARE(catalog.priceSnapshotRevision, "");
        QCOMPARE(catalog.roles, QStringList({"fundamentals", "market"}));
        QCOMPARE(catalog.presets.size(), 2);
        // The broken preset keeps its slot with an unknown id, which is why the size above is 2.
        QCOMPARE(catalog.presets[1].id, OrvexResearchPresetId::unknown);
        // The model names no roles of its own, so it inherits the catalog's list, from which the
        // number 3 is already gone.
        QCOMPARE(catalog.models[0].allowedRoles, catalog.roles);
        QCOMPARE(catalog.roleLimits[0].maxInputTokens, 1000);
    }
};

ORVEX_TEST_MAIN(ResearchCatalogTest)
#include "tst_research_catalog.moc"
