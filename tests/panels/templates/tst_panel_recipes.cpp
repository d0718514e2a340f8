/*
 * Pins the exact operations that the panel recipe functions build, along with ticker clean-up,
 * comparison titles, refusal messages and the list of analyses offered. Recipes are plain JSON
 * arrays, so the tests turn both sides into compact text and compare the strings; any change in a
 * key, a value or the order of operations shows up as a difference. The expected side starts as
 * readable JSON and passes through the same serialiser. Refusals are exceptions whose message is
 * compared word for word.
 */
#include "app/panels/templates/panel_recipes.h"
#include "tests/support/test_main.h"

using namespace orvex;
namespace json = boost::json;

using RecipeCall = std::function<json::array()>;
// QTest::addColumn() and QFETCH() carry values as QVariant, which needs the std::function type
// registered as a metatype.
Q_DECLARE_METATYPE(RecipeCall)

namespace {

// Long expectations, defined after the test class.
QString qualityScreenRecipe();
QString alpnPeersRecipe();

QString recipeText(const json::array &operations)
{
    return QString::fromStdString(compactJson(operations));
}

// Parsing and serialising again removes the line breaks and indentation of the raw literals and
// prints numbers the same way as recipeText(), so the literals can be laid out freely.
QString expectedRecipe(const char *jsonText)
{
    return QString::fromStdString(compactJson(json::parse(jsonText)));
}

// Gives the message of the std::invalid_argument thrown by the recipe, or an empty string if
// nothing is thrown, which then fails the comparison with the expected sentence. Exceptions of
// other types pass through.
QString refusalOf(const std::function<void()> &recipe)
{
    try {
        recipe();
    } catch (const std::invalid_argument &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

} // namespace

class PanelRecipesTest : public QObject {
    Q_OBJECT
private slots:
    void tickersAreNormalised()
    {
        // Blanks are trimmed on both sides of the dollar sign: " $ msft " loses its outer blanks,
        // then "$", then the blank after it.
        QCOMPARE(panelTicker(QStringLiteral(" $ msft ")), QStringLiteral("MSFT"));
        QCOMPARE(panelTicker(QStringLiteral("$")), std::nullopt);
        QCOMPARE(panelTicker(QStringLiteral("   ")), std::nullopt);
        // Just one leading dollar sign is removed, so the second one survives.
        QCOMPARE(panelTicker(QStringLiteral("$$A")), QStringLiteral("$A"));
        // Duplicates are found after normalising: three spellings of AAPL become one, the empty
        // entry is dropped and the order of first appearance is kept.
        QCOMPARE(
            recipeTickers({"aapl", "AAPL", "$aapl", "", "msft"}), QStringList({"AAPL", "MSFT"}));
    }

    void compareTitlesFitSixtyCharacters_data()
    {
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("title");
        QTest::newRow("anchor alone") << QStringList {"ALPN"} << "ALPN"
                                      << "ALPN vs peers";
        QTest::newRow("two") << QStringList {"AAPL", "MSFT"} << ""
                             << "Compare AAPL vs MSFT";
        QTest::newRow("two with peers") << QStringList {"AAPL", "MSFT"} << "AAPL"
                                        << "Compare AAPL vs MSFT + peers";
        // All ten names would take 84 characters. Six take 8 for "Compare ", 24 for the tickers
        // and 20 for five " vs ", so 52, and " +4" makes 55. A seventh would give 60 before its "
        // +3", which is over the limit.
        QTest::newRow("ten four-letter tickers")
            << QStringList {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG", "HHHH", "IIII",
                   "JJJJ"}
            << ""
            << "Compare AAAA vs BBBB vs CCCC vs DDDD vs EEEE vs FFFF +4";
        QTest::newRow("none") << QStringList {} << ""
                              << "Compare";
        // With the 8 characters of "Compare " this ticker would reach 68, so not even one name
        // fits and the bare word is left, the same as for an empty list.
        QTest::newRow("one too long") << QStringList {QString(60, u'X')} << ""
                                      << "Compare";
    }
    void compareTitlesFitSixtyCharacters()
    {
        QFETCH(QStringList, companies);
        QFETCH(QString, anchor);
        QFETCH(QString, title);
        // The column holds a plain QString, so an empty anchor in a row stands for no anchor at
        // all.
        const QString made = compareTitle(
            companies, anchor.isEmpty() ? std::nullopt : std::optional<QString>(anchor));
        QCOMPARE(made, title);
        QVERIFY(made.size() <= 60);
    }

    void screenDefaultIsQualityCompounders()
    {
        const json::array operations = defaultRecipe(PanelTemplateKind::screen, {});
        const QString expected = qualityScreenRecipe();
        QCOMPARE(recipeText(operations), expected);
        // A screen recipe belongs to no workflow, unlike the comparison checked in
        // compareKeepsTenWithTheAnchorFirst().
        QCOMPARE(panelTemplateWorkflow(operations), std::nullopt);
        // Integers stay integers in the filters text.
        const json::array debt = screenTemplate(screenPresets().at(3));
        // The filters are JSON text inside a JSON string, hence the backslash before each quote in
        // the serialised recipe. The closing brace is part of the match, so 5.0 would fail it.
        QVERIFY(recipeText(debt).contains(QStringLiteral(R"(\"interest_coverage_min\":5})")));
        QCOMPARE(screenPresets().size(), 7);
    }

    void compareKeepsTenWithTheAnchorFirst()
    {
        // AAA to KKK, one company more than a comparison holds.
        QStringList eleven;
        for (char letter = 'A'; letter <= 'K'; ++letter)
            eleven.append(QString(3, QChar::fromLatin1(letter)));
        const json::array plain = compareTemplate(eleven);
        // Operation 0 creates the tab, 1 the table and 2 the chart. KKK is cut from the ten rows,
        // and the chart has nine slots because one of the ten companies is its main symbol.
        QCOMPARE(plain.at(1).at_pointer("/table/rows/symbols").as_array().size(), 10u);
        QCOMPARE(plain.at(2).at_pointer("/chart/compare_slots").as_array().size(), 9u);
        QCOMPARE(panelTemplateWorkflow(plain), PanelWorkflow::compare);

        // The anchor is normalised to ZZZ and takes one of the ten places, so JJJ drops out as
        // well as KKK. The PEERS:ZZZ row comes on top of the ten.
        const json::array anchored = compareTemplate(eleven, QStringLiteral(" zzz"));
        const QString rows
            = QString::fromStdString(compactJson(anchored.at(1).at_pointer("/table/rows/symbols")));
        QCOMPARE(rows,
            QStringLiteral(
                R"(["ZZZ","AAA","BBB","CCC","DDD","EEE","FFF","GGG","HHH","III","PEERS:ZZZ"])"));

        const QString expected = alpnPeersRecipe();
        // With an empty company list the anchor alone supplies the company, and its lower case is
        // normalised too.
        QCOMPARE(recipeText(defaultRecipe(PanelTemplateKind::compare, {}, QStringLiteral("alpn"))),
            expected);
    }

    // Each row stores a callable instead of a finished recipe, so the recipe is built inside
    // smallRecipes() for its own row and not while the table is being filled.
    void smallRecipes_data()
    {
        QTest::addColumn<RecipeCall>("recipe");
        QTest::addColumn<QString>("expected");
        using Recipe = RecipeCall;
        // The ticker passed in is ignored: a blank panel gets neither a title nor companies.
        QTest::newRow("blank has no title")
            << Recipe([] { return defaultRecipe(PanelTemplateKind::blank, {"AAPL"}); })
            << expectedRecipe(R"([{"op": "create_tab"}])");
        // The flag true puts a create_tab in front. With false, as in the next two rows, the
        // single operation comes alone and is meant for an existing panel.
        QTest::newRow("chart in a new panel")
            << Recipe([] { return stockPanelRecipe(" alpn", true, QStringLiteral("chart")); })
            << expectedRecipe(R"([{"op": "create_tab", "title": "ALPN research"},
                 {"op": "create_stock_chart", "chart": {"symbol": "ALPN", "compare_slots": [],
                  "range": "3M", "indicators": ["volume"], "width": "full"}}])");
        // Without a section the stock itself is added as a company. "chart" and "moat" in the
        // neighbouring rows lead to two other operations.
        QTest::newRow("company") << Recipe([] {
            return stockPanelRecipe("alpn", false, std::nullopt);
        }) << expectedRecipe(R"([{"op": "add_companies", "symbols": ["ALPN"]}])");
        QTest::newRow("section")
            << Recipe([] { return stockPanelRecipe("alpn", false, QStringLiteral("moat")); })
            << expectedRecipe(
                   R"([{"op": "add_stock_sections", "section": "moat", "symbols": ["ALPN"]}])");
        QTest::newRow("thesis") << Recipe([] { return thesisTemplate("$alpn"); })
                                << expectedRecipe(R"([{"op": "create_tab", "title": "Thesis: ALPN"},
                 {"op": "create_kill_criteria", "widget": {"symbol": "ALPN"}},
                 {"op": "create_risk_matrix", "widget": {"symbol": "ALPN"}},
                 {"op": "create_stock_tldr", "widget": {"symbol": "ALPN"}},
                 {"op": "create_earnings_quality", "widget": {"symbol": "ALPN"}},
                 {"op": "create_catalyst_timeline", "widget": {"symbol": "ALPN"}}])");
        // The rule of exactly one ticker is applied after duplicates are merged, so this passes
        // while AAPL with MSFT is refused in refusalsCarryTheirSentence().
        QTest::newRow("duplicates collapse to one ticker") << Recipe([] {
            return analysisRecipe("call_digest", {"aapl", "AAPL"});
        }) << expectedRecipe(R"([{"op": "create_call_digest", "widget": {"symbol": "AAPL"}}])");
        // The payload key depends on the kind: "bands" here and "strip" in the next row, where
        // most analyses in this table use "widget".
        QTest::newRow("bands under their own key")
            << Recipe([] { return defaultRecipe(QStringLiteral("multiples_bands"), {"aapl"}); })
            << expectedRecipe(R"([{"op": "create_multiples_bands", "bands": {"symbol": "AAPL"}}])");
        QTest::newRow("strip additions")
            << Recipe([] { return analysisRecipe("benchmark_strip", {"aapl"}); })
            << expectedRecipe(R"([{"op": "create_benchmark_strip", "strip": {"symbol": "AAPL",
                 "benchmark": "SPY", "windows": [1, 3, 5]}}])");
        // The three probabilities are percentages that add up to 100: 25 + 50 + 25.
        QTest::newRow("grid additions")
            << Recipe([] { return analysisRecipe("sensitivity_grid", {"aapl"}); })
            << expectedRecipe(R"([{"op": "create_sensitivity_grid", "widget": {"symbol": "AAPL",
                 "grid_size": 3, "probabilities": {"bear": 25, "base": 50, "bull": 25}}}])");
    }
    void smallRecipes()
    {
        QFETCH(RecipeCall, recipe);
        QFETCH(QString, expected);
        QCOMPARE(recipeText(recipe()), expected);
    }

    // Input that normalises to nothing counts as missing: " " and "$" leave an empty company list,
    // and "$ " is no ticker.
    void refusalsCarryTheirSentence()
    {
        QCOMPARE(refusalOf([] {
            compareTemplate({" ", "$"});
        }),
            QStringLiteral("Choose at least one company to compare."));
        QCOMPARE(refusalOf([] { stockPanelRecipe("$ ", true, std::nullopt); }),
            QStringLiteral("Choose a ticker."));
        QCOMPARE(refusalOf([] { thesisTemplate(""); }),
            QStringLiteral("Choose a company for the thesis."));
        QCOMPARE(refusalOf([] {
            analysisRecipe("call_digest", {"AAPL", "MSFT"});
        }),
            QStringLiteral("Choose exactly one ticker."));
        // The thesis recipe does create kill criteria, but analysisRecipe() does not accept that
        // kind by itself.
        QCOMPARE(refusalOf([] { analysisRecipe("kill_criteria", {"AAPL"}); }),
            QStringLiteral("Unsupported ticker-only analysis."));
    }

    void analysesFollowTheCapabilities()
    {
        const auto kinds = [](const char *capabilities) {
            QStringList list;
            for (const AnalysisEntry &entry :
                analysisEntries(json::parse(capabilities).as_object()))
                list.append(entry.kind);
            return list;
        };
        // Covers the forms a widget entry can take. An object without "enabled" counts as on, so
        // working_capital is listed; an explicit false removes earnings_quality and stock_tldr;
        // revenue_mix, a bare true instead of an object, gives no entry.
        const QList<AnalysisEntry> swapped = analysisEntries(json::parse(
            R"({"widgets": {"earnings_quality": {"enabled": false}, "working_capital": {},
                "call_digest": {"enabled": true}, "stock_tldr": {"enabled": false},
                "revenue_mix": true}})")
                                                                 .as_object());
        QCOMPARE(swapped,
            QList<AnalysisEntry>({{"working_capital", "Earnings quality & working capital"},
                {"call_digest", "Call digest"}}));
        // When both are on, earnings_quality is listed and working_capital is left out. The latter
        // appears in the case above because the former is disabled there.
        QCOMPARE(kinds(R"({"widgets": {"working_capital": {}, "earnings_quality": {}}})"),
            QStringList {"earnings_quality"});
        // An array where an object is expected gives an empty list instead of an exception.
        QCOMPARE(kinds(R"({"widgets": []})"), QStringList());
    }
};

