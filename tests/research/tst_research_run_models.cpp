/*
 * Decodes run views, configurations, stages, history pages and viewer access from JSON and checks
 * aliases, defaults and what happens to mistyped values. Where a model is also written back, the
 * serialized text is compared whole, so names, order and omitted keys all count. Several models
 * keep the raw text next to the enum read from it; that lets an unknown value survive a round
 * trip. Entries that are not objects still produce a default item, so lists keep their length.
 */
#include "app/research/orvex_research_history.h"
#include "app/research/orvex_research_json.h"
#include "app/research/orvex_research_run_config.h"
#include "app/research/orvex_research_run_view.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/orvex_research_viewer_access.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Boost.JSON keeps object keys in insertion order, so comparing this text also checks the order in
// which toJson() adds them.
QString encoded(const json::Object &object)
{
    return QString::fromStdString(boost::json::serialize(object));
}

QDateTime utcHour(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC);
}

} // namespace

class ResearchRunModelsTest : public QObject {
    Q_OBJECT
private slots:
    void runViewReadsAliasesAndNesting()
    {
        // One document mixes aliased keys, nested groups and values of the wrong type, so the
        // checks below also show which source wins when several are present.
        const OrvexResearchRunView run = OrvexResearchRunView::fromJson(jsonObject(R"({
            "id": "r1", "status": "cancelled", "validity": "valid",
            "recommendation": "hold", "end_reason": "timeout",
            "config": {"symbol": "ACME", "preset": {"id": "deep", "version": "3"},
                       "horizon": {"style": "investing", "duration": 6, "unit": "months"}},
            "model_plan": {"a": 1}, "price_revision": "p7", "preset_version": "9",
            "generation": 7, "event_cursor": "12", "effective_budget": 500,
            "accounting": {"actual_cost_micro_usd": 40, "accounting_quarantined": true},
            "artifact_ids": ["a1", 3, "a2"],
            "created_at": "2024-03-01T10:00:00Z", "completed_at": "",
            "stage_counts": {"done": 3, "queued": "4", "odd": "many", "half": 2.9},
            "lifetime_attempts": null, "max_lifetime_attempts": "5"})"));
        // There is no symbol at the top level; it is taken from the config.
        QCOMPARE(run.symbol, "ACME");
        QCOMPARE(run.status, OrvexResearchRunStatus::canceled);
        // The enum folds the spelling with two l's into canceled, while the raw text stays as
        // sent.
        QCOMPARE(run.rawStatus, "cancelled");
        QCOMPARE(run.validity, OrvexResearchValidityState::valid);
        QCOMPARE(run.recommendation, OrvexResearchRecommendationStatus::hold);
        QCOMPARE(run.terminalCategory, OrvexResearchErrorCategory::timeout);
        // The mode is absent and reads as unknown here, whereas a history entry without one reads
        // as refresh.
        QCOMPARE(run.inputMode, OrvexResearchInputMode::unknown);
        QCOMPARE(run.config.presetId, OrvexResearchPresetId::deep);
        QCOMPARE(run.config.horizon.unit, OrvexResearchHorizonUnit::months);
        QCOMPARE(run.resolvedPlan.size(), 1u);
        QCOMPARE(run.versions.priceSnapshotRevision, "p7");
        // The preset's id comes from the nested config, but the top-level preset_version wins over
        // the nested version: 9, not 3.
        QCOMPARE(run.versions.presetId, "deep");
        QCOMPARE(run.versions.presetVersion, "9");
        QCOMPARE(run.generation, OrvexResearchIntegerView::of(7));
        // The revision is filled from event_cursor, which may be sent as text.
        QCOMPARE(run.revision.value, 12);
        // Groups sent nested read only their own keys.
        QVERIFY(!run.accounting.effectiveCapMicroUsd);
        QCOMPARE(run.config.budgetCapMicroUsd, 0);
        QCOMPARE(run.accounting.actualCostMicroUsd, 40);
        QVERIFY(run.accounting.quarantined);
        // Without a final_artifact_id the last string in artifact_ids is used; the number between
        // the two ids is skipped.
        QCOMPARE(run.finalArtifactId, "a2");
        // The cutoff, the deadline and the update time are all absent and fall back to the
        // creation time, in the raw text as well as in the parsed value.
        QCOMPARE(run.rawEvidenceCutoff, "2024-03-01T10:00:00Z");
        QCOMPARE(run.rawDeadlineAt, run.rawCreatedAt);
        QCOMPARE(run.rawUpdatedAt, run.rawCreatedAt);
        for (const QDateTime &time : {run.evidenceCutoff, run.deadlineAt, run.updatedAt})
            QCOMPARE(time, utcHour(2024, 3, 1, 10));
        // An empty completion time keeps its empty raw text but gives no parsed time, so test
        // completedAt, not the raw field, to see whether the run has ended.
        QCOMPARE(run.rawCompletedAt, "");
        QVERIFY(!run.completedAt);
        QStringList counts;
        for (const auto &[name, count] : run.stageCounts)
            counts.append(name + u'=' + QString::number(count));
        // Counts keep the document's order. Text is read as a number, "many" becomes 0 and 2.9 is
        // cut to 2.
        QCOMPARE(counts, QStringList({"done=3", "queued=4", "odd=0", "half=2"}));
        QVERIFY(!run.lifetimeAttempts);
        QCOMPARE(run.maxLifetimeAttempts->value, 5);
        QVERIFY(run.isTerminal());
    }

