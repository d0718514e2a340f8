/*
 * Checks how a table recipe is read from widget JSON, edited and written back. Small helpers turn
 * short texts into configs and sort keys, and turn results back into texts, so each expectation
 * fits on a line. One const chart recipe feeds most of the tests: the edit functions hand back a
 * new config, so several edits can start from the same one. Sorting is driven by a table of
 * actions, since the menu and the header clicks change the same list of keys.
 */
#include "app/panels/panel_widget.h"
#include "app/panels/tables/metric_catalog.h"
#include "app/panels/tables/table_config.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// Single quotes inside a text value stand for double quotes, so fixtures need no escapes.
PanelTableConfig configOf(const char *json)
{
    // Both steps throw on a bad fixture: the text must be valid JSON with an object at the top.
    boost::json::object raw = boost::json::parse(json).as_object();
    // The contains() check comes first because operator[] on a mutable object inserts a missing
    // key. Without it, a fixture with no "rows" would gain a null one.
    if (raw.contains("rows") && raw["rows"].is_object())
        if (boost::json::value *filters = raw["rows"].as_object().if_contains("filters_json");
            filters && filters->is_string())
            *filters = QString::fromUtf8(filters->as_string().c_str())
                           .replace(u'\'', u'"')
                           .toStdString();
    return PanelTableConfig::fromWidget(PanelWidget::fromJson(raw));
}

// "a+ b- c+" as sort keys.
QList<TableSort> sortsOf(const QString &text)
{
    // The last character of each item is the direction and the rest is the column id; anything but
    // "+" reads as descending. Empty text gives an empty list.
    QList<TableSort> sorts;
    for (const QString &item : text.split(u' ', Qt::SkipEmptyParts))
        sorts.append({item.chopped(1),
            item.endsWith(u'+') ? TableSortDirection::asc : TableSortDirection::desc});
    return sorts;
}

// The inverse of sortsOf(), so a failed comparison prints both key lists in the same short form.
QString textOf(const QList<TableSort> &sorts)
{
    QStringList items;
    for (const TableSort &sort : sorts)
        items.append(sort.columnId + (sort.direction == TableSortDirection::asc ? u'+' : u'-'));
    return items.join(u' ');
}

// Keeps the column order, so comparing the result checks positions as well as membership.
QStringList idsOf(const QList<TableColumnRecipe> &columns)
{
    QStringList ids;
    for (const TableColumnRecipe &column : columns)
        ids.append(column.id());
    return ids;
}

// Uneven on purpose: a fractional limit, unknown keys, a number inside a source path, a column
// that is no object, a sort without a column and two sorts on "pe". Several tests rely on the
// order pe, roic, mcap.
const char *kChartTable = R"({"type": "table", "title": "Growth",
    "rows": {"kind": "screen", "limit": 25.9, "filters_json": "{'sector': 'Tech'}", "x": 1},
    "columns": [{"id": "pe", "label": "P/E", "metric_id": "pe_ratio", "extra": true},
        {"id": "roic", "label": "ROIC", "source": {"tool": "get_quote", "path": ["a", 2, "b"]}},
        "not a column",
        {"id": "mcap", "label": "Market cap", "metric_id": "market_cap"}],
    "sorts": [{"column_id": "pe", "direction": "ASC"}, {"column_id": "", "direction": "asc"},
        {"column_id": "pe", "direction": "desc"}],
    "view": "table", "chart": {"x_column_id": "pe", "y_column_id": "roic", "kind": "scatter"},
    "display": {"sign_colors": "all"}})";

} // namespace

