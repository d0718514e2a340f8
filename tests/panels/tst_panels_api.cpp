/*
 * Checks what the Panels client puts on the wire and how it reads what comes back. A test builds
 * an EndpointFixture, calls PanelsApi or PanelsAlertsApi on its api, waits with await, then
 * compares the body, path or query the backend recorded with the expected text. Fixtures built
 * without an argument answer from the sample workspace, which starts at revision 1; those built
 * with false get their answers from scriptAnswers. Calls expected to fail go through failureOf,
 * which turns the thrown exception into a value to inspect.
 */
#include "app/panels/panels_api.h"
#include "sample_backend/panels_workspace.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

// QTest keeps table columns in QVariant, so both types must be registered as metatypes, at global
// scope and ahead of the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(orvex::PanelCommand)
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace orvex;
using test::await;
using test::EndpointFixture;

namespace {

const QString kCommands = QStringLiteral("/api/v1/panels/commands");

boost::json::array operationsOf(const char *json)
{
    return boost::json::parse(json).as_array();
}

// The body the backend received last on `pattern`, as compact JSON.
QByteArray sentBody(const EndpointFixture &f, const QString &pattern)
{
    // Parsing and serializing again drops whitespace but keeps the keys in the order they were
    // sent, because a Boost.JSON object preserves insertion order. A test that compares this text
    // therefore checks key order too.
    return boost::json::serialize(boost::json::parse(f.lastTo(pattern).body.toStdString())).c_str();
}

// The failure `task` ends in.
template<typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    // Null means the task finished without failing. messageOf must not be given that, since
    // rethrowing a null pointer is undefined.
    return nullptr;
}

QString messageOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    }
}

QList<QString> symbolsOn(const PanelTab &tab)
{
    QList<QString> symbols;
    for (const PanelWidget &widget : tab.document().widgets())
        symbols.append(widget.symbol().value_or(QString()));
    return symbols;
}

} // namespace

class PanelsApiTest : public QObject {
    Q_OBJECT
private slots:
    void commandBodiesGoOutInTheirKeyOrder_data()
    {
        QTest::addColumn<PanelCommand>("command");
        QTest::addColumn<QByteArray>("body");
        const boost::json::array add
            = operationsOf(R"([{"op": "add_companies", "symbols": ["HLXS"]}])");
        // An unset tab_id still goes out as null, whereas unset workflow, origin and correlation
        // leave no key at all. client_source falls back to "manual".
        QTest::newRow("operations, nothing optional")
            << PanelCommand {.commandId = "c-1",
                   .expectedRevision = 1,
                   .tabId = std::nullopt,
                   .operations = add}
            << QByteArray(R"({"command_id":"c-1","expected_revision":1,"tab_id":null,)"
                          R"("operations":[{"op":"add_companies","symbols":["HLXS"]}],)"
                          R"("client_source":"manual"})");
        // The caller gives two ids for the origin and two references for the correlation; the
        // relation "screen_to_compare" and the surface "voice" are added on the way out.
        QTest::newRow("operations with workflow, origin and correlation")
            << PanelCommand {.commandId = "c-2",
                   .expectedRevision = 1,
                   .tabId = std::nullopt,
                   .clientSource = PanelClientSource::template_,
                   .operations = add,
                   .workflow = PanelWorkflow::compare,
                   .origin = PanelOrigin {"t0", "w0"},
                   .correlation = PanelCorrelation {"s", "u"}}
            << QByteArray(
                   R"({"command_id":"c-2","expected_revision":1,"tab_id":null,)"
                   R"("operations":[{"op":"add_companies","symbols":["HLXS"]}],)"
                   R"("client_source":"template","workflow":"compare",)"
                   R"("origin":{"relation":"screen_to_compare","tab_id":"t0","widget_id":"w0"},)"
                   R"("correlation":{"surface":"voice","session_ref":"s","turn_ref":"u"}})");
        // The prompt key stands where operations would, ahead of client_source. Workflow and
        // origin are filled in here so that their absence from the body proves something.
        QTest::newRow("a prompt is trimmed and never carries workflow or origin")
            << PanelCommand {.commandId = "c-3",
                   .expectedRevision = 1,
                   .tabId = std::nullopt,
                   .clientSource = PanelClientSource::prompt,
                   .workflow = PanelWorkflow::compare,
                   .origin = PanelOrigin {"t0", "w0"},
                   .prompt = "  add HLXS \n"}
            << QByteArray(R"({"command_id":"c-3","expected_revision":1,"tab_id":null,)"
                          R"("prompt":"add HLXS","client_source":"prompt"})");
    }
    void commandBodiesGoOutInTheirKeyOrder()
    {
        // QTest runs this once per row, and a new fixture puts the workspace back at revision 1,
        // which the rows expect. Applying the command then gives revision 2.
        EndpointFixture f;
        QFETCH(PanelCommand, command);
        const PanelCommandResponse answer = await(PanelsApi(*f.api).panelsCommand(command));
        QFETCH(QByteArray, body);
        QCOMPARE(sentBody(f, kCommands), body);
        QCOMPARE(answer.status, "applied");
        QVERIFY(answer.canUndo);
        QCOMPARE(answer.state->revision(), 2);
        QCOMPARE(answer.commandId, command.commandId);
        QVERIFY(symbolsOn(*answer.state->activeTab()).contains("HLXS"));
    }