    void runViewDefaults_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("empty") << "{}";
        // Values of the wrong type behave like missing ones: the numeric final id and the empty
        // list give no final artifact, and the capital letter makes the status unknown.
        QTest::newRow("config a text") << R"({"config": "x", "symbol": 3, "status": "Cancelled",
            "artifact_ids": [], "final_artifact_id": 4})";
    }

    void runViewDefaults()
    {
        QFETCH(QString, json);
        const OrvexResearchRunView run = OrvexResearchRunView::fromJson(jsonObject(json));
        QCOMPARE(run.status, OrvexResearchRunStatus::unknown);
        QVERIFY(!run.finalArtifactId);
        QVERIFY(!run.recommendation && !run.terminalCategory && !run.completedAt);
        // With no creation time to fall back on, all four required times end at the epoch.
        for (const QDateTime &time :
            {run.createdAt, run.evidenceCutoff, run.deadlineAt, run.updatedAt})
            QCOMPARE(time, research::epochUtc());
        // A missing generation shows "0" as text but has no value, which keeps it apart from a
        // generation of zero that was really sent.
        QCOMPARE(run.generation.exact, "0");
        QVERIFY(!run.generation.value);
    }

    void runViewReadsFlatConfig()
    {
        // Without a config object the same settings are read from the run itself. The preset may
        // then be plain text, and an explicit final_artifact_id wins over the list.
        const OrvexResearchRunView run = OrvexResearchRunView::fromJson(
            jsonObject(R"({"symbol": "ZED", "preset": "fast", "final_artifact_id": "f",
                "artifact_ids": ["x"], "budget_cap_micro_usd": "25"})"));
        QCOMPARE(run.config.symbol, "ZED");
        QCOMPARE(run.config.presetId, OrvexResearchPresetId::fast);
        QCOMPARE(run.config.budgetCapMicroUsd, 25);
        QCOMPARE(run.finalArtifactId, "f");
    }

    void roleOverrides_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("encoded");
        // In memory the model id carries its provider in front; on the wire the two are separate.
        // A prefix already there is not added again, so this does not become acme/acme/m1.
        QTest::newRow("prefixed model kept") << R"({"provider": "acme", "model": "acme/m1"})"
                                             << "acme/m1"
                                             << R"({"provider":"acme","model":"m1"})";
        QTest::newRow("provider put in front") << R"({"provider": "acme", "model": "m1"})"
                                               << "acme/m1"
                                               << R"({"provider":"acme","model":"m1"})";
        // An empty provider adds no prefix and no slash, and it is written back as empty.
        QTest::newRow("empty provider") << R"({"provider": "", "model": "m1"})"
                                        << "m1"
                                        << R"({"provider":"","model":"m1"})";
        // Only the first slash separates the provider, so the model name may contain further ones:
        // a/b/c gives a and b/c.
        QTest::newRow("split at the first slash") << R"({"model": "a/b/c"})"
                                                  << "a/b/c"
                                                  << R"({"provider":"a","model":"b/c"})";
    }

    void roleOverrides()
    {
        QFETCH(QString, json);
        QFETCH(QString, modelId);
        QFETCH(QString, encoded);
        const OrvexResearchRoleOverride roleOverride
            = OrvexResearchRoleOverride::fromJson(jsonObject(json));
        QCOMPARE(roleOverride.modelId, modelId);
        // The leading colons are needed: the fetched variable of the same name hides the helper
        // function inside this slot.
        QCOMPARE(::encoded(roleOverride.toJson()), encoded);
    }

    void configEncodesInWireOrder()
    {
        // The input lists its keys in a different order from the expected text, which shows that
        // the encoder sets the order and does not copy it.
        const OrvexResearchRunConfig config = OrvexResearchRunConfig::fromJson(jsonObject(R"({
            "question": "Why?", "fallback_policy": "something_new",
            "role_overrides": {"valuation": {"provider": "p", "model": "v",
                                             "settings": {"temperature": 0.5, "seed": "3",
                                                          "reasoning_effort": ""}},
                               "fundamentals": {"provider": "p", "model": "f"},
                               "risk_officer": 5},
            "max_budget_micro_usd": 9, "analysts": ["valuation", 2, "sentiment"],
            "preset": {"id": "balanced"}, "symbol": "ACME",
            "horizon": {"unit": "days", "duration": "5", "style": "trading"}})"));
        QCOMPARE(config.roleOverrides.value("valuation").settings.seed, 3);
        // An override that is not an object still leaves an entry, with empty provider and model,
        // and it is written back that way.
        QCOMPARE(config.roleOverrides.value("risk_officer").modelId, "");
        // An unrecognised policy is unknown as an enum, yet its raw text goes back out unchanged
        // in the encoding below.
        QCOMPARE(config.fallbackPolicy, OrvexResearchFallbackPolicy::unknown);
        // The cap was read under max_budget_micro_usd and is written under budget_cap_micro_usd.
        // Role overrides come out sorted by key with just provider and model, without the settings
        // read above, and the number among the analysts is gone.
        QCOMPARE(encoded(config.toJson()),
            R"({"symbol":"ACME","horizon":{"style":"trading","duration":5,"unit":"days"},)"
            R"("preset":{"id":"balanced","version":""},"analysts":["valuation","sentiment"],)"
            R"("role_overrides":{"fundamentals":{"provider":"p","model":"f"},)"
            R"("risk_officer":{"provider":"","model":""},"valuation":{"provider":"p","model":"v"}},)"
            R"("budget_cap_micro_usd":9,"fallback_policy":"something_new","question":"Why?"})");
        // A clone request is the config's own object with two more keys added at the end, so a
        // change to the config's encoding changes this one as well.
        const OrvexResearchCloneRequest clone {config, "rev-1", "saved"};
        QVERIFY(encoded(clone.toJson())
                    .endsWith(
                        R"("question":"Why?","preflight_revision":"rev-1","input_mode":"saved"})"));
    }

    void modelSettingsEncodeWhatIsSet()
    {
        // Settings are left out when unset: the empty effort and the top_p sent as text are both
        // dropped, since doubles are not read from text. The reasoning_max_tokens key is written
        // back as thinking_budget_tokens.
        const OrvexResearchModelSettings settings
            = OrvexResearchModelSettings::fromJson(jsonObject(R"({"seed": 4,
                "reasoning_max_tokens": 100, "reasoning_effort": "", "top_p": "0.9",
                "structured_output_mode": "json", "temperature": 1})"));
        // The integer 1 is stored as a double, and Boost.JSON writes that as 1E0.
        QCOMPARE(encoded(settings.toJson()),
            R"({"temperature":1E0,"thinking_budget_tokens":100,"structured_output_mode":"json","seed":4})");
        QCOMPARE(encoded(OrvexResearchModelSettings {}.toJson()), "{}");
    }

    void horizonsCompareByWire()
    {
        const auto horizon = OrvexResearchHorizon::fromJson(
            jsonObject(R"({"style": "investing", "duration": 2, "unit": "fortnights"})"));
        QCOMPARE(horizon.unit, OrvexResearchHorizonUnit::unknown);
        QCOMPARE(
            encoded(horizon.toJson()), R"({"style":"investing","duration":2,"unit":"fortnights"})");
        OrvexResearchHorizon other = horizon;
        QCOMPARE(qHash(other), qHash(horizon));
        // Only the raw text changes here; the enum is unknown in both. Comparing by enum alone
        // would treat two different unknown units as equal.
        other.rawUnit = "weeks";
        QVERIFY(other != horizon);
    }

    void stages()
    {
        const OrvexResearchStagePage page = OrvexResearchStagePage::fromJson(jsonObject(R"({
            "stages": [
              {"id": "s1", "node_key": "analyst.valuation", "role": "valuation",
               "mandatory": false, "status": "cancelled", "attempts": 2, "max_attempts": "3",
               "committed_artifact_id": "a9", "error_category": "timeout",
               "ready_at": "2024-03-01T08:00:00", "prerequisites": ["evidence", 1]},
              {"mandatory": "false", "node_key": "Debate"},
              7]})"));
        // The bare 7 is not an object but still yields a stage, so indexes match those in the
        // document.
        QCOMPARE(page.stages.size(), 3);
        const OrvexResearchStageView &first = page.stages[0];
        QCOMPARE(first.nodeKey, OrvexResearchNodeKey::analystValuation);
        QCOMPARE(first.role, OrvexResearchRoleId::valuation);
        // Only a JSON false makes a stage optional. The second entry sends the text "false" and
        // stays mandatory, as does one without the key.
        QVERIFY(!first.mandatory);
        QCOMPARE(first.status, OrvexResearchStageStatus::canceled);
        QCOMPARE(first.attempts.value, 2);
        QCOMPARE(first.maxAttempts.value, 3);
        QCOMPARE(first.currentArtifactId, "a9");
        QCOMPARE(first.lastErrorCategory, OrvexResearchErrorCategory::timeout);
        // There is no updated_at, so ready_at stands in for it, and its missing zone is read as
        // UTC.
        QCOMPARE(first.updatedAt, utcHour(2024, 3, 1, 8));
        QCOMPARE(first.prerequisites, QStringList({"evidence"}));
        QVERIFY(page.stages[1].mandatory);
        QCOMPARE(page.stages[1].nodeKey, OrvexResearchNodeKey::unknown);
        QCOMPARE(page.stages[2].id, "");
        QVERIFY(page.stages[2].mandatory && !page.stages[2].role);
    }

    void history()
    {
        const OrvexResearchRunHistoryPage page
            = OrvexResearchRunHistoryPage::fromJson(jsonObject(R"({"runs": [
                {"id": "a", "status": "succeeded", "config": {"preset": {"id": "fast"},
                 "horizon": {"unit": "years"}}, "created_at": "2024-03-01T09:00:00Z"},
                {"id": "b", "input_mode": "saved", "preset": "deep", "preset_id": "economy",
                 "horizon": "x", "cutoff": "2024-02-01T00:00:00Z"},
                3],
              "next_cursor": "c2"})"));
        QCOMPARE(page.runs.size(), 3);
        QCOMPARE(page.runs[0].presetId, OrvexResearchPresetId::fast);
        QCOMPARE(page.runs[0].horizon.unit, OrvexResearchHorizonUnit::years);
        // A history entry without an input mode counts as refresh, not unknown.
        QCOMPARE(page.runs[0].inputMode, OrvexResearchInputMode::refresh);
        // The cutoff falls back to the creation time. The second entry takes it from the shorter
        // key "cutoff" instead.
        QCOMPARE(page.runs[0].evidenceCutoff, utcHour(2024, 3, 1, 9));
        // When both keys are present, preset_id wins over preset.
        QCOMPARE(page.runs[1].presetId, OrvexResearchPresetId::economy);
        QCOMPARE(page.runs[1].inputMode, OrvexResearchInputMode::saved);
        QCOMPARE(page.runs[1].evidenceCutoff, utcHour(2024, 2, 1, 0));
        QCOMPARE(page.runs[2].id, "");
        QCOMPARE(page.runs[2].status, OrvexResearchRunStatus::unknown);
        // Unlike in the run view, a cutoff with nothing to fall back on stays empty and does not
        // become the epoch.
        QVERIFY(!page.runs[2].evidenceCutoff);
        QCOMPARE(page.nextCursor, "c2");
        QVERIFY(!OrvexResearchRunHistoryPage::fromJson(jsonObject("{}")).nextCursor);
    }

    void viewerAccess_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("research");
        // A user with an id counts as signed in even without the authenticated flag, and the id
        // may be a number.
        QTest::newRow("id without flag")
            << R"({"id": 4, "nav": {"orvex_research_enabled": true}})" << true << true;
        // An explicit false overrides the id. The next row is the reverse: a flag of true does not
        // make up for a missing id.
        QTest::newRow("authenticated false")
            << R"({"id": "u", "authenticated": false})" << false << false;
        QTest::newRow("no id") << R"({"authenticated": true})" << false << false;
        // The feature flag must be a JSON boolean; the text "true" does not switch research on.
        QTest::newRow("flag as text")
            << R"({"id": "u", "nav": {"orvex_research_enabled": "true"}})" << true << false;
    }

    void viewerAccess()
    {
        QFETCH(QString, user);
        QFETCH(bool, authenticated);
        QFETCH(bool, research);
        const json::Object object = jsonObject(user);
        const OrvexResearchViewerAccess access = OrvexResearchViewerAccess::fromUser(&object);
        QCOMPARE(access.authenticated, authenticated);
        QCOMPARE(access.researchEnabled, research);
        // A null user is allowed and gives the default access, so callers without a user need no
        // check of their own.
        QCOMPARE(OrvexResearchViewerAccess::fromUser(nullptr), OrvexResearchViewerAccess {});
    }
};

ORVEX_TEST_MAIN(ResearchRunModelsTest)
#include "tst_research_run_models.moc"
