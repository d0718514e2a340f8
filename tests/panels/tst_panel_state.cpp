/*
 * Checks how panel JSON from the server is read into states, documents, widgets, command answers,
 * ticker matches and alert metrics. Helpers turn short JSON texts into shared states, and the
 * tests compare what the accessors then return. Most readings are lenient: a value of the wrong
 * type becomes a default or is dropped. A command answer without a state and an alert metric with
 * a mistyped field throw an ApiFailure instead. Further tests compare JSON values and check that a
 * refreshed state reuses the tabs that did not change.
 */
#include "app/panels/panel_alerts.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/panel_state.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

panel_json::ObjectRef parsedObject(const char *text)
{
    // as_object throws if the text holds another kind of value, so fixtures have to be JSON
    // objects.
    return std::make_shared<const panel_json::Object>(boost::json::parse(text).as_object());
}

PanelStateRef stateOf(const char *text)
{
    return PanelState::fromJson(parsedObject(text));
}

// A tab whose document is `document`.
PanelStateRef stateWithDocument(const QByteArray &document)
{
    // The document goes in without quotes, so it has to be a complete JSON value. It always ends
    // up in the only tab.
    const QByteArray text = R"({"tabs": [{"id": "t", "document": )" + document + "}]}";
    return stateOf(text.constData());
}

// Display rows as "id:width" items, rows split by "|".
QString shownRows(const PanelDocument &document)
{
    // A document without rows gives an empty string. A row with "a" at width 1 and "b" at 0.5
    // gives "a:1,b:0.5".
    QStringList rows;
    for (const LayoutRow &row : document.displayRows()) {
        QStringList items;
        for (const LayoutItem &item : row.items)
            items.append(QStringLiteral("%1:%2").arg(item.id).arg(item.width));
        rows.append(items.join(u','));
    }
    return rows.join(u'|');
}

// Three tabs; the second one's title is `title`.
QByteArray threeTabs(const char *title)
{
    // The title is pasted in as it is, so it must not need JSON escaping. Nothing else varies, so
    // two results with different titles differ in the second tab alone.
    return QByteArray(R"({"revision": 4, "tabs": [
        {"id": "a", "document": {"widgets": [{"id": "w1", "type": "table"}]}},
        {"id": "b", "title": ")")
        + title + R"(", "document": {}},
        {"id": "c", "document": {"layout": {"rows": []}}}]})";
}

} // namespace

