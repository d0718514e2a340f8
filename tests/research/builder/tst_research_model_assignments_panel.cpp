/*
 * Tests for the panel that lets a user pick a model for a research role, and for the function that
 * works out one role's heading, bounds and alternates. Each test starts from panelValues() and may
 * change its copy before handing it over, so an edit to that fixture moves expected texts and menu
 * indexes in several tests. Widgets are found by object name, with the role as suffix, which makes
 * those names part of what is checked. A choice and a reset leave the panel through callbacks, and
 * new state goes in through setValues().
 */
#include "app/research/builder/orvex_research_model_assignments_panel.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

using Chosen = std::pair<QString, std::optional<OrvexResearchRoleOverride>>;

// Three roles: fundamentals planned on an offered model, market on one the catalog lacks, bull
// on an offered model with alternates.
OrvexResearchModelAssignmentsValues panelValues()
{
    OrvexResearchModelAssignmentsValues values;
    // Model b is disabled, so acme/a is the one model the menus can offer. The limits name bull
    // alone, and give no output bound.
    values.catalog = OrvexResearchCatalog::fromJson(jsonObject(R"({
        "roles": ["fundamentals", "market", "bull"],
        "role_limits": [{"role": "bull", "max_input_tokens": 1234567, "max_call_timeout_ms": 90500}],
        "models": [
            {"id": "a", "provider": "acme", "display_name": "Acme A", "enabled": true,
             "structured_outputs": true},
            {"id": "b", "provider": "acme", "enabled": false, "structured_outputs": true}]})"));
    // The bull plan writes its model as the bare id "a", yet the menu must still show it as Acme A
    // (acme/a). The low reasoning effort is carried along when a model is chosen for fundamentals.
    values.preset = OrvexResearchPreset::fromJson(jsonObject(R"({"id": "balanced", "roles": {
        "fundamentals": {"model": "acme/a", "settings": {"reasoning_effort": "low"}},
        "market": {"model": "gone/x"},
        "bull": {"model": "a", "fallbacks": ["acme/b", "c"]}}})"));
    return values;
}

// Marks disabled entries with " [off]", so one list comparison covers text, order and enabled
// state. The tests open the menu before calling this.
QStringList choiceTexts(const CompactDropdown *dropdown)
{
    QStringList texts;
    for (const QAction *action : dropdown->menu()->actions())
        texts.append(action->text() + (action->isEnabled() ? "" : " [off]"));
    return texts;
}

} // namespace

class ResearchModelAssignmentsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void boundsPreferThePreflight()
    {
        OrvexResearchModelAssignmentsValues values = panelValues();
        // The role asked for is "bull_researcher" while the catalog and preset say "bull", so the
        // lookup has to treat the two as one. With no resolved role the bounds come from the
        // catalog, and 90500 ms reads as 90s because the half second is dropped.
        const auto fromCatalog
            = orvexResearchRoleAssignment(values.catalog, values.preset, {}, {}, "bull_researcher");
        QCOMPARE(fromCatalog.heading, "Bull case model");
        QCOMPARE(fromCatalog.boundsText, "Context 1,234,567 tok \u00b7 Timeout 90s");
        QCOMPARE(
            fromCatalog.fallbacksText, "Approved alternates: acme/b, c. Used only if you opt in.");

        // A resolved role wins field by field. Its 1000 input tokens replace the catalog's
        // 1,234,567 and its alternate z replaces acme/b and c, while the timeout it leaves unset
        // still comes from the catalog. The spaces around the role text must not stop the match.
        OrvexResearchResolvedRole resolved;
        resolved.roleText = " bull ";
        resolved.maxOutputTokens = 2000;
        resolved.maxInputTokens = 1000;
        resolved.fallbackModels = {"z"};
        const auto fromServer = orvexResearchRoleAssignment(
            values.catalog, values.preset, {resolved}, {}, "bull_researcher");
        QCOMPARE(
            fromServer.boundsText, "Context 1,000 tok \u00b7 Output 2,000 tok \u00b7 Timeout 90s");
        QCOMPARE(fromServer.fallbacksText, "Approved alternates: z. Used only if you opt in.");
    }

    void expandsWithOverridesAndToggles()
    {
        OrvexResearchModelAssignmentsValues values = panelValues();
        OrvexResearchModelAssignments collapsed(values, {}, {});
        collapsed.show();
        QVERIFY(!collapsed.isExpanded());
        // The row does not exist until the panel is expanded, whereas the chip is there from the
        // start and merely hidden.
        QVERIFY(!collapsed.findChild<QWidget *>("orvex-research-role-assignment-bull"));
        QVERIFY(!collapsed.findChild<KitChip *>()->isVisible());
        QTest::mouseClick(collapsed.findChild<QWidget *>("orvex-research-model-assignments-toggle"),
            Qt::LeftButton);
        QVERIFY(collapsed.isExpanded());
        QVERIFY(collapsed.findChild<QWidget *>("orvex-research-role-assignment-bull")->isVisible());
        // Nothing is overridden, so the reset button stays hidden even in the expanded panel.
        QVERIFY(!collapsed.findChild<KitButton *>("orvex-research-model-assignments-reset")
                     ->isVisible());

        // An override present at construction opens the panel without a click and counts in the
        // chip, even though the catalog lacks its model.
        values.roleOverrides.insert("bull", {"old/model", {}});
        OrvexResearchModelAssignments expanded(values, {}, {});
        expanded.show();
        QVERIFY(expanded.isExpanded());
        QCOMPARE(expanded.findChild<KitChip *>()->text(), "1 custom");
        QVERIFY(expanded.findChild<KitChip *>()->isVisible());
    }

    void offersCompatibleModelsAndKeepsAnUnavailableOverride()
    {
        OrvexResearchModelAssignmentsValues values = panelValues();
        // The override keeps its own spaces, which is why the expected label has two blanks before
        // "(unavailable)". It comes after the preset entry at 0 and Acme A at 1, so the selected
        // index is 2.
        values.roleOverrides.insert("bull", {" old/model ", {}});
        values.roleOverrides.insert("fundamentals", {"a", {}});
        OrvexResearchModelAssignments panel(values, {}, {});
        panel.show();

        auto *bull = panel.findChild<CompactDropdown *>("orvex-research-model-select-bull");
        bull->openMenu();
        QCOMPARE(choiceTexts(bull),
            QStringList(
                {"Preset: Acme A (acme/a)", "Acme A (acme/a)", " old/model  (unavailable) [off]"}));
        QCOMPARE(bull->selectedIndex(), 2);

        auto *fundamentals
            = panel.findChild<CompactDropdown *>("orvex-research-model-select-fundamentals");
        QCOMPARE(fundamentals->selectedIndex(), 1); // "a" matches the model by id

        // The missing preset model turns off its own entry but leaves Acme A to choose, so the
        // no-models note stays hidden.
        auto *market = panel.findChild<CompactDropdown *>("orvex-research-model-select-market");
        market->openMenu();
        QCOMPARE(choiceTexts(market),
            QStringList({"Preset: gone/x (unavailable) [off]", "Acme A (acme/a)"}));
        QVERIFY(!panel.findChild<QWidget *>("orvex-research-role-no-models-market")->isVisible());
    }

    void choosingCallsBackAndResetDropsAll()
    {
        OrvexResearchModelAssignmentsValues values = panelValues();
        values.roleOverrides.insert("market", {"acme/a", {}});
        QList<Chosen> chosen;
        int resets = 0;
        OrvexResearchModelAssignments panel(
            values,
            [&](const QString &role, const std::optional<OrvexResearchRoleOverride> &choice) {
                chosen.append({role, choice});
            },
            [&] { ++resets; });
        panel.show();

        auto *fundamentals
            = panel.findChild<CompactDropdown *>("orvex-research-model-select-fundamentals");
        fundamentals->openMenu();
        fundamentals->menu()->actions().at(1)->trigger();
        // Entry 1 is Acme A. The override it produces must hold the preset's settings for the role
        // as well as the model, or the choice would lose the low reasoning effort.
        OrvexResearchModelSettings planned;
        planned.reasoningEffort = "low";
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].first, "fundamentals");
        QCOMPARE(chosen[0].second, (OrvexResearchRoleOverride {"acme/a", planned}));

        auto *market = panel.findChild<CompactDropdown *>("orvex-research-model-select-market");
        market->openMenu();
        // The preset entry is off because gone/x is unavailable, and a disabled QAction ignores
        // trigger(), so it is enabled first. Going back to the preset is reported as std::nullopt,
        // not as an override naming gone/x.
        market->menu()->actions().at(0)->setEnabled(true);
        market->menu()->actions().at(0)->trigger();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen[1], Chosen("market", std::nullopt));

        QTest::mouseClick(
            panel.findChild<KitButton *>("orvex-research-model-assignments-reset"), Qt::LeftButton);
        QCOMPARE(resets, 1);

        // In a disabled panel the reset click must not reach the callback, so the count stays at
        // 1.
        values.enabled = false;
        panel.setValues(values);
        QVERIFY(
            !panel.findChild<CompactDropdown *>("orvex-research-model-select-bull")->isActive());
        QTest::mouseClick(
            panel.findChild<KitButton *>("orvex-research-model-assignments-reset"), Qt::LeftButton);
        QCOMPARE(resets, 1);
    }

    void refreshKeepsRowsInPlace()
    {
        OrvexResearchModelAssignmentsValues values = panelValues();
        values.roleOverrides.insert("bull", {"acme/a", {}});
        OrvexResearchModelAssignments panel(values, {}, {});
        panel.show();
        // Both pointers are compared again after setValues(): the same address means the widget
        // was updated in place and not built anew.
        auto *row = panel.findChild<QWidget *>("orvex-research-role-assignment-bull");
        auto *dropdown = panel.findChild<CompactDropdown *>("orvex-research-model-select-bull");

        OrvexResearchResolvedRole resolved;
        resolved.roleText = "bull";
        resolved.maxOutputTokens = 700;
        values.resolvedRoles = {resolved};
        panel.setValues(values);
        QCOMPARE(panel.findChild<QWidget *>("orvex-research-role-assignment-bull"), row);
        QCOMPARE(panel.findChild<CompactDropdown *>("orvex-research-model-select-bull"), dropdown);

        // This update changes the set of roles, not just their values. The bull row must survive
        // it, and the new sentiment row shows its no-models note because the catalog's model list
        // is now empty.
        values.selectedAnalysts = {"sentiment"};
        values.catalog = OrvexResearchCatalog::fromJson(jsonObject(
            R"({"roles": ["fundamentals", "market", "bull", "sentiment"], "models": []})"));
        values.preset.roles.append(
            std::pair(QStringLiteral("sentiment"), OrvexResearchRolePlan {}));
        panel.setValues(values);
        QCOMPARE(panel.findChild<QWidget *>("orvex-research-role-assignment-bull"), row);
        QVERIFY(panel.findChild<QWidget *>("orvex-research-role-no-models-sentiment")->isVisible());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, as the
// next line does.
ORVEX_TEST_MAIN(ResearchModelAssignmentsPanelTest)
#include "tst_research_model_assignments_panel.moc"
