/*
 * Checks the functions that decide what the panel page shows: kind, grouping, subtitles, toasts,
 * cleaned titles, move options and row layout. Panels are written as JSON literals and parsed into
 * a real state, while layout rows use a compact text notation. Groups and move options are turned
 * back into text, so one comparison covers content and order. Slots ending in _data fill a table,
 * and Qt Test runs the slot of the same name once per row.
 */
#include "app/panels/page/panel_view_layout.h"
#include "app/panels/page/panels_page_view.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

// Malformed text makes parse throw, and a root that is not an object makes as_object throw, so a
// broken literal stops the slot before any comparison.
PanelStateRef pageViewState(const QByteArray &text)
{
    return PanelState::fromJson(std::make_shared<const panel_json::Object>(
        boost::json::parse(text.toStdString()).as_object()));
}

// Wraps the widgets in one tab with id "t". The argument is pasted in as it stands, so it must be
// a complete JSON array. The state is a temporary here, so the returned ref alone has to keep the
// tab usable.
PanelTabRef tabWithWidgets(const QByteArray &widgets)
{
    return pageViewState(R"({"tabs": [{"id": "t", "document": {"widgets": )" + widgets + "}}]}")
        ->tabs()
        .first();
}

// Rows written as "a:0.5,b:0.5|c"; a missing width is 1.
QList<LayoutRow> rowsOf(const QString &text)
{
    QList<LayoutRow> rows;
    for (const QString &row : text.split(u'|', Qt::SkipEmptyParts)) {
        LayoutRow layoutRow;
        for (const QString &item : row.split(u',')) {
            const QStringList parts = item.split(u':');
            layoutRow.items.append({parts.at(0), parts.size() > 1 ? parts.at(1).toDouble() : 1.0});
        }
        rows.append(layoutRow);
    }
    return rows;
}

// Each allowed action as "name>anchor/side", or "name" without an anchor, in enum order.
QString shownOptions(const PanelMoveOptions &options)
{
    QStringList shown;
    // Walks the enum by number, which needs values without gaps from 0 and remove as the last one.
    // An action added after remove would be left out.
    for (int action = 0; action <= int(PanelWidgetAction::remove); ++action) {
        const auto op = options.operationFor(PanelWidgetAction(action));
        if (!op)
            continue;
        QString entry = QString::fromLatin1(panelWidgetActionInfo(PanelWidgetAction(action)).name);
        if (const auto *anchor = op->if_contains("anchor_id"))
            entry += u'>' + QString::fromStdString(std::string(anchor->as_string())) + u'/'
                + QString::fromStdString(std::string(op->at("side").as_string()));
        shown.append(entry);
    }
    return shown.join(u' ');
}

} // namespace