// Qt Test runs each private slot as a test; a slot named like another plus "_data" supplies the
// rows for it.
class TableConfigTest : public QObject {
    Q_OBJECT
private slots:
    void readsAndWritesTheRecipe()
    {
        const PanelTableConfig config = configOf(kChartTable);
        QCOMPARE(config.title, "Growth");
        QCOMPARE(idsOf(config.columns), QStringList({"pe", "roic", "mcap"}));
        // Of the three entries one is left: the sort with an empty column id is gone, and "pe"
        // appears once, with its descending entry.
        QCOMPARE(textOf(config.sorts), "pe-");
        // The path was ["a", 2, "b"]; the step that is not a string is dropped and the rest close
        // up.
        QCOMPARE(config.columns[1].sourcePath(), QStringList({"a", "b"}));
        QCOMPARE(config.signColors(), TableSignColors::all);
        QVERIFY(config.isScreen());
        // 25.9 is cut to 25; rounding would give 26.
        QCOMPARE(config.limit(), 25);
        // filters_json is a string that itself holds JSON, so it is parsed a second time to get
        // this object.
        QCOMPARE(config.screenFilters(), boost::json::object({{"sector", "Tech"}}));
        // Unknown keys travel back; the display options do not.
        const boost::json::object recipe = config.toRecipe();
        QCOMPARE(recipe.at("columns").as_array()[0].as_object().at("extra"), true);
        QCOMPARE(recipe.at("rows").as_object().at("x"), 1);
        QVERIFY(!recipe.contains("display"));
        QCOMPARE(recipe.at("chart").as_object().at("kind"), "scatter");

        // The four basic keys are written even when nothing was read, while view, chart and
        // display are left out. The check compares serialized text, so the order of the keys
        // counts too.
        const PanelTableConfig empty = configOf(R"({"type": "table"})");
        QCOMPARE(boost::json::serialize(empty.toRecipe()),
            R"({"title":"","rows":{},"columns":[],"sorts":[]})");
        QCOMPARE(empty.signColors(), TableSignColors::changes);
        QVERIFY(!empty.view && !empty.chart && !empty.display);
    }

