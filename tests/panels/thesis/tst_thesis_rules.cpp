/*
 * Checks the rules behind thesis panels as plain function calls, with no session or backend:
 * showing values, building operations, validating criterion input, choosing metrics, tinting risk
 * cells and finding a symbol's panel. Inputs are mostly parsed from JSON literals. Operations are
 * compared as compact JSON text, so key order and the absence of extra keys are tested along with
 * the values. Two long expected strings are declared ahead of the class and defined after it.
 */
#include "app/panels/templates/panel_recipes.h"
#include "app/panels/thesis/thesis_rules.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Long expectations, defined after the test class.
QString keptDefinitionsOperation();
QString marginAlertOperation();

PanelTabRef thesisRulesTab(const char *document)
{
    // Id, title and revision are fixed and just the document varies, so a successful lookup by
    // symbol returns "t1".
    auto json = std::make_shared<boost::json::object>(boost::json::object {
        {"id", "t1"}, {"title", "T"}, {"revision", 1}, {"document", boost::json::parse(document)}});
    return PanelTab::fromJson(json);
}

// The maximum is stored even when the metric takes no window, which lets a test show that it then
// has no effect.
AlertMetric thesisRulesMetric(bool window, qint64 maxWindow)
{
    AlertMetric metric;
    metric.id = QStringLiteral("m");
    metric.window = window;
    metric.maxWindow = maxWindow;
    return metric;
}

} // namespace

