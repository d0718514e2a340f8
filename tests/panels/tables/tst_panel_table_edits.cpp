/*
 * Checks that one table widget lives through an edit made on it. The view's scope sends the
 * table's operations to the real workspace controller, and the controller's `changed` signal feeds
 * the new tab back into the view, which closes the loop. The test scrolls and selects, sorts,
 * waits for the sort to return through the workspace, then compares widget, selection and scroll
 * position.
 */
#include "app/panels/page/panel_view.h"
#include "app/panels/tables/panel_table.h"
#include "app/panels/tables/panel_table_feed.h"
#include "app/panels/tables/panel_table_grid.h"
#include "tests/panels/tables/panel_tables_fixture.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QScrollBar>

using namespace orvex;

class PanelTableEditsTest : public QObject {
    Q_OBJECT
private slots:
    // The canvas follows the workspace as the Panels page does: an edit the server applies
    // reaches the same table, which keeps its selection and where it was scrolled sideways.
    void anAppliedEditKeepsTheSelectionAndTheSidewaysScroll()
    {
        test::PanelTablesFixture f;
        PanelsScope scope = f.scope();
        scope.runOperations = [&f](QString tabId, boost::json::array operations) {
            return f.workspace->runOperations(std::move(operations), {.tabId = tabId});
        };
        // Built anew on each call, so an update gets the tab as the workspace holds it at that
        // moment.
        const auto inputs = [&] { return PanelViewInputs {.tab = f.screenTab(), .scope = &scope}; };
        PanelView view(inputs());
        QObject::connect(f.workspace.get(), &PanelsWorkspaceController::changed, &view,
            [&] { view.update(inputs()); });
        view.resize(720, 800);
        view.show();
        // The guarded pointer turns null if the view deletes the table, so the comparison further
        // down fails when an edit replaces the widget.
        QPointer<PanelTable> table = view.findChild<PanelTable *>();
        QVERIFY(table);
        QVERIFY(f.until([&table] { return table->grid() && !table->feed().loading(); }));
        // The bar has to reach past 150, or setting 150 would be clamped and the later checks
        // would compare another position.
        QVERIFY(f.until([&table] { return table->grid()->scrollBar()->maximum() > 150; }));
        table->grid()->scrollBar()->setValue(150);

        // Selecting builds the table again and leaves it where it was.
        const QString first = table->orderedRows().at(0).id;
        Q_EMIT table->grid()->rowToggled(first);
        QTRY_COMPARE(table->grid()->scrollBar()->value(), 150);

        table->sortBy(QStringLiteral("price"), false);
        // Reads the workspace's document and not the table, which shows a sort before the server
        // has answered.
        QVERIFY(f.until([&f] {
            const auto sorts
                = PanelTableConfig::fromWidget(f.widgetOf(f.screenTab(), "table")).sorts;
            return !sorts.isEmpty() && sorts.first().columnId == u"price";
        }));
        QCOMPARE(view.findChild<PanelTable *>(), table.data());
        QCOMPARE(table->effectiveConfig().sorts.first().columnId, "price");
        QCOMPARE(table->selected(), QSet<QString>({first}));
        QTRY_COMPARE(table->grid()->scrollBar()->value(), 150);
    }
};

ORVEX_TEST_MAIN(PanelTableEditsTest)
#include "tst_panel_table_edits.moc"