class PanelStateTest : public QObject {
    Q_OBJECT
private slots:
    void readsAWorkspaceLeniently_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("tabs");
        QTest::newRow("no tabs") << QByteArray(R"({"revision": 3})") << qint64(3) << "<none>" << 0;
        // An active id that matches no tab falls back to the first tab.
        QTest::newRow("active names no tab")
            << QByteArray(R"({"active_tab_id": "x", "tabs": [{"id": "a"}, {"id": "b"}]})")
            << qint64(0) << "a" << 2;
        QTest::newRow("active tab")
            << QByteArray(R"({"active_tab_id": "b", "tabs": [{"id": "a"}, {"id": "b"}]})")
            << qint64(0) << "b" << 2;
        QTest::newRow("fraction truncated")
            << QByteArray(R"({"revision": 7.9, "tabs": [{"id": "a"}]})") << qint64(7) << "a" << 1;
        // A number written as text is not converted, so the revision stays at its default of 0.
        QTest::newRow("revision as text")
            << QByteArray(R"({"revision": "7", "tabs": [{"id": "a"}]})") << qint64(0) << "a" << 1;
        // Of the four items only the object is kept as a tab. A negative revision is taken as it
        // is.
        QTest::newRow("items that are no objects dropped")
            << QByteArray(R"({"tabs": [1, "x", null, {"id": "a"}], "revision": -2})") << qint64(-2)
            << "a" << 1;
        QTest::newRow("tabs not a list")
            << QByteArray(R"({"tabs": {"id": "a"}})") << qint64(0) << "<none>" << 0;
    }
    void readsAWorkspaceLeniently()
    {
        QFETCH(QByteArray, json);
        const PanelStateRef state = stateOf(json.constData());
        QFETCH(qint64, revision);
        QCOMPARE(state->revision(), revision);
        const PanelTabRef shown = state->activeTab();
        QFETCH(QString, active);
        QCOMPARE(shown ? shown->id() : QStringLiteral("<none>"), active);
        QFETCH(int, tabs);
        QCOMPARE(state->tabs().size(), tabs);
    }

    void layoutsAndLabels_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<bool>("archived");
        // An empty list of rows is respected: the document has a widget but shows none. Only when
        // the rows are missing, as in the next case, is one row made for each widget.
        QTest::newRow("empty rows are no rows")
            << QByteArray(R"({"layout": {"rows": []}, "widgets": [{"id": "a"}]})") << ""
            << "" << false;
        // Labels come from the layout's "widgets" map. "a" has no entry there and "b" has one, so
        // the joined labels start with an empty item.
        QTest::newRow("no rows: one row per widget")
            << QByteArray(R"({"layout": {"widgets": {"b": {"label": "Bee"}}},
                "widgets": [{"id": "a"}, {"id": "b"}], "archived": true})")
            << "a:1|b:1"
            << ",Bee" << true;
        // The width "2" is text and reads as 1, while 0.5 is kept. The text "true" does not
        // archive the document either. The rows are shown although the document lists no widgets.
        QTest::newRow("width missing or text is 1")
            << QByteArray(R"({"layout": {"rows": [{"widgets": [{"id": "a"}, {"id": "b",
                "width": "2"}, {"id": "c", "width": 0.5}]}]}, "archived": "true"})")
            << "a:1,b:1,c:0.5"
            << "" << false;
        // The placement 3 and the label 4 have the wrong type and give empty labels, so two
        // widgets leave just the comma. The item "x" is no widget and is dropped.
        QTest::newRow("placement not an object")
            << QByteArray(R"({"layout": {"widgets": {"a": 3, "b": {"label": 4}}},
                "widgets": [{"id": "a"}, {"id": "b"}, "x"]})")
            << "a:1|b:1"
            << "," << false;
    }
    void layoutsAndLabels()
    {
        QFETCH(QByteArray, document);
        const PanelStateRef state = stateWithDocument(document);
        // A reference into the state, which therefore has to stay alive until the last check.
        const PanelDocument &read = state->tabs().first()->document();
        QFETCH(QString, rows);
        QCOMPARE(shownRows(read), rows);
        QStringList shownLabels;
        for (const PanelWidget &widget : read.widgets())
            shownLabels.append(widget.label());
        QFETCH(QString, labels);
        QCOMPARE(shownLabels.join(u','), labels);
        QFETCH(bool, archived);
        QCOMPARE(read.archived(), archived);
    }

    void rowsAndColumnsReadTheFormTheyExpect()
    {
        // "rows" and "columns" have two meanings: counts in a metric grid, a source object and a
        // column list in a table. Each accessor reads one form and returns an empty value for the
        // other.
        const PanelWidget grid = PanelWidget::fromJson(
            boost::json::parse(R"({"type": "metric_grid", "rows": 3, "columns": 2,
                "metrics": ["pe", 4, "roe"]})")
                .as_object());
        QVERIFY(grid.isMetricGrid());
        QCOMPARE(grid.gridRows(), 3);
        QCOMPARE(grid.gridColumns(), 2);
        QVERIFY(grid.rowSource().empty());
        QVERIFY(grid.columns().empty());
        // The 4 between the two names is no text and is dropped, without disturbing the order of
        // the rest.
        QCOMPARE(grid.metrics(), QStringList({"pe", "roe"}));

        const PanelWidget table = PanelWidget::fromJson(
            boost::json::parse(R"({"type": "table", "rows": {"kind": "symbols"},
                "columns": [{"id": "price"}, "x"], "symbol": 5})")
                .as_object());
        // An object or a list is not a count, so both grid sizes fall back to 0.
        QCOMPARE(table.gridRows(), 0);
        QCOMPARE(table.gridColumns(), 0);
        QCOMPARE(table.rowSource().at("kind").as_string(), "symbols");
        // Only the object counts as a column; the text "x" is left out.
        QCOMPARE(table.columns().size(), std::size_t(1));
        // A symbol that is not text reads as absent instead of being turned into "5".
        QVERIFY(!table.symbol());
    }

    void answerBoardChildrenAreIndexedOneLevelDeep()
    {
        // The board has children in three places, a cell without a widget, a cell whose widget is
        // text, and a candidate that repeats the board's own id. The second widget's type merely
        // begins like an answer board's.
        const PanelStateRef state = stateWithDocument(R"({"widgets": [
            {"id": "board", "type": "answer_board",
             "narrative": {"id": "n", "type": "note"},
             "cells": [{"widget": {"id": "c1", "type": "table", "cells": [{"widget": {"id": "deep"}}]}},
                       {"note": "no widget"}, {"widget": "text"}],
             "candidate_cells": [{"widget": {"id": "c2"}}, {"widget": {"id": "board"}}]},
            {"id": "plain", "type": "answer_board_like", "narrative": {"id": "hidden"}}]})");
        const PanelDocument &document = state->tabs().first()->document();
        QStringList children;
        for (const PanelWidget &child : document.widgets().first().children())
            children.append(child.id());
        // The narrative comes first, then the cells, then the candidates. The duplicate "board"
        // stays in this list; only the lookup by id has to choose.
        QCOMPARE(children, QStringList({"n", "c1", "c2", "board"}));
        QCOMPARE(document.widgetById("c1")->type(), "table");
        QCOMPARE(document.widgetById("n")->type(), "note");
        // A child never replaces a widget of the document.
        QCOMPARE(document.widgetById("board")->type(), "answer_board");
        // The cells of "c1" are not searched, since it is itself a child of the board.
        QVERIFY(!document.widgetById("deep"));
        // The type has to match exactly, so the narrative of "answer_board_like" is not treated as
        // a child.
        QVERIFY(!document.widgetById("hidden"));
    }

    void jsonEquality_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("array order counts")
            << QByteArray(R"({"a": [1, 2]})") << QByteArray(R"({"a": [2, 1]})") << false;
        QTest::newRow("key order does not")
            << QByteArray(R"({"a": 1, "b": 2})") << QByteArray(R"({"b": 2, "a": 1})") << true;
        // The parser stores 1 as an integer and 1.0 as a double, so the comparison has to go by
        // value and not by the stored kind.
        QTest::newRow("1 equals 1.0") << QByteArray("1") << QByteArray("1.0") << true;
        QTest::newRow("1 is not 1.5") << QByteArray("1") << QByteArray("1.5") << false;
        // The first number is 2^53 + 1, which a double cannot hold. Converting it to double would
        // round it to 9007199254740992 and wrongly make the two equal.
        QTest::newRow("large integers stay exact")
            << QByteArray("9007199254740993") << QByteArray("9007199254740992.0") << false;
        // The first element is the largest unsigned 64-bit number and does not fit a signed one.
        // The second compares an integer 5 with a double 5.0.
        QTest::newRow("unsigned equals signed")
            << QByteArray("[18446744073709551615, 5]") << QByteArray("[18446744073709551615, 5.0]")
            << true;
        QTest::newRow("object never equals array") << QByteArray("{}") << QByteArray("[]") << false;
        QTest::newRow("extra key") << QByteArray(R"({"a": null})") << QByteArray("{}") << false;
        // Both objects have two keys, so comparing sizes is not enough, and a missing key must not
        // pass for one whose value is null.
        QTest::newRow("null against missing key") << QByteArray(R"({"a": null, "b": 1})")
                                                  << QByteArray(R"({"c": null, "b": 1})") << false;
        QTest::newRow("text is not number") << QByteArray(R"("1")") << QByteArray("1") << false;
        QTest::newRow("deep") << QByteArray(R"({"x": [{"y": [true, null, "z"]}]})")
                              << QByteArray(R"({"x": [{"y": [true, null, "z"]}]})") << true;
    }
    void jsonEquality()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        const boost::json::value left = boost::json::parse(a.toStdString());
        const boost::json::value right = boost::json::parse(b.toStdString());
        QCOMPARE(panel_json::jsonEquals(left, right), equal);
        // Asked in both directions, because walking the keys of only one side could miss a
        // difference on the other.
        QCOMPARE(panel_json::jsonEquals(right, left), equal);
    }

    void aRefreshKeepsTheTabsThatDidNotChange()
    {
        const PanelStateRef before = stateOf(threeTabs("Old").constData());
        // The address is remembered to show later that the document was kept and not parsed into
        // an equal copy.
        const PanelDocument *firstDocument = &before->tabs()[0]->document();

        // The new state is parsed from scratch, so its tabs can be the old objects only if
        // sharingStructureWith puts them there.
        const PanelStateRef changed
            = stateOf(threeTabs("New").constData())->sharingStructureWith(before);
        // These compare references, not contents: the first and third tab have to be the very same
        // objects, while the second is a new one.
        QCOMPARE(changed->tabs()[0], before->tabs()[0]);
        QCOMPARE(changed->tabs()[2], before->tabs()[2]);
        QVERIFY(changed->tabs()[1] != before->tabs()[1]);
        QCOMPARE(changed->tabs()[1]->title(), "New");
        // The kept tab keeps its parsed document, widget index and all.
        QCOMPARE(&changed->tabs()[0]->document(), firstDocument);
        // One changed title is enough to make the content differ.
        QVERIFY(!changed->sameContentAs(*before));

        // The same text parsed again: all three tabs are taken over, and the states count as equal
        // although they were read separately.
        const PanelStateRef same
            = stateOf(threeTabs("Old").constData())->sharingStructureWith(before);
        for (qsizetype index = 0; index < 3; ++index)
            QCOMPARE(same->tabs()[index], before->tabs()[index]);
        QVERIFY(same->sameContentAs(*before));

        // Nothing before: the state itself.
        QCOMPARE(same->sharingStructureWith(nullptr), same);

        // Another revision or active tab is other content, even with every tab kept.
        QVERIFY(!stateOf(R"({"revision": 5})")->sameContentAs(*stateOf(R"({"revision": 4})")));
        // An active id is part of the content even when there is no tab it could name.
        QVERIFY(!stateOf(R"({"active_tab_id": "a"})")->sameContentAs(*stateOf("{}")));
    }

    void aCommandAnswerNeedsAState()
    {
        // Covers a missing state and one of the wrong type; an array is not accepted as an empty
        // state.
        for (const char *answer : {R"({"status": "applied"})", R"({"state": []})"}) {
            try {
                PanelCommandResponse::fromJson(parsedObject(answer));
                // Reached only if nothing was thrown. QFAIL records the failure and leaves the
                // test.
                QFAIL("an answer without a state was read");
            } catch (const ApiFailure &failure) {
                // A backend failure, so callers show its sentence like any other.
                QCOMPARE(failure.message(), "A Panels command response needs a state.");
            }
        }
        // An empty object is enough as a state. The other fields are read leniently: the option 3
        // and the id 1 are dropped, and the text "yes" does not allow an undo.
        const PanelCommandResponse empty = PanelCommandResponse::fromJson(parsedObject(R"(
            {"state": {}, "status": "clarification", "options": [{"label": "A"}, 3],
             "created_ask_ids": ["x", 1], "capability_gap": "none", "can_undo": "yes"})"));
        QCOMPARE(empty.state->revision(), 0);
        QVERIFY(empty.state->tabs().isEmpty());
        QCOMPARE(empty.options.size(), 1);
        QCOMPARE(empty.options.first().label, "A");
        QCOMPARE(empty.createdAskIds, QStringList({"x"}));
        // A gap given as text is still reported, but as an empty object, so the pointer is set and
        // has no details.
        QVERIFY(empty.capabilityGap->empty());
        QVERIFY(!empty.canUndo);
        QVERIFY(!empty.focusWidgetId);
    }

    void tickerMatchesAndAlertMetrics()
    {
        const auto match = [](const char *json) {
            return PanelTickerMatch::fromJson(boost::json::parse(json).as_object());
        };
        // Symbols are put in upper case, whatever case the answer uses.
        QCOMPARE(match(R"({"symbol": "brk.b", "type": "stock"})").symbol, "BRK.B");
        QVERIFY(match(R"({"type": "etf"})").isFund());
        QVERIFY(match(R"({"type": "fund"})").isFund());
        // The type is compared with its case, so "ETF" is not taken for a fund although "etf" is.
        QVERIFY(!match(R"({"type": "ETF"})").isFund());

        const auto metric = [](const char *json) {
            return AlertMetric::fromJson(boost::json::parse(json).as_object());
        };
        const AlertMetric plain = metric(R"({"id": "pe"})");
        // The default when the metric sends no "max_window".
        QCOMPARE(plain.maxWindow, 252);
        QCOMPARE(plain.comparisons(), QStringList({"lt", "lte", "gt", "gte", "eq", "ne"}));
        QVERIFY(metric(R"({"unit": "%"})").percentagePoints());
        // A yes-or-no metric has no order, so only equal and not equal are offered.
        QCOMPARE(metric(R"({"kind": "boolean"})").comparisons(), QStringList({"eq", "ne"}));
        QVERIFY(metric(R"({"window": true, "max_window": 20.7})").window);
        // A fraction is cut off, not rounded: 20.7 becomes 20.
        QCOMPARE(metric(R"({"max_window": 20.7})").maxWindow, 20);
        // Mistyped fields are not replaced by defaults here, unlike in a workspace: text for a
        // number, or a number or flag for text, rejects the whole metric.
        for (const char *bad :
            {R"({"label": 3})", R"({"group": true})", R"({"max_window": "5"})"}) {
            try {
                metric(bad);
                // The failure message is the JSON that was wrongly accepted, which tells the three
                // cases apart.
                QFAIL(bad);
            } catch (const ApiFailure &) {
            }
        }
    }
};

ORVEX_TEST_MAIN(PanelStateTest)
#include "tst_panel_state.moc"
