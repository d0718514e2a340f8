/*
 * Checks the rules the sample Panels server keeps, seen through client calls. SamplePanels,
 * reached from the fixture's backend, holds a workspace per user with a revision; a command names
 * the revision it was made for and is applied, refused or answered with another status. The tests
 * start from the seeded workspace at revision 1 with five tabs, send commands through PanelsApi,
 * and compare status, revision and the active tab's content. rowShape condenses that content into
 * a text such as "table|stock_chart", which the layout cases list as their expected result.
 */
#include "app/panels/panels_api.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;
using test::await;
using test::EndpointFixture;

namespace {

const QString kCommandsPath = QStringLiteral("/api/v1/panels/commands");
const QString kUser = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);

PanelCommand addingCompany(const QString &commandId, qint64 revision, const char *symbol)
{
    // Boost.JSON turns a braced list of string-keyed pairs into an object and {symbol} into a
    // one-element array, so the braces decide the shape:
    // [{"op":"add_companies","symbols":["HLXS"]}].
    boost::json::array operations {{{"op", "add_companies"}, {"symbols", {symbol}}}};
    return {.commandId = commandId, .expectedRevision = revision, .operations = operations};
}

int widgetsFor(const PanelState &state, const QString &symbol)
{
    int count = 0;
    for (const PanelWidget &widget : state.activeTab()->document().widgets())
        count += widget.symbol() == symbol;
    return count;
}

// Three outcomes: no value when the task succeeds, 0 when it fails without an HTTP status, and
// otherwise the status, such as 409. Exceptions other than ApiFailure pass through to the test.
std::optional<int> failedStatus(QCoro::Task<PanelCommandResponse> task)
{
    try {
        await(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.status().value_or(0);
    }
    return std::nullopt;
}

// The active tab's rows: types of the items, with a width where it is not an even share.
QString rowShape(const PanelState &state)
{
    const PanelDocument &document = state.activeTab()->document();
    QStringList rows;
    for (const LayoutRow &row : document.displayRows()) {
        QStringList items;
        for (const LayoutItem &item : row.items) {
            QString shown = document.widgetById(item.id)->type();
            // An even share is 1/n, so in a row of four a width of 0.25 is left out and 0.4 is
            // written as ":0.4". The tolerance absorbs rounding in shares such as 1/3.
            if (qAbs(item.width - 1.0 / double(row.items.size())) > 1e-9)
                shown += u':' + QString::number(item.width);
            items.append(shown);
        }
        rows.append(items.join(u','));
    }
    return rows.join(u'|');
}

// `operations` with "{table}", "{chart}" and "{s1}" replaced by the ids of the seeded compare
// panel's table, chart and first stock section.
boost::json::array compareOperations(const PanelState &state, QString operations)
{
    // Ids are looked up by position, so the active tab must still have its seeded widget order,
    // with at least three widgets. Replacement happens in the text, before parsing.
    const QList<PanelWidget> &widgets = state.activeTab()->document().widgets();
    operations.replace("{table}", widgets[0].id())
        .replace("{chart}", widgets[1].id())
        .replace("{s1}", widgets[2].id());
    return boost::json::parse(operations.toStdString()).as_array();
}

} // namespace

class PanelsServerTest : public QObject {
    Q_OBJECT
private slots:
    void aRepeatedCommandIdIsAnsweredFromItsRecord()
    {
        EndpointFixture f;
        sample::SamplePanels &server = sample::SamplePanels::of(f.backend);
        PanelsApi panels(*f.api);
        // The network library may send once more on a cut connection: every answer is cut.
        server.dropAnswersAfterApplying(3);
        // Applied, but the answer never arrives: no HTTP status.
        QCOMPARE(failedStatus(panels.panelsCommand(addingCompany("c-1", 1, "HLXS"))), 0);
        QCOMPARE(server.workspace(kUser).revision, 2);
        // The count is read rather than assumed, since the network library may already have sent
        // the request more than once.
        const int sent = server.transmissions(kUser, "c-1");
        server.dropAnswersAfterApplying(0);

        // The same transmission again, on the revision it was made for: the recorded answer,
        // not a conflict and not a second company.
        const PanelCommandResponse again
            = await(panels.panelsCommand(addingCompany("c-1", 1, "HLXS")));
        QCOMPARE(again.status, "applied");
        QCOMPARE(again.state->revision(), 2);
        QCOMPARE(widgetsFor(*again.state, "HLXS"), 1);
        QCOMPARE(server.transmissions(kUser, "c-1"), sent + 1);
        // A separate read shows that the stored workspace, and not just the replayed answer, has
        // the company once.
        const PanelStateRead read = await(panels.panelsState());
        QCOMPARE(widgetsFor(*read.state, "HLXS"), 1);
    }

