/*
 * Checks the two validators of research stream frames, one for events and one for control
 * messages. A frame is built from JSON text, an SSE event name and an optional SSE id, and is
 * handed over with the id of the followed run; a refused frame comes back as an empty optional.
 * The event rows change one valid event by text replacement, while the control rows spell out
 * their whole JSON. The table tests look only at accepted or refused, and the remaining tests
 * check the fields that come out.
 */
#include "app/research/orvex_research_frame_validation.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

const QString kFollowedRun = QStringLiteral("11111111-1111-4111-8111-111111111111");

// A valid stage.started event of the followed run with sequence 7; rows replace parts of it.
const QString kValidEvent = QStringLiteral(R"({"version": 1, "revision": 7, "event": {
    "id": "e7", "run_id": "RUN", "sequence": 7, "generation": 1, "type": "stage.started",
    "created_at": "2024-03-01T10:00:00Z", "node_key": "debate", "stage_id": "s1",
    "payload": {"artifact_id": "22222222-2222-4222-8222-222222222222"}}})");

// The row's replacement runs before RUN is filled in, so the "another run" row can put a foreign
// id in place of RUN and the second replace then finds nothing. Replacing an empty string by an
// empty one leaves the event as it is. A text that matches nothing also leaves the event valid, so
// the spelling and spacing of a row must match the template exactly.
QString eventWith(const QString &from, const QString &to)
{
    return QString(kValidEvent).replace(from, to).replace("RUN", kFollowedRun);
}

// An SSE id of std::nullopt stands for a frame that came without one, which is not the same as an
// empty id.
OrvexResearchStreamFrame frameOf(
    const QString &data, const QString &eventName, const std::optional<QString> &sseId)
{
    return OrvexResearchStreamFrame::fromSse(jsonObject(data), eventName, sseId);
}

} // namespace

class ResearchFrameValidationTest : public QObject {
    Q_OBJECT
private slots:
    void acceptsAWellFormedEvent()
    {
        const auto frame = validateOrvexResearchStreamEventFrame(
            kFollowedRun, frameOf(eventWith({}, {}), "message", "7"));
        // QVERIFY leaves the test on failure, so the lines below dereference the frame only when
        // there is one.
        QVERIFY(frame);
        QCOMPARE(frame->sequence, 7);
        QCOMPARE(frame->revision, 7);
        QCOMPARE(frame->generation, 1);
        QCOMPARE(frame->runId, kFollowedRun);
        QCOMPARE(frame->type, "stage.started");
        QCOMPARE(frame->nodeKey, OrvexResearchNodeKey::debate);
        QCOMPARE(frame->nodeKeyText, "debate");
        // The template has its artifact id only inside the payload, so this value shows that the
        // payload is read for it.
        QCOMPARE(frame->artifactId, "22222222-2222-4222-8222-222222222222");
    }

