/*
 * Checks the list of page sections and the arithmetic for moving among them: search, the section
 * marked while scrolling, keyboard steps and how many tabs fit. Most of it calls free functions
 * with plain numbers, so no page has to be laid out. The last test puts the same section list into
 * a real tab bar and looks at which tabs stay visible, which go under More and what a click
 * reports.
 */
#include "app/stock/page/section_navigation.h"
#include "app/stock/page/section_tab_bar.h"
#include "app/stock/page/stock_sections.h"
#include "tests/support/test_main.h"

#include <QMenu>

using namespace orvex;
using namespace orvex::sections;

namespace {

// Badges draw on both arguments: the chart's comes from the stock's change, those of metrics and
// profile from the overview object.
QList<StockSectionItem> pageSections()
{
    return stockSections(Stock(Stock::Fields {.symbol = "ALPN", .changePercent = 1.5}),
        json::Object {{"market_cap", 2.5e12}, {"sector", "Technology"}});
}

// Keeps the ids in page order, so a search result can be compared as one joined string.
QStringList matching(const QString &query)
{
    QStringList ids;
    for (const StockSectionItem &section : pageSections()) {
        if (section.matches(query))
            ids.append(section.id);
    }
    return ids;
}

} // namespace

class StockSectionsTest : public QObject {
    Q_OBJECT
private slots:
    void sectionsInTabOrderWithBadges()
    {
        const QList<StockSectionItem> sections = pageSections();
        QStringList ids;
        for (const StockSectionItem &section : sections)
            ids.append(section.id);
        QCOMPARE(ids.join(','),
            QStringLiteral(
                "chart,metrics,quality,statements,moat,valuation,dividends,"
                "financial_history,consensus,peers,profile,executives,ratios,transcripts"));
        QCOMPARE(sections[0].badge, QStringLiteral("+1.50%"));
        QCOMPARE(sections[1].badge, QStringLiteral("2.50T"));
        QCOMPARE(sections[10].badge, QStringLiteral("Technology"));
        // Without a change figure there is no badge at all, and not a made-up "+0.00%".
        QCOMPARE(stockSections(Stock(Stock::Fields {.symbol = "ALPN"}), {})[0].badge, std::nullopt);
        // The grid has one card more than the tabs: "scores" comes after the chart but has no
        // section of its own, which is also why it has no panel id below.
        QCOMPARE(stockGridOrder().join(','),
            QStringLiteral(
                "chart,scores,metrics,quality,statements,moat,valuation,dividends,"
                "financial_history,consensus,peers,profile,executives,ratios,transcripts"));
        // The panel id can differ from the section id: metrics opens the panel called overview.
        QCOMPARE(panelSectionId("metrics"), QStringLiteral("overview"));
        QCOMPARE(panelSectionId("scores"), std::nullopt);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("ids");
        QTest::newRow("orvex val") << "orvex val"
                                   << "valuation";
        QTest::newRow("title") << "Price"
                               << "chart";
        // "Execs" must find nothing, so a label that is merely a shortened title does not take
        // part in the search.
        QTest::newRow("short labels are not searched") << "Execs"
                                                       << "";
        QTest::newRow("badge") << "wall street"
                               << "consensus";
        // The word "all" is a marker for search(), not a section id; spaces alone count as no
        // query.
        QTest::newRow("blank matches all") << "   "
                                           << "all";
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QString, ids);
        const QStringList found = matching(query);
        if (ids == QLatin1String("all"))
            QCOMPARE(found.size(), 14);
        else if (ids == QLatin1String("chart"))
            QVERIFY(found.contains("chart"));
        else
            QCOMPARE(found.join(','), ids);
    }

    void scrollSpy_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<QString>("active");
        // By the anchor rule "b" at 200 would win, so this row shows that near the top the first
        // section takes precedence.
        QTest::newRow("top zone") << 25.0 << 5000.0 << "a";
        // With 79 left to scroll the last section wins, even though "e" has no measured position.
        // A short last card might otherwise never reach the anchor.
        QTest::newRow("bottom zone picks the last section") << 4921.0 << 5000.0 << "e";
        QTest::newRow("anchor picks the last card above it") << 500.0 << 5000.0 << "b";
    }
    void scrollSpy()
    {
        QFETCH(double, offset);
        QFETCH(double, maxExtent);
        QFETCH(QString, active);
        // Viewport 800: anchor 256. "c" sits beside "b" in one row and loses to it.
        const QList<MeasuredSection> cards {
            {"a", -400}, {"b", 200}, {"c", 200}, {"d", 900}, {"e", std::nullopt}};
        QCOMPARE(spiedSection({offset, maxExtent, 800.0}, cards), active);
        // With no cards there is nothing to mark. When every card lies below the anchor, as 600
        // and 700 do against 256, the first one is used.
        QCOMPARE(spiedSection({500, 5000, 800.0}, {}), std::nullopt);
        QCOMPARE(spiedSection({500, 5000, 800.0}, {{"a", 600}, {"b", 700}}), QStringLiteral("a"));
        // An unknown height gives 224. For known ones the anchor is 256 at a height of 800, but it
        // is held between limits: 2000 gives 320 and 100 gives 140.
        QCOMPARE(spyAnchor(std::nullopt), 224.0);
        QCOMPARE(spyAnchor(2000.0), 320.0);
        QCOMPARE(spyAnchor(100.0), 140.0);
    }

    void stepsStopAtTheEnds()
    {
        const QStringList order {"chart", "metrics", "transcripts"};
        QCOMPARE(steppedSection(order, "chart", true), QStringLiteral("metrics"));
        QCOMPARE(steppedSection(order, "metrics", false), QStringLiteral("chart"));
        // Stepping past either end yields nothing and does not wrap around; an id missing from the
        // order, like "scores", yields nothing too.
        QCOMPARE(steppedSection(order, "transcripts", true), std::nullopt);
        QCOMPARE(steppedSection(order, "chart", false), std::nullopt);
        QCOMPARE(steppedSection(order, "scores", true), std::nullopt);
        // From 100 the first call ends at 500, a move of 400. From 30 the second stops at the
        // lower bound 0 and does not go negative.
        QCOMPARE(keyboardScrollTarget(100, 0, 1000, 500, true, true), 500.0);
        QCOMPARE(keyboardScrollTarget(30, 0, 1000, 500, false, false), 0.0);
    }

    void tabsFit_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<int>("visible");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("hint");
        // Three tabs of 50 with 2 px gaps: 154; More 40; hint 100.
        QTest::newRow("all with the hint") << 270.0 << 3 << false << true;
        QTest::newRow("all, no room for the hint") << 269.0 << 3 << false << false;
        // An exact fit counts as fitting, and no room is set aside for More when nothing has to go
        // under it.
        QTest::newRow("exactly all") << 154.0 << 3 << false << false;
        // Now More needs its 40: two tabs with their gap take 102, and another gap and More bring
        // that to 144. A third tab would not fit.
        QTest::newRow("two and More") << 153.0 << 2 << true << false;
        // Even one tab with More would need 92, so More stands alone.
        QTest::newRow("only More") << 60.0 << 0 << true << false;
    }
    void tabsFit()
    {
        QFETCH(double, available);
        QFETCH(int, visible);
        QFETCH(bool, more);
        QFETCH(bool, hint);
        const TabBarFit fit = fitTabs({50, 50, 50}, 40, 100, available);
        QCOMPARE(fit.visibleTabs, visible);
        QCOMPARE(fit.more, more);
        QCOMPARE(fit.hint, hint);
    }

    void tabBarPutsTheRestUnderMore()
    {
        QStringList chosen;
        SectionTabBar bar([&](const QString &id) { chosen.append(id); });
        bar.resize(300, 28);
        // The active section is the last one and still ends up under More; being active does not
        // bring its tab into the row.
        bar.setSections(pageSections(), "transcripts");
        QVERIFY(!bar.visibleTabIds().isEmpty());
        QVERIFY(bar.moreTabIds().contains("transcripts"));
        QVERIFY(!bar.hintShown());
        bar.resize(20, 28);
        // The bar is never shown, and Qt holds back resize events for hidden widgets, so the
        // sections are set again after each resize to fit them to the new width.
        bar.setSections(pageSections(), "chart");
        QCOMPARE(bar.visibleTabIds().size(), 0);
        // Too narrow for a single tab, yet no section is lost: all 14 are listed under More.
        QCOMPARE(bar.moreTabIds().size(), 14);
        bar.resize(3000, 28);
        bar.setSections(pageSections(), "chart");
        QVERIFY(bar.hintShown());
        auto *tab = bar.findChild<QWidget *>("section-tab-peers");
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QCOMPARE(chosen, QStringList {"peers"});
    }
};

ORVEX_TEST_MAIN(StockSectionsTest)
#include "tst_stock_sections.moc"
