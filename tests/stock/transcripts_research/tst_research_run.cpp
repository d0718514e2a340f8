/*
 * Checks the functions that read and update the JSON record of a research run, without any widget
 * or connection. Values are read as text, stream envelopes are sorted into steps by version, type
 * and sequence, and task or message updates are folded into a run. The update functions hand back
 * the changed run, so a test can feed one result into the next call and inspect it at the end. Qt
 * Test runs the private slots, and a slot ending in _data supplies the rows for the slot it is
 * named after.
 */
#include "app/stock/transcripts/research/research_run.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;
namespace tr = orvex::transcript_research;

namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON with an object at its
// top level.
json::Object runJson(std::string_view text)
{
    return json::parse(text)->as_object();
}

// Joins id and state in stored order, as in "a:completed", so comparing the list checks the order
// of the tasks too.
QStringList taskSummary(const json::Object &run)
{
    QStringList summary;
    for (const auto &task : tr::objects(tr::object(run, "analysis_progress"), "tasks"))
        summary << tr::text(task.as_object(), "id") + u':' + tr::text(task.as_object(), "state");
    return summary;
}

} // namespace

class ResearchRunTest : public QObject {
    Q_OBJECT
private slots:
    void textFormsOfValues_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("text untrimmed") << R"({"v":" a "})"
                                        << " a ";
        QTest::newRow("whole double") << R"({"v":2.0})"
                                      << "2";
        QTest::newRow("text beyond ASCII") << R"({"v":"Zürich"})"
                                           << "Zürich";
        QTest::newRow("fraction") << R"({"v":2.5})"
                                  << "2.5";
        QTest::newRow("integer") << R"({"v":7})"
                                 << "7";
        QTest::newRow("bool") << R"({"v":true})"
                              << "true";
        QTest::newRow("null") << R"({"v":null})"
                              << "";
        QTest::newRow("absent") << R"({})"
                                << "";
    }
    void textFormsOfValues()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        const json::Object object = runJson(json.toStdString());
        QCOMPARE(tr::text(object, "v"), text);
        // The comparing reader agrees with the text form.
        QVERIFY(tr::textIs(object, "v", text));
        QVERIFY(!tr::textIs(object, "v", text + u'x'));
        // Swaps the last character, which keeps the length of a non-empty text: "2.5" is tried as
        // "2.x". A comparison of lengths alone would fail here.
        QVERIFY(!tr::textIs(object, "v", text.chopped(text.isEmpty() ? 0 : 1) + u'x'));
    }

    void envelopeSteps_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("step");
        const auto ignore = int(tr::EnvelopeStep::ignore);
        const auto apply = int(tr::EnvelopeStep::apply);
        const auto snapshot = int(tr::EnvelopeStep::snapshot);
        const auto resync = int(tr::EnvelopeStep::resync);
        // The event right after the last one seen is applied: 5 follows 4. The same number again
        // is a repeat, and a jump from 5 to 7 skips 6, which calls for a resync.
        QTest::newRow("next") << R"({"version":1,"type":"run.updated","sequence":5})" << 4 << apply;
        QTest::newRow("repeat") << R"({"version":1,"type":"run.updated","sequence":5})" << 5
                                << ignore;
        QTest::newRow("gap") << R"({"version":1,"type":"run.updated","sequence":7})" << 5 << resync;
        // An unknown type that is next in sequence still gives apply, whereas version 2 is ignored
        // even when its number is next.
        QTest::newRow("unknown type")
            << R"({"version":1,"type":"later.kind","sequence":6})" << 5 << apply;
        QTest::newRow("version 2")
            << R"({"version":2,"type":"run.updated","sequence":5})" << 4 << ignore;
        // For a run event, 9 after 4 would be a gap; a ping never triggers a resync that way.
        QTest::newRow("ping") << R"({"version":1,"type":"ping","sequence":9})" << 4 << ignore;
        QTest::newRow("snapshot lower")
            << R"({"version":1,"type":"snapshot","sequence":3,"payload":{"id":"r1"}})" << 4
            << ignore;
        // A snapshot may equal the last sequence but not fall below it. Its payload id must also
        // match the run shown, so the one for r2 is ignored although 9 is newer than 4.
        QTest::newRow("snapshot equal")
            << R"({"version":1,"type":"snapshot","sequence":4,"payload":{"id":"r1"}})" << 4
            << snapshot;
        QTest::newRow("snapshot other run")
            << R"({"version":1,"type":"snapshot","sequence":9,"payload":{"id":"r2"}})" << 4
            << ignore;
    }
    void envelopeSteps()
    {
        QFETCH(QString, envelope);
        QFETCH(int, last);
        QFETCH(int, step);
        const std::optional<json::Object> shown = runJson(R"({"id":"r1"})");
        QCOMPARE(int(tr::stepFor(runJson(envelope.toStdString()), last, shown)), step);
    }

    void reconnectDelays()
    {
        QCOMPARE(tr::reconnectDelay(0), Millis(1000));
        QCOMPARE(tr::reconnectDelay(1), Millis(2000));
        QCOMPARE(tr::reconnectDelay(4), Millis(16000));
        // Doubling from 1000 would reach 32000 here, so the 30000 cap takes over; attempt 4 is
        // still under it at 16000.
        QCOMPARE(tr::reconnectDelay(5), Millis(30000));
        QCOMPARE(tr::reconnectDelay(9), Millis(30000));
    }

    void taskMergeKeepsCompletedAndOrders()
    {
        const json::Object run = tr::workingCopy(runJson(R"({"id":"r1","analysis_progress":{
            "phase":"extraction","tasks":[{"id":"b","state":"completed","ordinal":2},
            {"id":"a","state":"running","ordinal":1}, 5]}})"));
        // The update tries to set b back to running and carries a task without an id, while the
        // stored list holds a bare 5. None of these may show up in the result.
        const auto merge = tr::mergeTasks(run, runJson(R"({"run_id":"r1",
            "tasks":[{"id":"b","state":"running","ordinal":2},{"id":"a","state":"completed","ordinal":1},
            {"id":"c","state":"queued","ordinal":1},{"state":"running"}],
            "progress":{"phase":"compaction"}})"));
        QVERIFY(merge);
        // Ordinals decide the order, so a and c, both 1, come before b with 2.
        QCOMPARE(taskSummary(merge->run), (QStringList {"a:completed", "c:queued", "b:completed"}));
        // Task b was completed before this update, so it does not count as completed now.
        QCOMPARE(merge->completedNow, QSet<QString> {"a"});
        QCOMPARE(tr::text(tr::object(merge->run, "analysis_progress"), "phase"), "compaction");
        // The next update that completes nothing leaves nothing just completed.
        const auto quiet = tr::mergeTasks(merge->run,
            runJson(R"({"run_id":"r1","tasks":[{"id":"c","state":"running","ordinal":1}]})"));
        QVERIFY(quiet && quiet->completedNow.isEmpty());
        // Another run's update is not applied.
        QVERIFY(!tr::mergeTasks(run, runJson(R"({"run_id":"r2","tasks":[]})")));
    }

    void messagesGrowByIdOrStartAReply()
    {
        json::Object run = tr::workingCopy(runJson(
            R"({"id":"r1","messages":[{"id":"m1","role":"assistant","status":"running","content":"Mar"}]})"));
        run = tr::withDelta(run, runJson(R"({"id":"m1","text":"gins"})"));
        run = tr::withDelta(run, runJson(R"({"id":"m9","text":"New"})"));
        // A whole message replaces the stored one with the same id and keeps its place, so m1
        // stays ahead of m9.
        run = tr::withMessage(run,
            runJson(R"({"id":"m1","role":"assistant","status":"canceled","content":"Margins"})"));
        const json::Array messages = tr::objects(run, "messages");
        QCOMPARE(messages.size(), std::size_t(2));
        QCOMPARE(tr::text(messages[0].as_object(), "status"), "canceled");
        QCOMPARE(tr::text(messages[0].as_object(), "content"), "Margins");
        // A delta for an unknown id creates a running assistant message. Comparing serialized text
        // also fixes the order of the keys.
        QCOMPARE(boost::json::serialize(messages[1]),
            R"({"id":"m9","role":"assistant","status":"running","content":"New"})");
        // The canceled reply no longer counts as in progress; the new one does.
        QCOMPARE(tr::text(*tr::replyInProgress(run), "id"), "m9");
    }
};

ORVEX_TEST_MAIN(ResearchRunTest)
#include "tst_research_run.moc"
