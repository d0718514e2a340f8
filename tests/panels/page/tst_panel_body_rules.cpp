/*
 * Checks the rules that turn a panel widget's JSON into a body kind, a title, placeholder text, a
 * chart recipe and short company texts. The table rows carry their input as JSON text, which is
 * parsed right before the call under test. The functions work on plain values, so no view, clock
 * or server is set up and the tests can run in any order. Strings are compared whole, so a change
 * of wording has to be made here too.
 */
#include "app/panels/widgets/panel_body_route.h"
#include "app/panels/widgets/panel_company_view.h"
#include "app/panels/widgets/panel_widget_naming.h"
#include "app/panels/widgets/panel_widget_placeholder.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

PanelWidget bodyRuleWidget(const char *json)
{
    return PanelWidget::fromJson(boost::json::parse(json).as_object());
}

} // namespace

class PanelBodyRulesTest : public QObject {
    Q_OBJECT
private slots:
    void bodiesAreRoutedByTypeAndScope_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("panels");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("body");
        // Streams the values in the order of the columns above; QTest matches them by position and
        // type, so both lists have to change together. The kind travels as an int, which spares
        // the enum a meta-type declaration.
        const auto row
            = [](const char *name, const char *json, bool panels, bool ask, PanelBodyKind body) {
                  QTest::newRow(name) << QString::fromUtf8(json) << panels << ask << int(body);
              };
        row("kill criteria", R"({"type": "kill_criteria"})", true, false, PanelBodyKind::thesis);
        row("risk matrix outside the page", R"({"type": "risk_matrix"})", false, false,
            PanelBodyKind::placeholder);
        // Both scope flags are false here and in the metric grid row, yet the widgets get their
        // real bodies: these two types don't depend on the page.
        row("answer board needs no scope", R"({"type": "answer_board"})", false, false,
            PanelBodyKind::answerBoard);
        row("ask outside an Ask scope", R"({"type": "ask"})", true, false,
            PanelBodyKind::placeholder);
        row("ask inside one", R"({"type": "ask"})", true, true, PanelBodyKind::ask);
        row("metric grid", R"({"type": "metric_grid"})", false, false, PanelBodyKind::table);
        // A company body needs both a symbol and the panels flag; the next two rows take away one
        // each and get the placeholder.
        row("company", R"({"type": "company", "symbol": "ALPN"})", true, false,
            PanelBodyKind::company);
        row("company with an empty symbol", R"({"type": "company", "symbol": ""})", true, false,
            PanelBodyKind::placeholder);
        row("company outside the page", R"({"type": "company", "symbol": "ALPN"})", false, false,
            PanelBodyKind::placeholder);
        row("chart", R"({"type": "stock_chart", "symbol": "ALPN"})", true, false,
            PanelBodyKind::stockChart);
        // For a stock_section the section name picks the body: overview, a card section, or the
        // generic body for news. Without a symbol it gets the placeholder even though the section
        // is named.
        row("overview section",
            R"({"type": "stock_section", "symbol": "A", "section": "overview"})", true, false,
            PanelBodyKind::overview);
        row("card section", R"({"type": "stock_section", "symbol": "A", "section": "financials"})",
            true, false, PanelBodyKind::section);
        row("news section", R"({"type": "stock_section", "symbol": "A", "section": "news"})", true,
            false, PanelBodyKind::generic);
        row("section without a symbol", R"({"type": "stock_section", "section": "quality"})", true,
            false, PanelBodyKind::placeholder);
        row("analysis kind", R"({"type": "sensitivity_grid"})", true, false,
            PanelBodyKind::generic);
        row("overview", R"({"type": "overview"})", true, false, PanelBodyKind::overview);
        row("checklist", R"({"type": "checklist"})", true, false, PanelBodyKind::placeholder);
    }
    void bodiesAreRoutedByTypeAndScope()
    {
        QFETCH(QString, widget);
        QFETCH(bool, panels);
        QFETCH(bool, ask);
        QFETCH(int, body);
        QCOMPARE(int(panelBodyKind(
                     bodyRuleWidget(widget.toUtf8().constData()), {.panels = panels, .ask = ask})),
            body);
    }

    void widgetsAreNamedAndSummarised_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("news section")
            << R"({"type": "stock_section", "symbol": "ALPN", "section": "news"})"
            << "ALPN · News"
            << "ALPN. Not shown in the Mac app yet.";
        QTest::newRow("unknown section")
            << R"({"type": "stock_section", "symbol": "ALPN", "section": "weather"})"
            << "ALPN"
            << "ALPN. Not shown in the Mac app yet.";
        QTest::newRow("chart") << R"({"type": "stock_chart", "symbol": "ALPN", "title": "Mine"})"
                               << "ALPN chart"
                               << "ALPN. Not shown in the Mac app yet.";
        // A call_digest puts its title behind the symbol, while the stock_tldr in the next row
        // drops it.
        QTest::newRow("digest with a title")
            << R"({"type": "call_digest", "symbol": "ALPN", "title": "Q3 call"})"
            << "ALPN · Q3 call"
            << "ALPN. Not shown in the Mac app yet.";
        QTest::newRow("other analysis with a title")
            << R"({"type": "stock_tldr", "symbol": "ALPN", "title": "Short"})"
            << "ALPN"
            << "ALPN. Not shown in the Mac app yet.";
        // An empty symbol counts as none: the title falls back to the kind label, and the text has
        // no leading symbol.
        QTest::newRow("empty symbol, no title") << R"({"type": "company", "symbol": ""})"
                                                << "Company"
                                                << "Not shown in the Mac app yet.";
        QTest::newRow("title without a symbol") << R"({"type": "metric_grid", "title": "Grid"})"
                                                << "Grid"
                                                << "Not shown in the Mac app yet.";
        // The widget's two symbols and the six of its rows are joined in that order, eight in all;
        // six are written out and the other two become the count.
        QTest::newRow("eight symbols of a table")
            << R"({"type": "table", "symbols": ["A", "B"],
                   "rows": {"symbols": ["C", "D", "E", "F", "G", "H"]}})"
            << "Table"
            << "A, B, C, D, E, F and 2 more. Not shown in the Mac app yet.";
        QTest::newRow("checklist") << R"({"type": "checklist", "symbols": ["A"]})"
                                   << "Checklist"
                                   << "Checklists moved out of Panels.";
    }
    void widgetsAreNamedAndSummarised()
    {
        QFETCH(QString, widget);
        QFETCH(QString, title);
        QFETCH(QString, placeholder);
        const PanelWidget read = bodyRuleWidget(widget.toUtf8().constData());
        QCOMPARE(panelWidgetTitle(read), title);
        QCOMPARE(panelPlaceholderText(read), placeholder);
    }

    void kindLabels()
    {
        QCOMPARE(panelWidgetKindLabel("metric_grid"), "Metric grid");
        // Outer underscores are trimmed and inner ones become spaces. When nothing is left the
        // label is Widget, and capitals inside the key, as in Guidance, are kept.
        QCOMPARE(panelWidgetKindLabel("__"), "Widget");
        QCOMPARE(panelWidgetKindLabel("_kpi_Guidance_"), "Kpi Guidance");
    }

    void chartComparisonsAreCleaned_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QStringList>("compared");
        QTest::addColumn<QStringList>("extras");
        // Traced: msft becomes MSFT, AAPL with its blanks trimmed is the chart's own symbol and
        // goes, the empty entry and the second msft go, and GOOG and NVDA stay.
        QTest::newRow("blanks, repeats and its own symbol")
            << R"({"symbol": "AAPL", "compare_symbols": ["msft", " AAPL ", "", "msft", "GOOG", "NVDA"]})"
            << QStringList {"MSFT", "GOOG", "NVDA"} << QStringList {};
        // A chart compares three symbols at most. The rest isn't lost but returned by
        // panelChartExtraComparisons, cleaned in the same way, as amd to AMD shows.
        QTest::newRow("a fourth and fifth")
            << R"({"symbol": "AAPL", "compare_symbols": ["msft", "GOOG", "NVDA", "amd", "TSM"]})"
            << QStringList {"MSFT", "GOOG", "NVDA"} << QStringList {"AMD", "TSM"};
        // Slots replace the symbols and aren't merged with them, so MSFT is absent.
        QTest::newRow("slots win over symbols")
            << R"({"symbol": "AAPL", "compare_slots": ["ibm"], "compare_symbols": ["msft"]})"
            << QStringList {"IBM"} << QStringList {};
        QTest::newRow("not a list") << R"({"symbol": "AAPL", "compare_symbols": "msft"})"
                                    << QStringList {} << QStringList {};
    }
    void chartComparisonsAreCleaned()
    {
        QFETCH(QString, widget);
        QFETCH(QStringList, compared);
        QFETCH(QStringList, extras);
        const PanelWidget read = bodyRuleWidget(widget.toUtf8().constData());
        QCOMPARE(panelChartRecipe(read).overlays.compareSymbols, compared);
        QCOMPARE(panelChartExtraComparisons(read), extras);
    }

    void chartRecipeReadsIndicatorsAndRange()
    {
        const PanelWidget widget
            = bodyRuleWidget(R"({"symbol": "A", "indicators": ["sma50", "rsi"]})");
        const StockChartRecipe recipe = panelChartRecipe(widget);
        QCOMPARE(recipe.range, "1Y");
        QVERIFY(recipe.overlays.showSma50);
        QVERIFY(!recipe.overlays.showVolume);
        // An indicator without an overlay is returned by name instead of vanishing, while sma50
        // turned its overlay on and isn't listed.
        QCOMPARE(panelChartUnsupportedIndicators(widget), QStringList {"rsi"});
    }

    void companyTexts()
    {
        // The flag separates waiting from done: without an error, false means the quote is still
        // loading and true that it brought no currency. An error's text takes the place of the
        // retry advice.
        QCOMPARE(panelChartCurrencyText(std::nullopt, false), "Loading chart currency…");
        QCOMPARE(panelChartCurrencyText(std::nullopt, true),
            "Chart currency unavailable. Refresh the quote to retry.");
        QCOMPARE(panelChartCurrencyText(QString("Offline."), true),
            "Chart currency unavailable: Offline.");
        // With no date the status fills its place. The time is joined with a space even when
        // absent, hence the space at the end.
        QCOMPARE(panelEarningsText(boost::json::parse(R"({"status": "pending"})").as_object()),
            "Earnings: pending ");
        QCOMPARE(
            panelEarningsText(
                boost::json::parse(R"({"date": "2025-01-28", "time": "after close"})").as_object()),
            "Earnings: 2025-01-28 after close");
        QCOMPARE(panelEarningsText({}), "Earnings: unavailable ");
        // Names are trimmed, lowercased, freed of blanks and repeats, and sorted, so the same
        // fields in another order or spelling give one list. Here " Chart" and "chart" merge.
        QCOMPARE(normalizedPanelFields({"news", " Chart", "earnings", "", "chart"}),
            (QStringList {"chart", "earnings", "news"}));
        // A record the stock reader refuses still names its company.
        QCOMPARE(panelStock(boost::json::parse(R"({"type": 7, "price": 2})").as_object(), "ALPN")
                     .symbol(),
            "ALPN");
        // A point whose price is null or absent is skipped and not read as zero, which would draw
        // a false drop.
        QVERIFY(
            panelChartPrices(boost::json::parse(R"({"points": [{"price": null}, {}]})").as_object())
                .isEmpty());
    }

    void onlyHttpsArticlesOpen_data()
    {
        QTest::addColumn<QString>("article");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << R"({"url": "https://news.example.com/a"})" << true;
        QTest::newRow("http") << R"({"url": "http://news.example.com/a"})" << false;
        // The scheme is right here but the host between the slashes is empty, which is enough to
        // refuse the link.
        QTest::newRow("no host") << R"({"url": "https:///a"})" << false;
        QTest::newRow("script") << R"({"url": "javascript:alert"})" << false;
        QTest::newRow("not text") << R"({"url": 7})" << false;
    }
    void onlyHttpsArticlesOpen()
    {
        QFETCH(QString, article);
        QFETCH(bool, opens);
        QCOMPARE(panelArticleOpens(boost::json::parse(article.toStdString()).as_object()), opens);
    }
};

ORVEX_TEST_MAIN(PanelBodyRulesTest)
#include "tst_panel_body_rules.moc"