namespace {

QString qualityScreenRecipe()
{
    // The raw string needs its own delimiter j because the label "Revenue growth (5y)" contains a
    // parenthesis followed by a quote, which would end a plain one. The filters appear twice, as
    // an object and as text in filters_json; the text is compared character by character,
    // including the order of its keys.
    return expectedRecipe(R"j([
            {"op": "create_tab", "title": "Quality compounders"},
            {"op": "create_screen_definition", "screen": {"title": "Quality compounders",
              "filters": {"orvex_quality_min_letter": "A-", "roic_min": 0.15,
                          "revenue_growth_min": 0.05}}},
            {"op": "create_table", "table": {"title": "Matches", "rows": {"kind": "screen",
              "filters_json": "{\"orvex_quality_min_letter\":\"A-\",\"roic_min\":0.15,\"revenue_growth_min\":0.05}",
              "limit": 50, "sort_by": "orvex_quality_score", "sort_order": "desc"},
              "columns": [
                {"id": "price", "label": "Price", "metric_id": "price"},
                {"id": "market_cap", "label": "Market cap", "metric_id": "market_cap"},
                {"id": "company_sector", "label": "Sector", "metric_id": "company_sector"},
                {"id": "orvex_quality_score", "label": "OrvexQuality",
                 "metric_id": "orvex_quality_score"},
                {"id": "roic_ttm", "label": "ROIC", "metric_id": "roic_ttm"},
                {"id": "revenue_growth", "label": "Revenue growth (5y)",
                 "metric_id": "revenue_growth"}]}}])j");
}