    void aCommandNeedsAPromptOrOperations()
    {
        EndpointFixture f;
        const PanelCommand neither {.commandId = "c", .prompt = "   "};
        PanelCommand both {.commandId = "c", .prompt = "add HLXS"};
        both.operations = operationsOf(R"([{"op": "create_tab"}])");
        for (const PanelCommand &command : {neither, both})
            QCOMPARE(messageOf(failureOf(PanelsApi(*f.api).panelsCommand(command))),
                "Send a prompt or operations, not both or neither.");
        // Both refusals come from the client itself, before a request is sent.
        QCOMPARE(f.backend.requestCount(kCommands), 0);
    }

    void undoBodiesAndPaths()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        const PanelCommandResponse added = await(panels.panelsCommand({.commandId = "c-1",
            .expectedRevision = 1,
            .operations = operationsOf(R"([{"op": "add_companies", "symbols": ["HLXS"]}])")}));

        // The target id goes into the path, the undo's own id into the body. The expected revision
        // is the one the add produced, 2.
        const PanelCommandResponse undone
            = await(panels.panelsUndo({.targetCommandId = added.commandId,
                .commandId = "u-1",
                .clientSource = PanelClientSource::manual,
                .expectedRevision = added.state->revision()}));
        QCOMPARE(sentBody(f, "/api/v1/panels/commands/c-1/undo"),
            R"({"command_id":"u-1","expected_revision":2})");
        QCOMPARE(undone.status, "applied");
        // Undoing is a change of its own: the revision goes on from 2 to 3 rather than back to 1.
        QCOMPARE(undone.state->revision(), 3);
        QVERIFY(!symbolsOn(*undone.state->activeTab()).contains("HLXS"));

