/*
 * Checks how research roles are matched with plans, limits and models when one role may be spelled
 * in more than one way. Most fixtures are short JSON texts run through the same fromJson functions
 * that read catalogs and presets, so a change in parsing can fail these tests too. The first tests
 * settle spellings, labels and lookups; the later ones build on them to filter the models a role
 * may use and to list the roles of a run in order.
 */
#include "app/research/builder/orvex_research_model_assignments.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Fills in identity only, which is enough for the target and label tests. The compatibility tests
// need flags and limits and build their models from JSON instead.
OrvexResearchModelEntry assignableModel(const QString &id, const QString &provider)
{
    OrvexResearchModelEntry model;
    model.id = id;
    model.provider = provider;
    return model;
}

// The text is inserted unquoted, so it must itself be a JSON object keyed by role name; "{}" gives
// a preset that plans nothing.
OrvexResearchPreset presetPlanning(const QString &roles)
{
    return OrvexResearchPreset::fromJson(jsonObject(QStringLiteral("{\"roles\": %1}").arg(roles)));
}

OrvexResearchCatalog catalogOf(const QString &document)
{
    return OrvexResearchCatalog::fromJson(jsonObject(document));
}

// Keeps the order in which the models are returned, so comparing the ids checks the order as well
// as the selection.
QStringList compatibleIds(
    const OrvexResearchCatalog &catalog, const OrvexResearchPreset &preset, const QString &role)
{
    QStringList ids;
    for (const OrvexResearchModelEntry &model :
        compatibleOrvexResearchModels(catalog, preset, role))
        ids.append(model.id);
    return ids;
}

} // namespace