class PanelsPageViewTest : public QObject {
    Q_OBJECT
private slots:
    // The rows pin the precedence as well as the rules. A kill_criteria widget wins although the
    // screen comes first in the list, and it is also found inside an answer board's cell. Two
    // symbols make a comparison, one does not, and an empty panel falls through to other.
    void kindFollowsTheFirstRuleThatHolds_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("kind");
        QTest::newRow("kill criteria beats a screen")
            << QByteArray(R"([{"id": "a", "type": "screen_definition"},
                {"id": "b", "type": "kill_criteria"}])")
            << "thesis";
        QTest::newRow("screen table")
            << QByteArray(R"([{"id": "a", "type": "table", "rows": {"kind": "screen"}}])")
            << "screen";
        QTest::newRow("table of one symbol")
            << QByteArray(R"([{"id": "a", "type": "table", "rows": {"symbols": ["AA"]}}])")
            << "other";
        QTest::newRow("table of two symbols")
            << QByteArray(R"([{"id": "a", "type": "table", "rows": {"symbols": ["AA", "BB"]}}])")
            << "compare";
        QTest::newRow("metric grid of two")
            << QByteArray(R"([{"id": "a", "type": "metric_grid", "symbols": ["AA", "BB"]}])")
            << "compare";
        QTest::newRow("kill criteria inside an answer board")
            << QByteArray(R"([{"id": "a", "type": "answer_board",
                "cells": [{"widget": {"id": "c", "type": "kill_criteria"}}]}])")
            << "thesis";
        QTest::newRow("none") << QByteArray("[]") << "other";
    }
    void kindFollowsTheFirstRuleThatHolds()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, kind);
        const PanelKind found = panelKindOf(tabWithWidgets(widgets)->document());
        QCOMPARE(QString::fromLatin1(panelKindInfo(found).name), kind);
    }

    // Equal times keep their input order, so tie1 stays before tie2, and a tab without updated_at
    // comes last. The archived flag outweighs the kind: gone holds kill_criteria yet lands under
    // Archive. Kinds without panels give no group, so Compare and Thesis are missing from the
    // expected text.
    void groupsInKindOrderNewestFirstWithTheArchiveLast()
    {
        const PanelStateRef state = pageViewState(R"({"tabs": [
            {"id": "old", "updated_at": "2026-01-01T00:00:00Z", "document": {}},
            {"id": "none", "document": {}},
            {"id": "tie1", "updated_at": "2026-02-01T00:00:00Z", "document": {}},
            {"id": "gone", "document": {"archived": true, "widgets": [
                {"id": "k", "type": "kill_criteria"}]}},
            {"id": "tie2", "updated_at": "2026-02-01T00:00:00Z", "document": {}},
            {"id": "scr", "document": {"widgets": [{"id": "s", "type": "screen_definition"}]}}]})");
        QStringList shown;
        for (const PanelGroup &group : groupPanels(state->tabs())) {
            QStringList ids;
            for (const PanelTabRef &tab : group.tabs)
                ids << tab->id();
            shown << group.label + u':' + ids.join(u',');
        }
        QCOMPARE(
            shown.join(u' '), QStringLiteral("Screens:scr Other:tie1,tie2,old,none Archive:gone"));
    }

    void subtitlesCountWidgetsAndNameTheKind()
    {
        // The time is passed in, not read from the clock, so the wording is fixed: 10:00 to 12:00
        // gives "2h ago".
        const QDateTime now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);
        const PanelStateRef state = pageViewState(R"({"tabs": [
            {"id": "a", "updated_at": "2026-03-01T10:00:00Z", "document": {"widgets": [
                {"id": "s", "type": "screen_definition"}]}},
            {"id": "b", "title": "Old", "document": {"archived": true}}]})");
        const PanelTab &one = *state->tabs().at(0);
        const PanelTab &archived = *state->tabs().at(1);
        QCOMPARE(panelTitle(one), QStringLiteral("Untitled panel"));
        QCOMPARE(panelListSubtitle(one, now), QStringLiteral("1 widget · 2h ago"));
        QCOMPARE(
            panelCanvasSubtitle(one, now), QStringLiteral("Screen · 1 widget · Updated 2h ago"));
        QCOMPARE(panelListSubtitle(archived, now), QStringLiteral("0 widgets"));
        QCOMPARE(panelCanvasSubtitle(archived, now), QStringLiteral("Archived · 0 widgets"));
    }

    void toastFollowsTheOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The enums travel through the table as int and are cast back in the slot. An empty
        // "shown" marks an outcome that the prompt bar handles, so no toast is built for it.
        const int applied = int(PanelOutcomeStatus::applied);
        const int failed = int(PanelOutcomeStatus::failed);
        const int clarification = int(PanelOutcomeStatus::clarification);
        const int manual = int(PanelClientSource::manual);
        const int prompt = int(PanelClientSource::prompt);
        QTest::newRow("applied, its message") << applied << manual << "  Moved.  "
                                              << "Moved.";
        QTest::newRow("applied, no message") << applied << manual << ""
                                             << "Done.";
        QTest::newRow("failed, no message") << failed << manual << " "
                                            << "That could not be done.";
        QTest::newRow("a prompt's question") << clarification << prompt << "Which?"
                                             << "";
        QTest::newRow("a manual question") << clarification << manual << "Which?"
                                           << "Which?";
    }
    void toastFollowsTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(int, source);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        PanelCommandOutcome outcome;
        outcome.status = PanelOutcomeStatus(status);
        outcome.source = PanelClientSource(source);
        outcome.message = message;
        outcome.retryable = outcome.status == PanelOutcomeStatus::failed;
        QCOMPARE(promptBarHandles(outcome), shown.isEmpty());
        if (shown.isEmpty())
            return;
        const PanelToast toast = panelToastFor(outcome, 7);
        QCOMPARE(toast.message, shown);
        QCOMPARE(toast.serial, 7u);
        QCOMPARE(toast.retryable, outcome.retryable);
        QVERIFY(!toast.undoable);
    }

    void renamedTitlesAreCleaned()
    {
        // Outer blanks go and each inner run, the tab included, becomes one space; a title of
        // blanks alone ends up empty.
        QCOMPARE(cleanPanelTitle(QStringLiteral("  Deep   value\t ideas ")),
            QStringLiteral("Deep value ideas"));
        QVERIFY(cleanPanelTitle(QStringLiteral("   ")).isEmpty());
    }

    // Anchors tell where a widget lands. In a shared row they name the neighbour in that row: a
    // beside b moves down to below b, although c is the row underneath. A widget alone in its row
    // takes its anchors from the adjacent rows.
    void moveOptionsFollowTheRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("boards");
        QTest::addColumn<QString>("options");
        QTest::newRow("alone in the first row") << "a|b"
                                                << "a"
                                                << ""
                                                << "moveDown>b/below moveRight>b/left remove";
        // Both widths are 0.5, so splitEvenly is missing; the 0.6 and 0.4 of the next case offer
        // it. fullWidth puts a first item above its neighbour and a second one below, which keeps
        // the reading order.
        QTest::newRow("first of a shared first row")
            << "a:0.5,b:0.5|c"
            << "a"
            << ""
            << "moveUp>b/above moveDown>b/below moveRight>b/right fullWidth>b/above remove";
        QTest::newRow("second of an uneven row")
            << "a|b:0.6,c:0.4"
            << "c"
            << ""
            << "moveUp>b/above moveDown>b/below moveLeft>b/left fullWidth>b/below splitEvenly "
               "remove";
        // Eight items leave no room for a ninth, so x gets no sideways move. Moving up still works
        // because x goes above that row, anchored at its first widget.
        QTest::newRow("alone, previous row full") << "a,b,c,d,e,f,g,h|x"
                                                  << "x"
                                                  << ""
                                                  << "moveUp>a/above remove";
        // The third field lists ids that keep a row to themselves: x may not join such a widget's
        // row, and in the next case such a widget may not join a neighbour.
        QTest::newRow("alone, previous row ends with a board") << "a|x"
                                                               << "x"
                                                               << "a"
                                                               << "moveUp>a/above remove";
        QTest::newRow("a board never leaves its row") << "a|x|b"
                                                      << "x"
                                                      << "x"
                                                      << "moveUp>a/above moveDown>b/below remove";
        // An unknown id yields no action at all, not even remove.
        QTest::newRow("not in any row") << "a"
                                        << "zz"
                                        << ""
                                        << "";
    }
    void moveOptionsFollowTheRows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, widget);
        QFETCH(QString, boards);
        QFETCH(QString, options);
        const QStringList boardList = boards.split(u',', Qt::SkipEmptyParts);
        const QSet<QString> fullRowIds(boardList.begin(), boardList.end());
        const PanelMoveOptions found = panelMoveOptions(rowsOf(rows), widget, "t", fullRowIds);
        QCOMPARE(shownOptions(found), options);
    }

    // Comparing serialized text pins the key order too, since a boost::json object keeps its
    // insertion order. Doubles are written in exponent form, so the even share of two items, 1 /
    // 2, reads 5E-1.
    void operationsCarryTheirKeysInOrder()
    {
        const PanelMoveOptions options = panelMoveOptions(rowsOf("a:0.6,b:0.4"), "a", "t", {});
        QCOMPARE(QString::fromStdString(
                     boost::json::serialize(*options.operationFor(PanelWidgetAction::moveRight))),
            QStringLiteral(
                R"({"op":"move_widget","tab_id":"t","widget_id":"a","anchor_id":"b","side":"right"})"));
        QCOMPARE(QString::fromStdString(
                     boost::json::serialize(*options.operationFor(PanelWidgetAction::splitEvenly))),
            QStringLiteral(
                R"({"op":"set_row_layout","tab_id":"t","widget_id":"a","widths":[5E-1,5E-1]})"));
        QVERIFY(!panelMoveOptions(rowsOf("a:0.5,b:0.5"), "a", "t", {})
                     .allows(PanelWidgetAction::splitEvenly));
    }

    void rowsSizeAndStack()
    {
        LayoutRow row = rowsOf("a:1,b:1,c:1").first();
        // Three equal items stack at 700 but not at 800, so the limit lies between. A single item
        // does not stack even at 10, and neither does a row whose widths are all zero.
        QVERIFY(panelRowStacks(row, 700));
        QVERIFY(!panelRowStacks(row, 800));
        QVERIFY(!panelRowStacks(rowsOf("a").first(), 10));
        QVERIFY(!panelRowStacks(rowsOf("a:0,b:0").first(), 10));
        // Heights are held between 160 and 2400: 100 is raised, 5000 is cut and 420 passes. Zero
        // counts like an unset height and gives no value.
        for (const auto &[height, shown] :
            std::initializer_list<std::pair<std::optional<double>, std::optional<int>>> {
                {100.0, 160}, {5000.0, 2400}, {420.0, 420}, {0.0, {}}, {std::nullopt, {}}}) {
            row.height = height;
            QCOMPARE(panelRowHeight(row), shown);
        }
        // Widths become whole stretch factors in thousandths, so 2 gives 2000; a negative width is
        // held at 1 rather than going below it.
        QCOMPARE(panelItemFlex({"a", 2}), 2000);
        QCOMPARE(panelItemFlex({"a", 1}), 1000);
        QCOMPARE(panelItemFlex({"a", -1}), 1);
    }

    // Layout ids without a matching widget are dropped. The first row names only gone and
    // vanishes, the second loses lost but keeps b and its height, and the third stays: three rows
    // become two. The full row set names the answer board a, not the table b.
    void viewRowsKeepOnlyTopLevelWidgets()
    {
        const PanelTabRef tab = pageViewState(R"({"tabs": [{"id": "t", "document": {
            "widgets": [{"id": "a", "type": "answer_board"}, {"id": "b", "type": "table"}],
            "layout": {"rows": [{"widgets": [{"id": "gone", "width": 1}]},
                {"widgets": [{"id": "b", "width": 0.5}, {"id": "lost", "width": 0.5}], "height": 300},
                {"widgets": [{"id": "a", "width": 1}]}]}}}]})")
                                    ->tabs()
                                    .first();
        const QList<LayoutRow> rows = panelViewRows(tab->document());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).items.size(), 1);
        QCOMPARE(rows.at(0).items.at(0).id, QStringLiteral("b"));
        QCOMPARE(rows.at(0).height, std::optional<double>(300));
        QCOMPARE(panelFullRowIds(tab->document()), QSet<QString> {QStringLiteral("a")});
    }
};

// The .moc include after this is required because the Q_OBJECT class is defined in a .cpp, and its
// generated code needs that definition.
ORVEX_TEST_MAIN(PanelsPageViewTest)
#include "tst_panels_page_view.moc"