    void eventRules_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<std::optional<QString>>("sseId");
        QTest::addColumn<bool>("accepted");
        // The SSE id defaults to "7" to agree with the template's sequence, so only rows about the
        // id itself have to pass one.
        const auto row = [&](const char *name, const QString &from, const QString &to,
                             bool accepted, std::optional<QString> sseId = QString("7")) {
            QTest::newRow(name) << eventWith(from, to) << sseId << accepted;
        };
        // As a number 07 would equal sequence 7, but the id has to be written exactly as the
        // sequence is.
        row("id with a leading zero", {}, {}, false, QString("07"));
        row("no id", {}, {}, false, std::nullopt);
        row("extra top-level key", R"("version": 1,)", R"("version": 1, "extra": 0,)", false);
        row("version 2", R"("version": 1)", R"("version": 2)", false);
        row("revision 0", R"("revision": 7)", R"("revision": 0)", false);
        // Revision 8 beside sequence 7 is refused although each is a valid number alone: the two
        // must agree.
        row("revision apart from sequence", R"("revision": 7)", R"("revision": 8)", false);
        row("payload with chain of thought", R"("payload": {)",
            R"("payload": {"chain_of_thought": "x", )", false);
        row("event with a system prompt", R"("id": "e7")", R"("system_prompt": "x")", false);
        row("event with thinking", R"("id": "e7")", R"("thinking": null)", false);
        // A thinking key on the event itself is refused in the row above, while this one sits a
        // level below the payload, under m, and passes.
        row("thinking nested deeper", R"("payload": {)", R"("payload": {"m": {"thinking": 1}, )",
            true);
        row("another run", "RUN", "33333333-3333-4333-8333-333333333333", false);
        row("sequence past 2^53 - 1", R"("sequence": 7)", R"("sequence": 9007199254740992)", false);
        row("generation as text", R"("generation": 1)", R"("generation": "1")", false);
        row("unknown type", "stage.started", "stage.paused", false);
        // This type is accepted but comes out under another name, run.finished, as
        // nullKeysReadAsNothing checks.
        row("run.completed", "stage.started", "run.completed", true);
        row("unreadable time", "2024-03-01T10:00:00Z", "soon", false);
        // Text is accepted as a schema version as long as it isn't empty; the number 0 is refused.
        row("schema version as text", R"("stage_id")", R"("schema_version": "1", "stage_id")",
            true);
        row("schema version 0", R"("stage_id")", R"("schema_version": 0, "stage_id")", false);
        row("schema version empty", R"("stage_id")", R"("schema_version": "", "stage_id")", false);
        // The event still has the valid node key "debate", which does not make up for a stage key
        // that names no node.
        row("stage key naming no node", R"("node_key")", R"("stage_key": "nonsense", "node_key")",
            false);
        row("node key a number", R"("node_key": "debate")", R"("node_key": 4)", false);
        // Only the last digit becomes a capital A and the length stays the same, so the letter's
        // case decides.
        row("artifact id upper case", "22222222-2222-4222-8222-222222222222",
            "22222222-2222-4222-8222-22222222222A", false);
        row("artifact id empty", R"("22222222-2222-4222-8222-222222222222")", R"("")", false);
        // The payload still holds a valid artifact id. The refusal shows that the number 5 on the
        // event is taken first, with no fallback to the payload.
        row("artifact id on the event wins", R"("stage_id")", R"("artifact_id": 5, "stage_id")",
            false);
        row("stage id a number", R"("stage_id": "s1")", R"("stage_id": 1)", false);
    }

    void eventRules()
    {
        QFETCH(QString, data);
        QFETCH(std::optional<QString>, sseId);
        QFETCH(bool, accepted);
        QCOMPARE(
            validateOrvexResearchStreamEventFrame(kFollowedRun, frameOf(data, "message", sseId))
                .has_value(),
            accepted);
    }

    // A key that is present but null counts as given. The null stage_key hides the node key
    // "debate", and the null artifact_id on the event hides the valid one in the payload, so all
    // three fields end up empty while the frame is still accepted.
    void nullKeysReadAsNothing()
    {
        const auto frame = validateOrvexResearchStreamEventFrame(kFollowedRun,
            frameOf(eventWith(R"("node_key": "debate")",
                        R"("stage_key": null, "node_key": "debate", "artifact_id": null)")
                        .replace("stage.started", "run.completed"),
                "message", "7"));
        QVERIFY(frame);
        QCOMPARE(frame->type, "run.finished");
        QVERIFY(!frame->nodeKey && !frame->nodeKeyText && !frame->artifactId);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("eventName");
        QTest::addColumn<std::optional<QString>>("sseId");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("accepted");
        const std::optional<QString> noId;
        // Revision 0 is accepted in a snapshot control, though an event with revision 0 is
        // refused.
        QTest::newRow("snapshot at revision 0")
            << "snapshot_required" << noId
            << R"({"version": 1, "run_id": "RUN", "generation": 2, "revision": 0})" << true;
        QTest::newRow("snapshot without generation")
            << "snapshot_required" << noId << R"({"version": 1, "run_id": "RUN", "revision": 0})"
            << false;
        // The generation that snapshot_required cannot do without makes auth_required invalid.
        QTest::newRow("auth with a generation")
            << "auth_required" << noId << R"({"version": 1, "run_id": "RUN", "generation": 2})"
            << false;
        QTest::newRow("unavailable with a reason")
            << "stream_unavailable" << noId << R"({"version": 1, "run_id": "RUN", "reason": "x"})"
            << true;
        QTest::newRow("reason a number")
            << "stream_unavailable" << noId << R"({"version": 1, "run_id": "RUN", "reason": 5})"
            << false;
        // Events need an SSE id, but a control that carries one is refused.
        QTest::newRow("with an SSE id") << "auth_required" << std::optional<QString>("3")
                                        << R"({"version": 1, "run_id": "RUN"})" << false;
        QTest::newRow("unknown name")
            << "pause" << noId << R"({"version": 1, "run_id": "RUN"})" << false;
        QTest::newRow("another run")
            << "auth_required" << noId << R"({"version": 1, "run_id": "someone-else"})" << false;
    }

    void controls()
    {
        QFETCH(QString, eventName);
        QFETCH(std::optional<QString>, sseId);
        QFETCH(QString, data);
        QFETCH(bool, accepted);
        // The rows keep RUN as a placeholder, and it is filled in here. The "another run" row has
        // no RUN in it, so its foreign id stays.
        const auto message = validateOrvexResearchStreamControl(
            kFollowedRun, frameOf(QString(data).replace("RUN", kFollowedRun), eventName, sseId));
        QCOMPARE(message.has_value(), accepted);
    }

    void controlCarriesItsFields()
    {
        const auto message = validateOrvexResearchStreamControl(kFollowedRun,
            frameOf(QStringLiteral(R"({"version": 1, "run_id": "%1", "generation": 2,
                "revision": 9, "reason": "moved"})")
                        .arg(kFollowedRun),
                "snapshot_required", std::nullopt));
        const OrvexResearchControlMessage expected {OrvexResearchEventControlKind::snapshotRequired,
            "snapshot_required", kFollowedRun, 2, 9, "moved"};
        // An empty optional never equals a plain value, so a refused control fails here, before
        // the next line dereferences it.
        QCOMPARE(message, expected);
        // Equal messages must hash alike, or a lookup in a hash container would miss them.
        QCOMPARE(qHash(*message), qHash(expected));
        // An event frame is no control, and a control no event frame.
        QVERIFY(!validateOrvexResearchStreamEventFrame(kFollowedRun,
            frameOf(QStringLiteral(R"({"version": 1, "run_id": "%1"})").arg(kFollowedRun),
                "auth_required", std::nullopt)));
    }
};

ORVEX_TEST_MAIN(ResearchFrameValidationTest)
#include "tst_research_frame_validation.moc"