class ThesisRulesTest : public QObject {
    Q_OBJECT
private slots:
    void valuesCarryTheirUnit_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        // A null value shows a bare dash; its unit is dropped.
        QTest::newRow("none") << "null"
                              << "%"
                              << "—";
        QTest::newRow("percent") << "12"
                                 << "%"
                                 << "12%";
        QTest::newRow("multiple") << "3.5"
                                  << "multiple"
                                  << "3.5×";
        QTest::newRow("no unit") << "7"
                                 << ""
                                 << "7";
        // Units other than % and × are set off by a space.
        QTest::newRow("other unit") << "9"
                                    << "days"
                                    << "9 days";
    }
    void valuesCarryTheirUnit()
    {
        QFETCH(QString, value);
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        const boost::json::value parsed = boost::json::parse(value.toStdString());
        QCOMPARE(thesisValue(&parsed, unit), shown);
    }

    void onlyTheSixDefinitionKeysAreSent()
    {
        // The input keys are shuffled on purpose: the output order comes from the operation, not
        // from the stored object. The null window is left out, and the second criterion gets no
        // made-up label, operator or threshold.
        const std::vector<boost::json::object> criteria {
            boost::json::parse(R"({"status": "tripped", "threshold": 30, "id": "a", "value": 3,
                "metric": "gross_margin", "label": "Margin", "operator": "lt", "window": null,
                "alert_rule": {"metric": "gross_margin"}})")
                .as_object(),
            boost::json::parse(R"({"id": "b", "metric": "drawdown", "window": 20})").as_object()};
        const QString kept = keptDefinitionsOperation();
        QCOMPARE(QString::fromStdString(compactJson(killCriteriaOperation("w1", criteria))), kept);
        const QString alert = marginAlertOperation();
        // The rule travels as a string inside the operation, so its JSON is serialised once by
        // itself and its quotes are escaped when the operation is written.
        const boost::json::object rule
            = boost::json::parse(R"({"metric": "m", "threshold": 2.5})").as_object();
        QCOMPARE(QString::fromStdString(compactJson(thesisAlertOperation(rule))), alert);
    }

    void criterionInputIsChecked_data()
    {
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("windowText");
        QTest::addColumn<bool>("accepted");
        // Both ends of the range, -1e13 and 1e13, are allowed; 1.0000001e13 lies 1000000 above the
        // top and is refused.
        QTest::newRow("largest threshold") << false << "1e13"
                                           << "" << true;
        QTest::newRow("smallest threshold") << false << "-1e13"
                                            << "" << true;
        QTest::newRow("beyond") << false << "1.0000001e13"
                                << "" << false;
        // Number parsers commonly accept "inf" and "nan", but JSON cannot write either. Since nan
        // compares false with both limits, a check that merely rejects values beyond them would
        // let it pass.
        QTest::newRow("infinite") << false << "inf"
                                  << "" << false;
        QTest::newRow("not a number") << false << "nan"
                                      << "" << false;
        QTest::newRow("empty") << false << ""
                               << "" << false;
        // The threshold is a valid 5 from here on, so the window alone decides: whole numbers from
        // 2 up to the metric's maximum of 500, both included.
        QTest::newRow("window 2") << true << "5"
                                  << "2" << true;
        QTest::newRow("window at the maximum") << true << "5"
                                               << "500" << true;
        QTest::newRow("window 1") << true << "5"
                                  << "1" << false;
        QTest::newRow("window past the maximum") << true << "5"
                                                 << "501" << false;
        QTest::newRow("window not whole") << true << "5"
                                          << "20.5" << false;
    }
    void criterionInputIsChecked()
    {
        QFETCH(bool, window);
        QFETCH(QString, threshold);
        QFETCH(QString, windowText);
        QFETCH(bool, accepted);
        // " Cut " must come back trimmed, and passing no id means a new criterion, which leaves
        // here without an id key.
        const std::optional<boost::json::object> result = killCriterionResult(
            thesisRulesMetric(window, 500), {" Cut ", "gt", threshold, windowText}, std::nullopt);
        QCOMPARE(result.has_value(), accepted);
        if (result) {
            QCOMPARE(result->at("label").as_string(), "Cut");
            QCOMPARE(result->contains("window"), window);
            QVERIFY(!result->contains("id"));
        }
    }

    void editingKeepsTheIdAndWindowsDefaultTo252()
    {
        // The window text "999" is past the maximum of 252, but this metric takes no window, so
        // the text is ignored instead of refused. An empty label is kept as an empty string.
        const auto result = killCriterionResult(
            thesisRulesMetric(false, 252), {"", "lt", "3", "999"}, boost::json::value("kc-1"));
        QCOMPARE(QString::fromStdString(compactJson(*result)),
            QStringLiteral(
                R"({"id":"kc-1","label":"","metric":"m","operator":"lt","threshold":3})"));
        // The default is the smaller of 252 and the metric's maximum: 500 gives 252, 60 gives 60.
        QCOMPARE(defaultThesisWindow(thesisRulesMetric(true, 500)), 252);
        QCOMPARE(defaultThesisWindow(thesisRulesMetric(true, 60)), 60);
    }

    void onlyNumericStatementAndPriceMetricsQualify()
    {
        // "a" passes without a kind because prices are numeric here, "b" falls on its source and
        // "c" on its date kind. The bare 7 is skipped without an error, leaving "a" and "d" in
        // catalogue order.
        const auto metrics = thesisMetrics(boost::json::parse(R"({"metrics": [
            {"id": "a", "source": "prices", "window": true, "max_window": 500},
            {"id": "b", "source": "calendar"},
            {"id": "c", "source": "financial_ratios", "kind": "date"},
            {"id": "d", "source": "income_statements", "kind": "number"}, 7]})")
                                               .as_object());
        QCOMPARE(metrics.size(), 2);
        QCOMPARE(metrics.at(0).maxWindow, 500);
        QCOMPARE(metrics.at(1).id, QStringLiteral("d"));
        // A catalogue with no usable metric is a failure, not an empty list.
        QVERIFY_THROWS_EXCEPTION(ApiFailure,
            thesisMetrics(
                boost::json::parse(R"({"metrics": [{"source": "calendar"}]})").as_object()));
    }

    void riskCellsTintFromSix()
    {
        // Multiplying the two levels gives 6 for the tinted cells, against 4 and 3 for the plain
        // ones.
        QVERIFY(riskCellTinted(2, 3));
        QVERIFY(riskCellTinted(3, 2));
        QVERIFY(!riskCellTinted(2, 2));
        QVERIFY(!riskCellTinted(1, 3));
    }

    // A stored symbol with blanks finds its panel instead of a second one being made.
    void thesisSymbolsAreTrimmedAndUpperCased()
    {
        // The first widget's symbol is blank and the second has none, so the panel's default "
        // alpn " is used and cleaned up.
        const PanelTabRef fromDefaults = thesisRulesTab(R"({"defaults": {"symbol": " alpn "},
            "widgets": [{"id": "w0", "type": "kill_criteria", "symbol": "  "},
                        {"id": "w1", "type": "kill_criteria"}]})");
        QCOMPARE(thesisSymbol(*fromDefaults), QStringLiteral("ALPN"));
        QCOMPARE(thesisTabForSymbol({fromDefaults}, QStringLiteral("alpn")), QStringLiteral("t1"));
        // A risk matrix does not lend its symbol to the panel when there is no kill-criteria
        // widget or default.
        const PanelTabRef none = thesisRulesTab(
            R"({"widgets": [{"id": "w1", "type": "risk_matrix", "symbol": "A"}]})");
        QCOMPARE(thesisSymbol(*none), std::nullopt);
        // The symbol matches, but an archived panel is passed over.
        const PanelTabRef archived = thesisRulesTab(R"({"archived": true,
            "widgets": [{"id": "w1", "type": "kill_criteria", "symbol": "ALPN"}]})");
        QCOMPARE(thesisTabForSymbol({archived}, QStringLiteral("ALPN")), std::nullopt);
    }
};

namespace {

QString keptDefinitionsOperation()
{
    // Adjacent literals join without whitespace, matching the compact output; a space added here
    // would break the comparison.
    return QString::fromUtf8(
        R"j({"op":"update_kill_criteria","widget_id":"w1","criteria":[)j"
        R"j({"id":"a","label":"Margin","metric":"gross_margin","operator":"lt","threshold":30},)j"
        R"j({"id":"b","metric":"drawdown","window":20}]})j");
}

QString marginAlertOperation()
{
    // In a raw literal the backslashes are real characters, the same ones that escaping the nested
    // rule produces.
    return QString::fromUtf8(
        R"j({"op":"create_alert","kind":"data","rule_json":"{\"metric\":\"m\",\"threshold\":2.5}"})j");
}

} // namespace

ORVEX_TEST_MAIN(ThesisRulesTest)
#include "tst_thesis_rules.moc"