    void aStaleRevisionIsAConflict()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        // This moves the server's revision from 1 to 2 without the client knowing, so a command
        // made for 1 gets 409 and the next one, made for 2, is applied and gives 3.
        sample::SamplePanels::of(f.backend).changeElsewhere(kUser);
        QCOMPARE(failedStatus(panels.panelsCommand(addingCompany("c-1", 1, "HLXS"))), 409);
        const PanelCommandResponse fresh
            = await(panels.panelsCommand(addingCompany("c-2", 2, "HLXS")));
        QCOMPARE(fresh.state->revision(), 3);
        // A target that no longer exists is a 404; nothing of the command is kept.
        boost::json::array operations {
            {{"op", "create_tab"}}, {{"op", "remove_widget"}, {"widget_id", "gone"}}};
        QCOMPARE(failedStatus(panels.panelsCommand(
                     {.commandId = "c-3", .expectedRevision = 3, .operations = operations})),
            404);
        // create_tab came first in the failed command, so five tabs, not six, show that the
        // operations of a command apply together or not at all.
        QCOMPARE(await(panels.panelsState()).state->tabs().size(), 5);
    }

    void operationsChangeTheActivePanel_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shape");
        // The four quality sections share a row, then the two company cards share one.
        const QString sections
            = "stock_section,stock_section,stock_section,stock_section|company,company";
        QTest::newRow("seeded") << R"([{"op": "rename_tab", "title": "Mine"}])"
                                << "applied"
                                << "table|stock_chart|" + sections;
        // The chart joins the table's row in front of it. Two items at 0.5 each are an even share,
        // so no width is shown.
        QTest::newRow("move left")
            << R"([{"op": "move_widget", "widget_id": "{chart}", "anchor_id": "{table}",
                   "side": "left"}])"
            << "applied"
            << "stock_chart,table|" + sections;
        // The section leaves its row of four for one of its own, and the remaining three widen to
        // a third each, which is again an even share.
        QTest::newRow("move below")
            << R"([{"op": "move_widget", "widget_id": "{s1}", "anchor_id": "{chart}",
                   "side": "below"}])"
            << "applied"
            << "table|stock_chart|stock_section|stock_section,stock_section,stock_section|"
               "company,company";
        // The even share of four is 0.25, so 0.2 is printed as well as 0.4.
        QTest::newRow("row layout")
            << R"([{"op": "set_row_layout", "widget_id": "{s1}", "widths": [0.4, 0.2, 0.2, 0.2]}])"
            << "applied"
            << "table|stock_chart|stock_section:0.4,stock_section:0.2,stock_section:0.2,"
               "stock_section:0.2|company,company";
        QTest::newRow("remove") << R"([{"op": "remove_widget", "widget_id": "{table}"}])"
                                << "applied"
                                << "stock_chart|" + sections;
        QTest::newRow("sections share a row")
            << R"([{"op": "add_stock_sections", "section": "valuation", "symbols": ["EMBR", "FRNK"]}])"
            << "applied"
            << "table|stock_chart|" + sections + "|stock_section,stock_section";
        QTest::newRow("analysis and kill criteria")
            << R"([{"op": "create_risk_matrix", "widget": {"symbol": "ALPN"}},
                   {"op": "create_kill_criteria", "widget": {"symbol": "ALPN"}}])"
            << "applied"
            << "table|stock_chart|" + sections + "|risk_matrix|kill_criteria";
        // create_tab makes the new tab active, and the operations after it act on that tab, so the
        // shape has none of the seeded rows. The lower-case "hlxs" is accepted.
        QTest::newRow("new panel") << R"([{"op": "create_tab", "title": "HLXS research"},
                   {"op": "add_companies", "symbols": ["hlxs"]},
                   {"op": "create_stock_chart", "chart": {"symbol": "HLXS"}}])"
                                   << "applied"
                                   << "company|stock_chart";
        // The removal comes before the unknown operation but does not show in the shape, because
        // the command is dropped as a whole.
        QTest::newRow("unknown operation: nothing kept")
            << R"([{"op": "remove_widget", "widget_id": "{table}"}, {"op": "paint_it"}])"
            << "unsupported"
            << "table|stock_chart|" + sections;
        QTest::newRow("unknown ticker") << R"([{"op": "add_companies", "symbols": ["ZZZZ"]}])"
                                        << "unsupported"
                                        << "table|stock_chart|" + sections;
    }
    void operationsChangeTheActivePanel()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        const PanelStateRef seeded = await(panels.panelsState()).state;
        QFETCH(QString, operations);
        const PanelCommandResponse answer = await(panels.panelsCommand({.commandId = "o-1",
            .expectedRevision = seeded->revision(),
            .operations = compareOperations(*seeded, operations)}));
        QFETCH(QString, status);
        QFETCH(QString, shape);
        QCOMPARE(answer.status, status);
        QCOMPARE(rowShape(*answer.state), shape);
        // The comparison adds 1 when applied and 0 otherwise, so an unsupported command must leave
        // the revision as it was.
        QCOMPARE(answer.state->revision(), seeded->revision() + (status == "applied"));
        QCOMPARE(answer.canUndo, status == "applied");
    }

    void tabsAreArchivedRestoredAndDeleted()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        PanelStateRef state = await(panels.panelsState()).state;
        const QString id = state->activeTab()->id();
        int number = 0;
        for (const char *op : {"archive_tab", "restore_tab", "delete_tab"}) {
            boost::json::array operations {{{"op", op}, {"tab_id", id.toStdString()}}};
            // One operation goes out per command, on the revision the previous answer returned.
            // The ids "1", "2" and "3" must differ, because a repeated id would be answered from
            // its record.
            state = await(panels.panelsCommand({.commandId = QString::number(++number),
                              .expectedRevision = state->revision(),
                              .operations = operations}))
                        .state;
            // After archive_tab number is 1 and the tab is archived; after restore_tab it is 2 and
            // the tab is not. After delete_tab the lookup gives null and the check is skipped,
            // which is why the tab's absence is verified after the loop.
            if (const PanelTabRef tab = state->tabById(id))
                QCOMPARE(tab->document().archived(), number == 1);
        }
        QCOMPARE(state->tabs().size(), 4);
        QVERIFY(!state->tabById(id));
        // The deleted tab was the active one, so another must have taken its place.
        QVERIFY(state->activeTab());
        // The active panel, as the server keeps it.
        const QString other = state->tabs().last()->id();
        QCOMPARE(await(panels.setPanelsActiveTab(other))->activeTab()->id(), other);
        // Read again so that the stored choice is checked, not just the answer to the call that
        // set it.
        QCOMPARE(*await(panels.panelsState()).state->activeTabId(), other);
    }

    void promptsAreAnsweredForAFewPhrasings_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("options");
        QTest::newRow("add") << "add HLXS to this panel"
                             << "applied" << 0;
        QTest::newRow("remove") << "remove BLUF"
                                << "applied" << 0;
        QTest::newRow("sort") << "sort by price ascending"
                              << "applied" << 0;
        QTest::newRow("sort by an unknown column") << "sort by colour"
                                                   << "clarification" << 4;
        QTest::newRow("chart") << "add a chart of EMBR"
                               << "applied" << 0;
        // A bare name is not carried out as a command; the answer is a question with one option.
        QTest::newRow("a name") << "alpine"
                                << "clarification" << 1;
        QTest::newRow("anything else") << "write me a poem"
                                       << "unsupported" << 0;
    }
    void promptsAreAnsweredForAFewPhrasings()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        QFETCH(QString, prompt);
        const PanelCommandResponse answer = await(
            panels.panelsCommand({.commandId = "p-1", .expectedRevision = 1, .prompt = prompt}));
        QFETCH(QString, status);
        QCOMPARE(answer.status, status);
        QFETCH(int, options);
        QCOMPARE(answer.options.size(), options);
        QCOMPARE(answer.canUndo, status == "applied");
        // An applied prompt moves the revision from 1 to 2, while a clarification or an
        // unsupported request leaves it at 1.
        QCOMPARE(answer.state->revision(), status == "applied" ? 2 : 1);
        QVERIFY(!answer.message.isEmpty());
        const QList<PanelPromptTurn> turns
            = await(panels.panelsConversation(*answer.state->activeTabId()));
        // The seeded history, then this request under its command's id.
        QCOMPARE(turns.last().status, status);
        QCOMPARE(turns.last().id, "p-1");
    }
};

ORVEX_TEST_MAIN(PanelsServerTest)
#include "tst_panels_server.moc"