        // The voice assistant names itself; an id that needs escaping stays one path segment.
        const PanelCommandResponse refused = await(panels.panelsUndo({.targetCommandId = "a/b c?",
            .commandId = "u-2",
            .clientSource = PanelClientSource::voice,
            .correlation = PanelCorrelation {"s", "t"},
            .expectedRevision = 3}));
        // The slash, space and question mark become %2F, %20 and %3F. Left raw, the slash would
        // split the segment and the question mark would start a query.
        QCOMPARE(f.lastTo("/api/v1/panels/commands/{id}/undo").path,
            "/api/v1/panels/commands/a%2Fb%20c%3F/undo");
        QCOMPARE(sentBody(f, "/api/v1/panels/commands/{id}/undo"),
            R"({"command_id":"u-2","expected_revision":3,"client_source":"voice",)"
            R"("correlation":{"surface":"voice","session_ref":"s","turn_ref":"t"}})");
        QCOMPARE(refused.status, "unsupported");
    }

    void readsSendTheirQueries()
    {
        EndpointFixture f(false);
        test::scriptAnswers(f.backend, sample::HttpMethod::Get, "/api/v1/panels/tabs/{tab}/data",
            {sample::HttpResponse::json(boost::json::object {{"ok", true}})});
        // One entry is usable: stocks is an object instead of a list, and the number 1 in funds is
        // no match object. Both are skipped without failing the read.
        test::scriptAnswers(f.backend, sample::HttpMethod::Get, "/api/v1/panels/ticker-search",
            {sample::HttpResponse::json(boost::json::parse(
                R"({"stocks": {"symbol": "X"}, "funds": [{"symbol": "qqq", "type": "etf"}, 1]})"))});
        PanelsApi panels(*f.api);

        // With no fields asked for, the query stays empty instead of carrying a bare fields key.
        await(panels.panelsTabData("t 1", {}));
        QCOMPARE(f.lastTo("/api/v1/panels/tabs/{tab}/data").path, "/api/v1/panels/tabs/t%201/data");
        QCOMPARE(f.lastTo("/api/v1/panels/tabs/{tab}/data").query, "");
        await(panels.panelsTabData("t", {"quote", "profile"}));
        QCOMPARE(f.lastTo("/api/v1/panels/tabs/{tab}/data").query, "fields=quote,profile");

        const QList<PanelTickerMatch> matches = await(panels.panelsTickerSearch("  qq ", 8));
        QCOMPARE(f.lastTo("/api/v1/panels/ticker-search").query, "q=qq&limit=8");
        QCOMPARE(matches.size(), 1);
        QCOMPARE(matches.first().symbol, "QQQ");
    }

    void aNotModifiedReadKeepsTheTag()
    {
        EndpointFixture f;
        PanelsApi panels(*f.api);
        const PanelStateRead first = await(panels.panelsState());
        QVERIFY(!first.notModified && first.etag);
        QCOMPARE(first.state->tabs().size(), 5);
        // With the tag sent back and nothing changed, the answer has no state, so a caller has to
        // hold on to the one it got before.
        const PanelStateRead again = await(panels.panelsState(first.etag));
        QVERIFY(again.notModified);
        QVERIFY(!again.state);
        QCOMPARE(again.etag, first.etag);

        // A 304 without a tag of its own keeps the one sent.
        EndpointFixture bare(false);
        test::scriptAnswers(bare.backend, sample::HttpMethod::Get, "/api/v1/panels/state",
            {sample::HttpResponse {304, {}, {}, {}}});
        const PanelStateRead kept
            = await(PanelsApi(*bare.api).panelsState(QStringLiteral("\"v1\"")));
        QVERIFY(kept.notModified);
        QCOMPARE(kept.etag, QStringLiteral("\"v1\""));
    }

    void transportFailuresAreClassified_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("timeout");
        // A time-out needs an ApiFailure without a status and with wording like this. The 504 row
        // has the wording but also a status, the refused connection lacks the wording, and the
        // runtime_error is of another type.
        QTest::newRow("request core time-out") << std::make_exception_ptr(
            ApiFailure("The Go API took too long to respond. Try again."))
                                               << true;
        QTest::newRow("a status is no time-out")
            << std::make_exception_ptr(ApiFailure("The Go API took too long to respond.", 504))
            << false;
        QTest::newRow("other failure")
            << std::make_exception_ptr(ApiFailure("Connection refused")) << false;
        QTest::newRow("not a backend failure")
            << std::make_exception_ptr(std::runtime_error("took too long")) << false;
    }
    void transportFailuresAreClassified()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, timeout);
        QCOMPARE(panelsTransportFailure(error) == PanelTransportFailure::timeout, timeout);
    }

    void aRefusedConnectionIsOffline()
    {
        ManualClock clock;
        // Port 1 on the loopback address is expected to have no listener, so the connection is
        // refused. The clock is declared first because the api is given its address, and locals
        // are destroyed in reverse order.
        OrvexApi nobody(ApiOptions {QStringLiteral("http://127.0.0.1:1"), nullptr, &clock});
        const std::exception_ptr failure = failureOf(PanelsApi(nobody).panelsCommand(
            {.commandId = "c", .operations = operationsOf(R"([{"op": "create_tab"}])")}));
        QVERIFY(failure);
        QCOMPARE(panelsTransportFailure(failure), PanelTransportFailure::offline);
    }

    void malformedAnswersBecomeTheCallersFailure()
    {
        EndpointFixture f(false);
        test::scriptAnswers(f.backend, sample::HttpMethod::Post, kCommands,
            {sample::HttpResponse::json(boost::json::object {{"status", "applied"}})});
        // The three catalog calls below use these answers in order: a numeric id fails, an object
        // in place of the metrics list fails, and a missing metrics key reads as an empty list.
        test::scriptAnswers(f.backend, sample::HttpMethod::Get, "/api/v1/panels/alerts/catalog",
            {sample::HttpResponse::json(boost::json::parse(R"({"metrics": [{"id": 4}]})")),
                sample::HttpResponse::json(boost::json::parse(R"({"metrics": {}})")),
                sample::HttpResponse::json(boost::json::parse(R"({"other": []})"))});
        const std::exception_ptr stateless = failureOf(PanelsApi(*f.api).panelsCommand(
            {.commandId = "c", .operations = operationsOf(R"([{"op": "create_tab"}])")}));
        QCOMPARE(apiFailureMessage(stateless), "A Panels command response needs a state.");
        PanelsAlertsApi alerts(*f.api);
        QVERIFY(apiFailureMessage(failureOf(alerts.panelsAlertMetrics())));
        QVERIFY(apiFailureMessage(failureOf(alerts.panelsAlertMetrics())));
        QVERIFY(await(alerts.panelsAlertMetrics()).isEmpty());
    }
};

// Q_OBJECT sits in a .cpp file, so the moc output has to be included after the class; without it
// the test's meta-object would be undefined at link time.
ORVEX_TEST_MAIN(PanelsApiTest)
#include "tst_panels_api.moc"