class ResearchModelAssignmentsTest : public QObject {
    Q_OBJECT
private slots:
    void roleSpellingsAndLabels_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("analyst");
        QTest::addColumn<bool>("required");
        // Either spelling of a role must give the same alias list in the same order. The order
        // matters to lookups that try the aliases one after another, as
        // planAndLimitFoundThroughAliases shows. The padding here checks trimming.
        QTest::newRow("market") << " market " << QStringList({"market", "technical_market"})
                                << "Market and technicals" << true << true;
        QTest::newRow("technical_market")
            << "technical_market" << QStringList({"market", "technical_market"})
            << "Market and technicals" << true << true;
        // An analyst that is not required; among the analysts in this table only market and
        // fundamentals are both.
        QTest::newRow("news_catalysts")
            << "news_catalysts" << QStringList({"news", "news_catalysts"}) << "News and catalysts"
            << true << false;
        QTest::newRow("bull") << "bull" << QStringList({"bull", "bull_researcher"}) << "Bull case"
                              << false << false;
        QTest::newRow("bear_researcher")
            << "bear_researcher" << QStringList({"bear", "bear_researcher"}) << "Bear case" << false
            << false;
        QTest::newRow("portfolio_translator")
            << "portfolio_translator" << QStringList({"proposal", "portfolio_translator"})
            << "Proposal" << false << false;
        QTest::newRow("final_chair")
            << "final_chair" << QStringList({"final_chair", "final_synthesizer"})
            << "Final synthesis" << false << false;
        QTest::newRow("fundamentals")
            << "fundamentals" << QStringList({"fundamentals"}) << "Fundamentals" << true << true;
        QTest::newRow("sentiment")
            << "sentiment" << QStringList({"sentiment"}) << "News sentiment" << true << false;
        QTest::newRow("valuation")
            << "valuation" << QStringList({"valuation"}) << "Valuation" << true << false;
        QTest::newRow("research_chair") << "research_chair" << QStringList({"research_chair"})
                                        << "Debate chair" << false << false;
        QTest::newRow("risk_officer")
            << "risk_officer" << QStringList({"risk_officer"}) << "Risk review" << false << false;
        // A role without a label of its own gets one from its key: trimmed, underscores turned
        // into spaces and the first letter raised. Its only alias is the trimmed key.
        QTest::newRow("unlisted") << " macro_strategist " << QStringList({"macro_strategist"})
                                  << "Macro strategist" << false << false;
        // A blank role still yields one alias, the empty string, and the label "Role", so callers
        // get neither an empty list nor an empty label.
        QTest::newRow("blank") << "   " << QStringList({""}) << "Role" << false << false;
    }

    void roleSpellingsAndLabels()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, aliases);
        QFETCH(QString, label);
        QFETCH(bool, analyst);
        QFETCH(bool, required);
        QCOMPARE(orvexResearchRoleAliases(role), aliases);
        QCOMPARE(orvexResearchRoleLabel(role), label);
        QCOMPARE(isOrvexResearchAnalystRole(role), analyst);
        QCOMPARE(isRequiredOrvexResearchAnalyst(role), required);
    }

    void resolveRoleKey_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("presetRoles");
        QTest::addColumn<QString>("resolved");
        // The preset takes precedence: the catalog lists exactly the spelling that was asked for,
        // yet the one the preset plans is returned.
        QTest::newRow("preset plans the long spelling") << "market"
                                                        << R"({"roles": ["market"]})"
                                                        << R"({"technical_market": {}})"
                                                        << "technical_market";
        QTest::newRow("preset plans the short spelling") << "technical_market"
                                                         << "{}"
                                                         << R"({"bull": {}, "market": {}})"
                                                         << "market";
        // The preset plans another role but neither spelling of this one, so the catalog's
        // spelling is used.
        QTest::newRow("catalog when the preset plans neither") << "news"
                                                               << R"({"roles": ["news_catalysts"]})"
                                                               << R"({"bull": {}})"
                                                               << "news_catalysts";
        QTest::newRow("neither: trimmed") << " market "
                                          << "{}"
                                          << "{}"
                                          << "market";
    }

    void resolveRoleKey()
    {
        QFETCH(QString, role);
        QFETCH(QString, catalog);
        QFETCH(QString, presetRoles);
        QFETCH(QString, resolved);
        const OrvexResearchCatalog listed = catalogOf(catalog);
        const OrvexResearchPreset preset = presetPlanning(presetRoles);
        QCOMPARE(resolveOrvexResearchRoleKey(role, &listed, &preset), resolved);
        // Does not depend on the row: with catalog and preset left out, the key is only trimmed.
        QCOMPARE(resolveOrvexResearchRoleKey(QStringLiteral(" bear ")), "bear");
    }

    void planAndLimitFoundThroughAliases()
    {
        // Both spellings are planned, with different models, so the model found tells which key
        // was matched.
        const OrvexResearchPreset preset = presetPlanning(
            R"({"technical_market": {"model": "long"}, "market": {"model": "short"}})");
        // The exact key is tried before the aliases. Going by alias order alone would find
        // "market" first and return "short".
        QCOMPARE(orvexResearchRolePlanFor(preset, "technical_market")->primaryModel, "long");
        // The untrimmed key has no exact plan; its aliases are tried in order.
        QCOMPARE(orvexResearchRolePlanFor(preset, " market ")->primaryModel, "short");
        QVERIFY(!orvexResearchRolePlanFor(preset, "bull"));

        // Limits are searched differently from plans: the first entry in catalog order that
        // matches any alias wins. The padded "bull_researcher" entry therefore beats the later
        // exact "bull", and the result is 1, not 2.
        const OrvexResearchCatalog catalog = catalogOf(R"({"role_limits": [
            {"role": " bull_researcher ", "max_output_tokens": 1},
            {"role": "bull", "max_output_tokens": 2}]})");
        QCOMPARE(orvexResearchRoleLimitFor(catalog, "bull")->maxOutputTokens, 1);
        QVERIFY(!orvexResearchRoleLimitFor(catalog, "bear"));
    }

    void modelTargetsAndLabels_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("targetKey");
        QTest::addColumn<QString>("label");
        // The key joins provider and id with a slash after trimming both, and the label adds the
        // key in brackets behind the display name.
        QTest::newRow("joined") << " large "
                                << " acme "
                                << "Acme Large"
                                << "acme/large"
                                << "Acme Large (acme/large)";
        // The id already begins with its provider, which must not be added twice to give
        // "acme/acme/large". The name equals the key, so the label does not repeat it in brackets.
        QTest::newRow("id names the provider") << "acme/large"
                                               << "acme"
                                               << "acme/large"
                                               << "acme/large"
                                               << "acme/large";
        // Without a provider the key is the bare id, with no leading slash. The name equals it
        // once trimmed, so the label is the key alone.
        QTest::newRow("no provider") << "large"
                                     << ""
                                     << " large "
                                     << "large"
                                     << "large";
        QTest::newRow("blank name") << "large"
                                    << "acme"
                                    << "  "
                                    << "acme/large"
                                    << "acme/large";
    }

    void modelTargetsAndLabels()
    {
        QFETCH(QString, id);
        QFETCH(QString, provider);
        QFETCH(QString, name);
        QFETCH(QString, targetKey);
        QFETCH(QString, label);
        OrvexResearchModelEntry model = assignableModel(id, provider);
        model.displayName = name;
        QCOMPARE(orvexResearchModelTargetKey(model), targetKey);
        QCOMPARE(orvexResearchModelDisplayLabel(model), label);
        // A model answers to its full key and to its id alone, and padding around either makes no
        // difference.
        QVERIFY(matchesOrvexResearchModel(model, u' ' + targetKey + u' '));
        QVERIFY(matchesOrvexResearchModel(model, id));
    }

    void blankTargetMatchesNothing()
    {
        // The model's own key is empty here too, so comparing the trimmed texts alone would report
        // a match.
        QVERIFY(!matchesOrvexResearchModel(assignableModel("", ""), "   "));
        // The ids agree but the provider differs. A target that names a provider must not match on
        // the id part only.
        QVERIFY(!matchesOrvexResearchModel(assignableModel("large", "acme"), "other/large"));
    }

    void compatibility_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("compatible");
        // A fragment without its closing brace, to which each row appends its extra fields; every
        // non-empty extra must therefore begin with a comma.
        const QString fit = R"("id": "m", "enabled": true, "structured_outputs": true)";
        auto row = [&](const char *name, const QString &extra, bool compatible) {
            QTest::newRow(name) << QStringLiteral("{%1%2}").arg(fit, extra) << compatible;
        };
        row("fit", "", true);
        // Written out in full, like the next row, because it has to leave out a field that the
        // shared fragment sets. A flag missing from the JSON counts as false and excludes the
        // model.
        QTest::newRow("disabled") << R"({"id": "m", "structured_outputs": true})" << false;
        QTest::newRow("no structured output") << R"({"id": "m", "enabled": true})" << false;
        // The allowed list is padded and uses the short spelling while the preset plans the long
        // one, so it has to be compared through the aliases.
        row("allowed under the alias", R"(, "allowed_roles": [" market "])", true);
        row("allowed other roles only", R"(, "allowed_roles": ["bull"])", false);
        // One token short of the 8'000 input tokens the role needs. A context of 0 in the next row
        // means the size is not known and excludes nothing.
        row("context below the role's input", R"(, "max_context_tokens": 7999)", false);
        row("context unknown", R"(, "max_context_tokens": 0)", true);
        row("output below the role's", R"(, "max_output_tokens": 1000)", false);
        // Exactly the role's 2'000 output tokens, so the limit is inclusive.
        row("output enough", R"(, "max_output_tokens": 2000)", true);
        row("effort not offered", R"(, "settings": {"allowed_reasoning_efforts": ["low"]})", false);
        row("effort offered", R"(, "settings": {"allowed_reasoning_efforts": ["low", "high"]})",
            true);
        row("budget above range",
            R"(, "settings": {"min_thinking_budget_tokens": 1024,
                              "max_thinking_budget_tokens": 4096})",
            false);
        // A maximum of 0 switches off the whole range check: the minimum of 9'000 lies above the
        // planned 5'000, yet the model stays.
        row("budget range unknown",
            R"(, "settings": {"min_thinking_budget_tokens": 9000,
                              "max_thinking_budget_tokens": 0})",
            true);
        // Minimum and maximum both equal the planned budget, which shows that both ends are
        // included.
        row("budget within range",
            R"(, "settings": {"min_thinking_budget_tokens": 5000,
                              "max_thinking_budget_tokens": 5000})",
            true);
    }

    void compatibility()
    {
        QFETCH(QString, model);
        QFETCH(bool, compatible);
        // The catalog lists the long spelling but keeps the limit under the short one. The limit
        // must be found through the aliases, or the rows on context and output size would wrongly
        // pass.
        const OrvexResearchCatalog catalog = catalogOf(QStringLiteral(R"({
            "roles": ["technical_market"],
            "role_limits": [{"role": "market", "max_input_tokens": 8000, "max_output_tokens": 2000}],
            "models": [%1]})")
                                                           .arg(model));
        // The effort and thinking budget come from the plan, stored under the long spelling while
        // "market" is asked for. Missing it would let in the models that the effort and budget
        // rows expect to be refused.
        const OrvexResearchPreset preset = presetPlanning(
            R"({"technical_market": {"settings": {"reasoning_effort": "high",
                                                  "thinking_budget_tokens": 5000}}})");
        QCOMPARE(compatibleIds(catalog, preset, "market"),
            compatible ? QStringList {"m"} : QStringList {});
    }

    void zeroLimitsExcludeNothing()
    {
        // Model a states an output limit of 0 against the role's 500 and would be dropped if 0
        // were taken literally. Model b states no sizes at all. Both stay, in catalog order.
        const OrvexResearchCatalog catalog = catalogOf(R"({
            "role_limits": [{"role": "bull", "max_input_tokens": 0, "max_output_tokens": 500}],
            "models": [{"id": "a", "enabled": true, "structured_outputs": true,
                        "max_context_tokens": 10, "max_output_tokens": 0},
                       {"id": "b", "enabled": true, "structured_outputs": true}]})");
        // The empty preset has no plan for the role, so no effort or thinking budget is required
        // of the models.
        QCOMPARE(compatibleIds(catalog, {}, "bull_researcher"), QStringList({"a", "b"}));
    }

    void selectedRoles_data()
    {
        QTest::addColumn<QString>("catalogRoles");
        QTest::addColumn<QString>("presetRoles");
        QTest::addColumn<QStringList>("analysts");
        QTest::addColumn<QStringList>("roles");
        // With no roles in catalog or preset a built-in list is used. The required analysts
        // fundamentals and market are in it although none was chosen; optional ones such as news
        // are left out.
        QTest::newRow("defaults without analysts")
            << "[]"
            << "{}" << QStringList()
            << QStringList({"fundamentals", "market", "bull", "bear", "research_chair", "proposal",
                   "risk_opportunity", "risk_conservative", "risk_neutral", "final_chair"});
        // Choosing the long spelling adds the role under its short key, since neither catalog nor
        // preset names it, and puts it in its usual place after market instead of at the end.
        QTest::newRow("defaults with an analyst alias")
            << "[]"
            << "{}" << QStringList({"news_catalysts"})
            << QStringList(
                   {"fundamentals", "market", "news", "bull", "bear", "research_chair", "proposal",
                       "risk_opportunity", "risk_conservative", "risk_neutral", "final_chair"});
        // The catalog says "market" but the preset plans "technical_market", so the planned key is
        // returned, still in the position of market.
        QTest::newRow("plan decides the spelling")
            << R"(["fundamentals", "market", "bull"])"
            << R"({"fundamentals": {}, "bull": {}, "technical_market": {}})" << QStringList()
            << QStringList({"fundamentals", "technical_market", "bull"});
        // Known roles come first in their fixed order and the others follow, sorted by text. The
        // padded and plain "zeta" become one entry and the empty name is dropped. Fundamentals and
        // market are not added, as the catalog lists roles but not these.
        QTest::newRow("unlisted keys last, by text")
            << R"([" zeta ", "sentiment", "alpha", "final_synthesizer", "zeta", ""])"
            << "{}" << QStringList({"sentiment"})
            << QStringList({"sentiment", "final_synthesizer", "alpha", "zeta"});
        // The preset's keys serve as the list and are put in the usual order, whatever order the
        // JSON has. Valuation is an optional analyst and is present because it was chosen.
        QTest::newRow("preset keys when the catalog names none")
            << "[]"
            << R"({"risk_officer": {}, "valuation": {}, "fundamentals": {}})"
            << QStringList({"valuation"})
            << QStringList({"fundamentals", "valuation", "risk_officer"});
    }

    void selectedRoles()
    {
        QFETCH(QString, catalogRoles);
        QFETCH(QString, presetRoles);
        QFETCH(QStringList, analysts);
        QFETCH(QStringList, roles);
        QCOMPARE(selectedOrvexResearchRoles(
                     catalogOf(QStringLiteral("{\"roles\": %1}").arg(catalogRoles)),
                     presetPlanning(presetRoles), analysts),
            roles);
    }
};

// As the test class lives in a .cpp file, its generated .moc is included after it to supply the
// meta-object code that finds the test slots.
ORVEX_TEST_MAIN(ResearchModelAssignmentsTest)
#include "tst_research_model_assignments.moc"
