/*
 * Checks the alert side of the rail at three levels. Grouping, labelling, validation and naming
 * functions are fed hand-built JSON and compared with exact text. The controller runs over a
 * sample backend, where the number of "alerts" requests shows whether loads were shared or
 * repeated. The composer gets its three operations as callbacks, so a test can hold back a preview
 * answer and edit the form before releasing it.
 */
#include "app/panels/rail/alert_composer.h"
#include "app/panels/rail/alert_rule.h"
#include "app/panels/rail/inspector_controller.h"
#include "app/panels/rail/monitor_controller.h"
#include "app/shared/ui_preferences.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>

using namespace orvex;
using boost::json::array;
using boost::json::object;

namespace {

// Builds the tab through PanelTab::fromJson, so the widgets under test pass through the real
// parser instead of being set on a finished object.
PanelTabRef monitorTab(const char *id, const char *title, array widgets)
{
    return PanelTab::fromJson(std::make_shared<const object>(object {{"id", id}, {"title", title},
        {"revision", 1}, {"document", {{"widgets", std::move(widgets)}}}}));
}

// Takes the extra fields by value, so the id can be written into the copy. An "id" already in the
// extra fields is overwritten.
object monitorRule(const char *id, object extra = {})
{
    extra["id"] = id;
    return extra;
}

QStringList groupNames(const QList<MonitorRuleGroup> &groups)
{
    QStringList names;
    for (const MonitorRuleGroup &group : groups) {
        QStringList ids;
        for (const object &rule : group.rules)
            ids.append(QString::fromStdString(std::string(rule.at("id").as_string())));
        names.append(group.label + u':' + ids.join(u','));
    }
    return names;
}

// Puts a rail and a monitor controller over the loaded sample workspace. The load has to come
// before the controllers are made, because their arguments dereference the session's api and the
// workspace.
struct MonitorFixture : test::PanelsWorkspaceFixture {
    MonitorFixture() : preferences(folder.filePath(QStringLiteral("prefs.json")))
    {
        load();
        rail = std::make_unique<InspectorController>(preferences);
        monitor = std::make_unique<MonitorController>(*session.api, *workspace, *rail);
    }
    ~MonitorFixture()
    {
        // The monitor was built on a reference to the rail, so it goes first, and both go while
        // the base fixture still holds the api and the workspace.
        monitor.reset();
        rail.reset();
    }
    // Must stay declared ahead of the preferences: members are initialised in declaration order,
    // and the preferences path is built from this folder.
    QTemporaryDir folder;
    UiPreferences preferences;
    std::unique_ptr<InspectorController> rail;
    std::unique_ptr<MonitorController> monitor;
};

// The id and label are fixed, and the label matters: the generated rule name checked further down,
// "MSFT Metric ≥ ...", contains it. The window arguments matter only to tests of windowed metrics.
AlertMetric metricOf(const char *kind, bool window = false, qint64 maxWindow = 126)
{
    AlertMetric metric;
    metric.id = QStringLiteral("m");
    metric.label = QStringLiteral("Metric");
    metric.kind = QString::fromLatin1(kind);
    metric.window = window;
    metric.maxWindow = maxWindow;
    return metric;
}

} // namespace

class MonitorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rulesGroupUnderEveryPanelTheyWatch()
    {
        // Each tab hides its symbols at a different depth: directly on a widget, in a table's row
        // list, and in a widget nested inside a board cell. Two tabs share the title "Tech" to
        // force a label clash.
        const QList<PanelTabRef> tabs {
            monitorTab(
                "t1", "Tech", {object {{"id", "a"}, {"type", "company"}, {"symbol", "AAPL"}}}),
            monitorTab("t2", "Tech",
                {object {
                    {"id", "b"}, {"type", "table"}, {"rows", {{"symbols", {"MSFT", "AAPL"}}}}}}),
            monitorTab("t3", "Index",
                {object {{"id", "c"}, {"type", "answer_board"},
                    {"cells", {object {{"widget", {{"symbol", "SPY"}}}}}}}}),
        };
        // r2 names MSFT as its own symbol and SPY only on the right side of its condition, so it
        // reaches the Index tab only if the condition is searched too. No tab holds ZZZ.
        const QList<object> rules {monitorRule("r1", {{"symbol", "AAPL"}}),
            monitorRule("r2",
                {{"symbol", "MSFT"},
                    {"definition_json",
                        {{"condition",
                            {{"left", {{"symbol", "MSFT"}}}, {"right", {{"symbol", "SPY"}}}}}}}}),
            monitorRule("r3", {{"symbol", "ZZZ"}})};
        // AAPL is in t1 and t2, so r1 is listed twice. The first "Tech" keeps its bare title and
        // the second gains its tab id. Rules that match no tab are gathered in the last group.
        QCOMPARE(groupNames(groupAlertRules(rules, tabs)),
            (QStringList {"Tech:r1", "Tech · t2:r1,r2", "Index:r2", kOutsidePanelsGroup + ":r3"}));
    }

    void kindLinesAndTitles_data()
    {
        // Each row carries raw JSON, the line describing kind and delivery, and the title. The
        // titles come in turn from the definition's name, the symbol, the subject slug and the
        // fallback word "Alert".
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::newRow("data") << R"({"kind":"data","definition_json":{"name":"N"}})"
                              << "Data alert · in-app only · shared rule"
                              << "N";
        QTest::newRow("earnings") << R"({"kind":"earnings","symbol":"EMBR"})"
                                  << "Earnings reminder · in-app and email · shared rule"
                                  << "EMBR";
        QTest::newRow("daily move")
            << R"({"kind":"daily_move","direction":"up","threshold":5,"subject_slug":"s"})"
            << "up move > 5% · in-app and email · shared rule"
            << "s";
        // With no direction the move reads "both", and with no name, symbol or slug the title
        // falls back to "Alert". The threshold keeps its fraction, where the whole number 5 above
        // is shown without one.
        QTest::newRow("both ways") << R"({"kind":"daily_move","threshold":2.5})"
                                   << "both move > 2.5% · in-app and email · shared rule"
                                   << "Alert";
        // A kind without wording of its own is shown as it is spelled in the rule, and its
        // delivery reads in-app without e-mail.
        QTest::newRow("other") << R"({"kind":"insider"})"
                               << "insider · in-app · shared rule"
                               << "Alert";
    }
    void kindLinesAndTitles()
    {
        QFETCH(QString, json);
        QFETCH(QString, line);
        QFETCH(QString, title);
        const object rule = boost::json::parse(json.toStdString()).as_object();
        QCOMPARE(alertRuleKindLine(rule), line);
        QCOMPARE(alertRuleTitle(rule), title);
    }

    void loadsShareOneRequestAndCountOnlyInAppUnread()
    {
        MonitorFixture f;
        // A QCoro task starts running when it is called, so all three refreshes are under way
        // before the first await. Awaiting the last one first shows that a caller who joined a
        // running load is also completed by it.
        QCoro::Task<> one = f.monitor->refresh();
        QCoro::Task<> two = f.monitor->refresh();
        QCoro::Task<> three = f.monitor->refresh();
        test::await(std::move(three));
        test::await(std::move(one));
        test::await(std::move(two));
        QCOMPARE(f.count("alerts"), 1);
        // The deleted rule never shows; the e-mailed event is not unread.
        QCOMPARE(f.monitor->rules().size(), 4);
        QCOMPARE(f.monitor->events().size(), 3);
        QCOMPARE(f.monitor->unreadCount(), 1);
        // The rail keeps its own unread number, so this checks that the controller passed the
        // count on after loading.
        QCOMPARE(f.rail->monitorUnreadCount(), 1);
        QCOMPARE(f.monitor->events().at(1).at("delivery_status"), "email");
        const QStringList groups = groupNames(f.monitor->groupedRules());
        // The group for rules outside the panels has to stay at the end with the sample data as
        // well.
        QVERIFY(groups.last().startsWith(kOutsidePanelsGroup));
        // The benchmark rule sits under the panels of either of its symbols.
        QVERIFY(groups.filter("Compare ALPN").first().contains(u','));
    }

    void anAppliedCommandReloadsOnceWhileTheRailIsOpen()
    {
        MonitorFixture f;
        // Showing the monitor tab is what starts the first load; the test makes no refresh call.
        // Both conditions are needed, as a request can be counted while its answer is still on the
        // way.
        f.rail->show(InspectorTab::monitor);
        QVERIFY(f.until([&f] { return f.count("alerts") == 1 && !f.monitor->loading(); }));
        const QString ruleId
            = QString::fromStdString(std::string(f.monitor->rules().first().at("id").as_string()));
        QVERIFY(test::await(f.monitor->runOperation(
            {{"op", "update_alert"}, {"alert_id", ruleId.toStdString()}, {"enabled", false}})));
        // The command's task may finish before the reload it set off, so the test waits for
        // loading to end before it looks at the rules.
        QVERIFY(f.until([&f] { return !f.monitor->loading(); }));
        // One request came from opening the tab and one from the applied command. A third would
        // mean the command was answered by two reloads.
        QCOMPARE(f.count("alerts"), 2);
        QCOMPARE(f.monitor->rules().first().at("enabled"), false);
    }

    void markingReadReloadsAndKeepsTheListOnFailure()
    {
        MonitorFixture f;
        test::await(f.monitor->refresh());
        // The refresh above ran before this fault is set, so the controller already holds a full
        // list when marking read is refused.
        f.session.backend.injectFault("/api/v1/panels/alerts/read",
            {.kind = sample::Fault::Kind::Fail, .status = 500, .sentence = "Try again later."});
        const QString id
            = QString::fromStdString(std::string(f.monitor->events().first().at("id").as_string()));
        test::await(f.monitor->markRead({id}));
        // The server's sentence becomes the error text unchanged, and the event stays unread
        // because nothing was marked on the server.
        QCOMPARE(f.monitor->error(), std::optional<QString>("Try again later."));
        QCOMPARE(f.monitor->unreadCount(), 1);
        f.session.backend.clearFaults();
        // The same id is sent again without the fault. Success has to bring the unread count to 0
        // and also clear the error left by the first attempt.
        test::await(f.monitor->markRead({id}));
        QCOMPARE(f.monitor->unreadCount(), 0);
        QCOMPARE(f.monitor->error(), std::nullopt);
    }

    // Evidence without a condition is shown as its JSON, two spaces a level.
    void evidenceWithoutAConditionIsIndented()
    {
        // Covers nesting, key order and empty containers, which stay on one line as {} and [].
        // Boost.JSON's own serializer would write 5.5 as 5.5E0, so the expected text also pins the
        // plain number form.
        QCOMPARE(indentedAlertEvidence(boost::json::parse(
                     R"({"value": 5.5, "symbols": ["MSFT", "AAPL"], "note": {}, "list": []})")
                                           .as_object()),
            QStringLiteral(
                "{\n  \"value\": 5.5,\n  \"symbols\": [\n    \"MSFT\",\n    \"AAPL\"\n  ],"
                "\n  \"note\": {},\n  \"list\": []\n}"));
        // An empty top-level object follows the same rule as a nested one and gets no line break.
        QCOMPARE(indentedAlertEvidence({}), QStringLiteral("{}"));
    }

    void ruleValidation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("window");
        QTest::addColumn<QString>("error");
        // Rows ending in this empty text expect a rule to be built; the other rows expect
        // AlertFormatError with exactly the given message.
        const QString ok;
        // Surrounding blanks and one leading dollar sign are removed and the letters raised, which
        // turns " $msft " into MSFT.
        QTest::newRow("symbol cleaned") << "number"
                                        << " $msft "
                                        << "lt"
                                        << "1" << qint64(0) << ok;
        // Only one dollar sign is taken off, so "$MSFT" is left over and fails as a symbol.
        QTest::newRow("two dollars") << "number"
                                     << "$$MSFT"
                                     << "lt"
                                     << "1" << qint64(0) << "Enter a valid company symbol.";
        // One A and twenty Bs make 21 characters, all of them allowed letters, so it is the length
        // that gets this symbol refused.
        QTest::newRow("21 characters") << "number"
                                       << "A" + QString(20, u'B') << "lt"
                                       << "1" << qint64(0) << "Enter a valid company symbol.";
        QTest::newRow("dot and dash") << "number"
                                      << "brk.b-x"
                                      << "gt"
                                      << "1" << qint64(0) << ok;
        // True and false have no order, so "lt" is refused even though the value "true" would be
        // valid.
        QTest::newRow("boolean refuses lt")
            << "boolean"
            << "X"
            << "lt"
            << "true" << qint64(0) << "Choose a comparison supported by this metric.";
        QTest::newRow("boolean value") << "boolean"
                                       << "X"
                                       << "eq"
                                       << "yes" << qint64(0) << "Choose true or false.";
        QTest::newRow("not finite") << "number"
                                    << "X"
                                    << "lt"
                                    << "inf" << qint64(0) << "Enter a finite numeric value.";
        // U+00E9 takes two bytes in UTF-8, so 40 of them are exactly 80 bytes and still fit.
        QTest::newRow("80 bytes") << "text"
                                  << "X"
                                  << "eq" << QString(40, QChar(0xE9)) << qint64(0) << ok;
        // One more ASCII letter gives 81 bytes in only 41 characters, which shows that the limit
        // counts bytes and not characters.
        QTest::newRow("81 bytes") << "text"
                                  << "X"
                                  << "eq" << QString(40, QChar(0xE9)) + "a" << qint64(0)
                                  << "Enter text up to 80 bytes.";
        QTest::newRow("unknown kind") << "date"
                                      << "X"
                                      << "eq"
                                      << "1" << qint64(0) << "This metric type is not supported.";
    }
    void ruleValidation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, symbol);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(qint64, window);
        QFETCH(QString, error);
        try {
            // The byte array from toLatin1 lives until the end of this full expression, and
            // metricOf copies the text into a QString, so the pointer does not outlive its data.
            const object rule
                = singleComparisonAlert(op, value, metricOf(kind.toLatin1()), symbol, window);
            // Getting here means a rule was built. If the row expected an error, the check fails
            // and prints the message that should have been thrown.
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(QString::fromStdString(
                std::string(rule.at("condition").at("left").at("symbol").as_string()))
                        .contains(QRegularExpression("^[A-Z][A-Z0-9.-]*$")));
        } catch (const AlertFormatError &failure) {
            // A row that expected success but threw fails here too, because the message is
            // compared with an empty text.
            QCOMPARE(failure.message(), error);
        }
    }

    void windowsNamesAndTheCreateOperation()
    {
        // The longest window is 126 and is itself allowed, while 127 is refused. So are 1 and any
        // negative length tried here.
        const AlertMetric windowed = metricOf("number", true, 126);
        for (const qint64 window : {qint64(1), qint64(127), qint64(-1)})
            QVERIFY_THROWS_EXCEPTION(
                AlertFormatError, singleComparisonAlert("lt", "1", windowed, "X", window));
        QCOMPARE(singleComparisonAlert("lt", "1", windowed, "X", 126)
                     .at("condition")
                     .at("left")
                     .at("window"),
            126);
        // A metric without window support does not reject a window of 50. The rule is built and
        // the window is left out of it.
        QVERIFY(!singleComparisonAlert("lt", "1", metricOf("number"), "X", 50)
                     .at("condition")
                     .at("left")
                     .as_object()
                     .contains("window"));
        // The name is cut on whole characters to 100 bytes.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x88");
        // The emoji is four bytes long. After 97 letters it would end at byte 101, so it is
        // dropped whole and 97 bytes remain; after 96 letters it ends exactly at 100 and is kept.
        const QString name = cutToUtf8Bytes(QString(97, u'a') + emoji, 100);
        QCOMPARE(name, QString(97, u'a'));
        QCOMPARE(cutToUtf8Bytes(QString(96, u'a') + emoji, 100), QString(96, u'a') + emoji);
        // The blanks around 2.5 survive in the name, hence the two spaces after the sign, but the
        // condition stores the parsed number. The operator "gte" appears as ≥.
        const object rule = singleComparisonAlert("gte", " 2.5 ", metricOf("number"), "$msft", 0);
        QCOMPARE(rule.at("name"), "MSFT Metric ≥  2.5 ");
        QCOMPARE(rule.at("condition").at("value"), 2.5);
        // The operation carries the rule as serialized text beside a separate symbol list. Parsing
        // that text has to give back an equal rule, so nothing may be lost on the way.
        const object operation = createAlertOperation(rule);
        QCOMPARE(operation.at("symbols"), (array {"MSFT"}));
        QVERIFY(operation.at("rule_json").is_string());
        QCOMPARE(
            boost::json::parse(operation.at("rule_json").as_string()), boost::json::value(rule));
        // The label takes a pointer so that an absent result can be passed as null. The string
        // "true" is not a boolean and is treated like a missing result, and alertMap likewise
        // gives an empty map for it.
        QCOMPARE(alertMatchLabel(nullptr), "Waiting for data");
        const boost::json::value text("true");
        QCOMPARE(alertMatchLabel(&text), "Waiting for data");
        QVERIFY(alertMap(&text).empty());
    }

    void aPreviewAnsweredAfterAnEditIsDropped()
    {
        // Declared before the composer so that it outlives it: the preview callback holds a
        // reference to this variable.
        std::optional<QPromise<object>> pending;
        AlertComposer composer({
            .metrics = []() -> QCoro::Task<QList<AlertMetric>> {
                co_return QList<AlertMetric> {metricOf("number")};
            },
            .preview = [&pending](object) -> QCoro::Task<object> {
                // The promise is created when the preview is requested, so a filled optional also
                // proves that the callback ran. The local future keeps the shared state for the
                // coroutine while it is suspended.
                pending.emplace();
                pending->start();
                QFuture<object> answer = pending->future();
                co_return co_await answer;
            },
            .create = [](object) -> QCoro::Task<bool> { co_return true; },
        });
        // The metrics come from a coroutine, so the form is polled for instead of being expected
        // at once.
        QTRY_VERIFY(composer.findChild<QWidget *>("alert-metric"));
        composer.findChild<QLineEdit *>("alert-symbol")->setText("MSFT");
        composer.findChild<QLineEdit *>("alert-value")->setText("5");
        composer.preview();
        QVERIFY(pending);
        // The form is disabled while it works; a change made anyway voids the answer.
        composer.setOperator("gt");
        // This answer reports a match for the rule as it was before the operator changed, so
        // accepting it would present a result for a rule the form no longer describes.
        pending->addResult(object {{"matched", true}});
        pending->finish();
        // The waiting coroutine is resumed from the event loop. Without this pause the checks
        // below could pass merely because the answer had not been delivered yet.
        QTest::qWait(10);
        QCOMPARE(composer.previewedRule(), std::nullopt);
        // Creation stays locked as well, so a voided preview cannot lead to an alert being
        // created.
        QVERIFY(!composer.findChild<QWidget *>("alert-create")->isEnabled());
    }
};

// The generated moc code is included after this line because the Q_OBJECT class is declared in a
// .cpp file and has no header of its own.
ORVEX_TEST_MAIN(MonitorTest)

#include "tst_monitor.moc"
