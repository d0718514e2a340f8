/*
 * Checks the free functions that decide how a queued panel command is merged, sent again or
 * reported, without any server or queue. Operations are written as JSON text and parsed, then
 * passed together with the tab the job belongs to, and for target checks also with a small fixed
 * workspace. The table-driven tests pair a slot with a "_data" slot of the same name, whose rows
 * hold inputs and the expected result. No state is shared between tests, so they can run in any
 * order.
 */
#include "app/core/api_failure.h"
#include "app/panels/panel_command_job.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

boost::json::array jobOperations(const char *text)
{
    // Both parse and as_array throw on text that is not a JSON array, so a mistyped row fails its
    // test instead of passing as an empty list.
    return boost::json::parse(text).as_array();
}

// Two panels: "t1" with a table and an answer board whose cell holds a widget, "t2" with a
// note.
PanelStateRef jobFixtureState()
{
    // The widget "c1" sits inside a cell of "b1" and not in the document's own list, so only a
    // lookup that descends into answer boards can find it.
    return PanelState::fromJson(boost::json::parse(R"({
        "revision": 4, "active_tab_id": "t1",
        "tabs": [
            {"id": "t1", "document": {"widgets": [
                {"id": "w1", "type": "table"},
                {"id": "b1", "type": "answer_board",
                 "cells": [{"widget": {"id": "c1", "type": "ask"}}]}]}},
            {"id": "t2", "document": {"widgets": [{"id": "w2", "type": "note"}]}}]
    })")
                                    .as_object());
}

} // namespace