    void screenFiltersAndLimit_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<int>("limit");
        QTest::newRow("object") << R"({"filters_json": "{'a': [1]}", "limit": 3})"
                                << R"({"a":[1]})" << 3;
        // Valid JSON, but a list cannot serve as filters, so the result is an empty object, the
        // same as for text that does not parse.
        QTest::newRow("list") << R"({"filters_json": "[1, 2]"})"
                              << "{}" << -1;
        QTest::newRow("not json") << R"({"filters_json": "sector=tech"})"
                                  << "{}" << -1;
        // A limit given as a string is not converted: "25" counts as no limit, which the rows
        // write as -1.
        QTest::newRow("blank") << R"({"filters_json": "   ", "limit": "25"})"
                               << "{}" << -1;
    }
    void screenFiltersAndLimit()
    {
        QFETCH(QString, rows);
        QFETCH(QString, filters);
        QFETCH(int, limit);
        const QByteArray json = QStringLiteral(R"({"rows": %1})").arg(rows).toUtf8();
        const PanelTableConfig config = configOf(json.constData());
        QCOMPARE(QString::fromStdString(boost::json::serialize(config.screenFilters())), filters);
        QCOMPARE(config.limit().value_or(-1), limit);
    }

    // An action is "set", a key with its direction and a rank, or "click" or "shift" with a bare
    // column id.
    void sortKeysFromTheMenuAndHeaders_data()
    {
        QTest::addColumn<QString>("sorts");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        // A table holds at most three sort keys: d goes in front, a and b move down, and c falls
        // off the end.
        QTest::newRow("primary") << "a+ b+ c+"
                                 << "set d- primary"
                                 << "d- a+ b+";
        QTest::newRow("secondary") << "a+ b+ c+"
                                   << "set d- secondary"
                                   << "a+ d- b+";
        // A column already among the keys is moved, not repeated, so nothing has to drop out.
        QTest::newRow("primary moves up") << "a+ b+ c+"
                                          << "set b- primary"
                                          << "b- a+ c+";
        // With no first key to stand behind, the secondary key becomes the only one.
        QTest::newRow("secondary of none") << ""
                                           << "set d+ secondary"
                                           << "d+";
        QTest::newRow("click") << "a+ b-"
                               << "click c"
                               << "c+";
        // Clicks on one header go from ascending to descending to no sort; the next row shows the
        // last step.
        QTest::newRow("click again") << "b+"
                                     << "click b"
                                     << "b-";
        QTest::newRow("third click") << "b-"
                                     << "click b"
                                     << "";
        QTest::newRow("shift appends") << "a+ b+"
                                       << "shift c"
                                       << "a+ b+ c+";
        // With three keys in place a new one takes the last position instead of being refused.
        QTest::newRow("shift drops the third") << "a+ b+ c+"
                                               << "shift d"
                                               << "a+ b+ d+";
        // A turned key keeps its rank: b goes from ascending to descending and stays second.
        QTest::newRow("shift turns in place") << "a+ b+ c+"
                                              << "shift b"
                                              << "a+ b- c+";
        QTest::newRow("shift removes") << "a+ b- c+"
                                       << "shift b"
                                       << "a+ c+";
    }
    void sortKeysFromTheMenuAndHeaders()
    {
        QFETCH(QString, sorts);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        const QStringList words = action.split(u' ');
        QList<TableSort> result;
        if (words[0] == u"set")
            result = setTableSort(sortsOf(sorts), words[1].chopped(1),
                words[1].endsWith(u'+') ? TableSortDirection::asc : TableSortDirection::desc,
                words[2] == u"primary");
        else
            result = cycleTableSort(sortsOf(sorts), words[1], words[0] == u"shift");
        QCOMPARE(textOf(result), expected);
    }

    void columnEdits()
    {
        const PanelTableConfig config = configOf(kChartTable);
        // The chart's axes fall back when their column goes.
        const PanelTableConfig withoutX = removeTableColumn(config, "pe");
        // The two axes fall back differently: x goes to "symbol", y to a column that is still in
        // the table.
        QCOMPARE(withoutX.chart->at("x_column_id"), "symbol");
        QCOMPARE(withoutX.chart->at("y_column_id"), "roic");
        // The only sort was on "pe", so it goes together with its column.
        QVERIFY(withoutX.sorts.isEmpty());
        const PanelTableConfig withoutY = removeTableColumn(config, "roic");
        QCOMPARE(withoutY.chart->at("x_column_id"), "pe");
        QCOMPARE(withoutY.chart->at("y_column_id"), "pe");
        // This chart names no axes. at() throws on a missing key, so the check below shows that
        // the removal leaves an x_column_id that is present and null.
        const PanelTableConfig chartless
            = configOf(R"({"columns": [{"id": "a"}, {"id": "b"}], "chart": {"kind": "bar"}})");
        QVERIFY(removeTableColumn(chartless, "b").chart->at("x_column_id").is_null());
        // The last column stays, and an unknown one changes nothing.
        const PanelTableConfig single = configOf(R"({"columns": [{"id": "a"}]})");
        QVERIFY(removeTableColumn(single, "a") == single);
        QVERIFY(removeTableColumn(config, "zz") == config);

        // The moved column takes the target's place: going left it lands before the target, going
        // right (the next check) after it.
        QCOMPARE(idsOf(reorderTableColumns(config.columns, "mcap", "pe")),
            QStringList({"mcap", "pe", "roic"}));
        QCOMPARE(idsOf(reorderTableColumns(config.columns, "pe", "mcap")),
            QStringList({"roic", "mcap", "pe"}));
        QCOMPARE(idsOf(reorderTableColumns(config.columns, "pe", "zz")), idsOf(config.columns));

        // A metric the table has, by id or metric id, is not added twice.
        QVERIFY(tableHasMetric(config, "pe_ratio") && tableHasMetric(config, "roic"));
        QVERIFY(addTableColumn(config, {"pe_ratio", "P/E", {}, {}}) == config);
        // The metric's id serves as both column id and metric_id, and "Risk" does not reach the
        // stored column.
        const PanelTableConfig added = addTableColumn(config, {"beta", "Beta", "Risk", {}});
        QCOMPARE(boost::json::serialize(added.columns.last().raw()),
            R"({"id":"beta","label":"Beta","metric_id":"beta"})");
        PanelTableConfig full = config;
        // The size in the id makes each metric new (m3, m4 and so on). A repeated id would be
        // refused as a duplicate, the list would stop growing and the loop would not end.
        while (full.columns.size() < PanelTableConfig::kMaxColumns)
            full = addTableColumn(full,
                {QStringLiteral("m%1").arg(full.columns.size()), QStringLiteral("M"), {}, {}});
        QVERIFY(addTableColumn(full, {"beta", "Beta", {}, {}}) == full);
    }

    void queryKeyAndQuoteColumns()
    {
        const PanelTableConfig config = configOf(kChartTable);
        // Column order, sort keys and display options stay out of the query key, so changing them
        // leaves it equal.
        PanelTableConfig reordered = config.copyWith(
            reorderTableColumns(config.columns, "mcap", "pe"), sortsOf("roic+ pe-"));
        reordered.display.reset();
        QCOMPARE(reordered.queryKey(), config.queryKey());
        // The replacement keeps the id and the metric but changes the label and lacks the "extra"
        // key; that is enough for a different query key.
        QList<TableColumnRecipe> relabelled = config.columns;
        relabelled[0]
            = TableColumnRecipe({{"id", "pe"}, {"label", "PE"}, {"metric_id", "pe_ratio"}});
        QVERIFY(config.copyWith(relabelled, std::nullopt).queryKey() != config.queryKey());

        // By metric id or by the quote tool, sorted by id.
        QCOMPARE(tableQuoteColumnIds(config.columns), QStringList({"mcap", "roic"}));
    }
};

// A Q_OBJECT class declared in a .cpp file needs its generated .moc included after it, or its
// meta-object code is not built in.
ORVEX_TEST_MAIN(TableConfigTest)
#include "tst_table_config.moc"