// With one company the chart has no compare slots, and the peers enter only through the PEERS:ALPN
// row of the table. The chart range is 1Y here, while the chart of stockPanelRecipe() uses 3M.
QString alpnPeersRecipe()
{
    return expectedRecipe(R"j([
            {"op": "create_tab", "title": "ALPN vs peers"},
            {"op": "create_table", "table": {"title": "Key metrics",
              "rows": {"kind": "symbols", "symbols": ["ALPN", "PEERS:ALPN"]},
              "columns": [
                {"id": "price", "label": "Price", "metric_id": "price"},
                {"id": "price_change_percent", "label": "Day", "metric_id": "price_change_percent"},
                {"id": "market_cap", "label": "Market cap", "metric_id": "market_cap"},
                {"id": "pe_ratio", "label": "P/E", "metric_id": "pe_ratio"},
                {"id": "revenue_growth", "label": "Revenue growth (5y)",
                 "metric_id": "revenue_growth"},
                {"id": "roic_ttm", "label": "ROIC", "metric_id": "roic_ttm"},
                {"id": "orvex_quality_score", "label": "OrvexQuality",
                 "metric_id": "orvex_quality_score"},
                {"id": "momentum_12m", "label": "12-month momentum", "metric_id": "momentum_12m"}]}},
            {"op": "create_stock_chart", "chart": {"symbol": "ALPN", "compare_slots": [],
              "range": "1Y", "indicators": ["volume"], "width": "full"}},
            {"op": "add_stock_sections", "section": "quality", "symbols": ["ALPN"]}])j");
}

} // namespace

ORVEX_TEST_MAIN(PanelRecipesTest)
#include "tst_panel_recipes.moc"