// The class is defined in a source file, so the .moc include after the test main is needed for its
// Q_OBJECT code.
class PanelCommandJobTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this first and then calls coalesceKey once per row. A key is the operation
    // name, the tab and, for a table edit, the widget, joined by "|".
    void coalesceKey_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<QString>("jobTab"); // empty: none
        QTest::addColumn<QString>("key"); // empty: none
        // The operation's own tab wins over the job's: "t2" goes into the key although the job
        // belongs to "t1".
        QTest::newRow("table edit on its own tab")
            << R"([{"op": "update_table", "tab_id": "t2", "widget_id": "w"}])"
            << "t1"
            << "update_table|t2|w";
        QTest::newRow("table edit on the job's tab")
            << R"([{"op": "update_table", "widget_id": "w"}])"
            << "t1"
            << "update_table|t1|w";
        // An unknown tab leaves its slot empty instead of dropping it, which gives two bars in a
        // row.
        QTest::newRow("table edit without any tab")
            << R"([{"op": "update_table", "widget_id": "w"}])"
            << ""
            << "update_table||w";
        // An empty widget id counts as none, and without a widget there is nothing to key a table
        // edit by.
        QTest::newRow("table edit without a widget")
            << R"([{"op": "update_table", "widget_id": ""}])"
            << "t1"
            << "";
        QTest::newRow("rename of its own tab")
            << R"([{"op": "rename_tab", "tab_id": "t2", "title": "A"}])"
            << "t1"
            << "rename_tab|t2";
        // A rename does not fall back to the job's tab as a table edit does, so it gets no key
        // here.
        QTest::newRow("rename without its own tab") << R"([{"op": "rename_tab", "title": "A"}])"
                                                    << "t1"
                                                    << "";
        // Both operations would have the same key on their own, but a job with more than one
        // operation gets none.
        QTest::newRow("two operations")
            << R"([{"op": "update_table", "widget_id": "w"}, {"op": "update_table", "widget_id": "w"}])"
            << "t1"
            << "";
        QTest::newRow("another operation") << R"([{"op": "remove_widget", "widget_id": "w"}])"
                                           << "t1"
                                           << "";
    }
    void coalesceKey()
    {
        QFETCH(QString, operations);
        QFETCH(QString, jobTab);
        QFETCH(QString, key);
        // A QString column cannot say "absent", so an empty cell stands for it and is turned into
        // nullopt here.
        const std::optional<QString> tab = jobTab.isEmpty() ? std::nullopt : std::optional(jobTab);
        // A missing key becomes an empty string, to compare with the empty cells of the key
        // column.
        QCOMPARE(panelCoalesceKey(jobOperations(operations.toUtf8().constData()), tab)
                     .value_or(QString()),
            key);
    }

    void aMergeKeepsOldKeysAndTakesNewValues()
    {
        // The older operation comes first, the newer second. "sort" is in both and ends as "b",
        // while "limit" is only in the older one and stays 5.
        const auto merged = mergedPanelOperation(
            boost::json::parse(
                R"({"op": "update_table", "widget_id": "w", "sort": "a", "limit": 5})")
                .as_object(),
            boost::json::parse(R"({"op": "update_table", "widget_id": "w", "sort": "b"})")
                .as_object());
        // Compared as JSON values, so the order of the keys in the merged object does not matter.
        QCOMPARE(boost::json::value(merged),
            boost::json::parse(
                R"({"op": "update_table", "widget_id": "w", "sort": "b", "limit": 5})"));
    }

    void targetsExist_data()
    {
        QTest::addColumn<QString>("jobTab");
        QTest::addColumn<QString>("operations");
        QTest::addColumn<bool>("exist");
        QTest::newRow("a widget of the job's tab")
            << "t1"
            << R"([{"op": "move_widget", "widget_id": "w1"}])" << true;
        // The job's tab has to exist even when the operation names no tab itself.
        QTest::newRow("the job's tab is gone")
            << "t9"
            << R"([{"op": "rename_tab", "title": "A"}])" << false;
        QTest::newRow("the operation's tab is gone")
            << "t1"
            << R"([{"op": "rename_tab", "tab_id": "t9"}])" << false;
        // The widget "w2" exists, but in "t2". With the job on "t1" only that tab is searched.
        QTest::newRow("a widget of another tab")
            << "t1"
            << R"([{"op": "move_widget", "widget_id": "w2"}])" << false;
        QTest::newRow("the operation's own tab holds it")
            << "t1"
            << R"([{"op": "move_widget", "tab_id": "t2", "widget_id": "w2"}])" << true;
        // The same operation passes once no tab is given, because then "w2" is looked for in the
        // whole workspace.
        QTest::newRow("no tab known: any tab")
            << ""
            << R"([{"op": "move_widget", "widget_id": "w2"}])" << true;
        QTest::newRow("an answer board's child")
            << "t1"
            << R"([{"op": "remove_widget", "widget_id": "c1"}])" << true;
        QTest::newRow("a deleted anchor")
            << "t1"
            << R"([{"op": "move_widget", "widget_id": "w1", "anchor_id": "gone"}])" << false;
        // An anchor can also be nested in "placement", and a missing one there counts just like a
        // top-level anchor.
        QTest::newRow("a deleted placement anchor")
            << "t1"
            << R"([{"op": "create_table", "placement": {"anchor_id": "gone", "side": "below"}}])"
            << false;
        QTest::newRow("empty ids name nothing")
            << "t1"
            << R"([{"op": "create_table", "widget_id": "", "placement": {}}])" << true;
    }
    void targetsExist()
    {
        QFETCH(QString, jobTab);
        QFETCH(QString, operations);
        const PanelStateRef state = jobFixtureState();
        const std::optional<QString> tab = jobTab.isEmpty() ? std::nullopt : std::optional(jobTab);
        // The function takes a plain pointer, so the local reference has to keep the state alive
        // during the call. QTEST compares the result with the "exist" column.
        QTEST(panelTargetsExist(state.get(), tab, jobOperations(operations.toUtf8().constData())),
            "exist");
    }

    void withoutAStateNoTargetExists()
    {
        // The operation names no tab or widget, so only the null state can make the answer false.
        QVERIFY(!panelTargetsExist(nullptr, std::nullopt, jobOperations(R"([{"op": "x"}])")));
    }

    void wholeValues_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<bool>("whole");
        QTest::newRow("table settings") << R"([{"op": "update_table"}])" << true;
        QTest::newRow("kill criteria") << R"([{"op": "update_kill_criteria"}])" << true;
        // One operation that carries a whole value is enough to mark the list, wherever it stands
        // in it.
        QTest::newRow("row layout among others")
            << R"([{"op": "move_widget"}, {"op": "set_row_layout"}])" << true;
        QTest::newRow("a move") << R"([{"op": "move_widget"}])" << false;
        QTest::newRow("a rename") << R"([{"op": "rename_tab"}])" << false;
    }
    void wholeValues()
    {
        QFETCH(QString, operations);
        QTEST(carriesWholePanelValue(jobOperations(operations.toUtf8().constData())), "whole");
    }

    void transportErrors()
    {
        // Only a failure without an HTTP status counts as a transport error. The 409 below shows
        // that the server did answer, and an expired session or a foreign exception is not one
        // either.
        QVERIFY(isPanelTransportError(std::make_exception_ptr(ApiFailure("took too long"))));
        QVERIFY(!isPanelTransportError(std::make_exception_ptr(SessionExpired())));
        QVERIFY(!isPanelTransportError(std::make_exception_ptr(ApiFailure("Conflict", 409))));
        QVERIFY(!isPanelTransportError(std::make_exception_ptr(std::runtime_error("bad"))));
        // A message of blanks is as good as none, so the fallback is shown.
        QCOMPARE(panelFailureMessage(std::make_exception_ptr(ApiFailure("  ", 500)), "Fallback"),
            "Fallback");
        // The text of an exception that is no ApiFailure stays hidden, since it was not written
        // for users.
        QCOMPARE(
            panelFailureMessage(std::make_exception_ptr(std::runtime_error("bad")), "Fallback"),
            "Fallback");
        QCOMPARE(panelFailureMessage(std::make_exception_ptr(ApiFailure("Gone.", 404)), "Fallback"),
            "Gone.");
    }
};

ORVEX_TEST_MAIN(PanelCommandJobTest)
#include "tst_panel_command_job.moc"
