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

std::optional<int> failedStatus(QCoro::Task<PanelCommandResponse> task)
{
    try {
        await(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.status().value_or(0);
    }
    return std::nullopt;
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
        const PanelStateRead read = await(panels.panelsState());
        QCOMPARE(widgetsFor(*read.state, "HLXS"), 1);
    }

    void aStaleRevisionIsAConflict()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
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
        QCOMPARE(await(panels.panelsState()).state->tabs().size(), 5);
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
        QCOMPARE(answer.state->revision(), status == "applied" ? 2 : 1);
        QVERIFY(!answer.message.isEmpty());
        const QList<PanelPromptTurn> turns
            = await(panels.panelsConversation(*answer.state->activeTabId()));
        QCOMPARE(turns.size(), 1);
        QCOMPARE(turns.first().status, status);
    }
};

ORVEX_TEST_MAIN(PanelsServerTest)
#include "tst_panels_server.moc"
