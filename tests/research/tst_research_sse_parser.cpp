/*
 * Checks that server-sent events come out of the parser the same however the bytes are chunked,
 * and that a frame built from a payload, name and id is classified correctly. Parsing rows go
 * through parseSplit at each cut and then byte by byte, against one expected list. A slot ending
 * in _data fills the table that Qt Test hands row by row to the slot of the same name. The frame
 * tests call fromSse directly, so they can combine values without any stream text.
 */
#include "app/research/orvex_research_sse_parser.h"
#include "app/research/orvex_research_stream_frame.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;
using Events = QList<OrvexResearchSseRawEvent>;

Q_DECLARE_METATYPE(Events)

namespace {

OrvexResearchSseRawEvent raw(std::optional<QString> id, QString event, QString data)
{
    return {std::move(id), std::move(event), std::move(data)};
}

QString describe(const Events &events)
{
    QStringList parts;
    for (const auto &e : events)
        parts << QStringLiteral("[%1|%2|%3]")
                     .arg(e.id.value_or(QStringLiteral("<none>")), e.event, e.data);
    return parts.join(u' ');
}

// The events of `bytes` fed as two chunks cut at `offset`.
Events parseSplit(const QByteArray &bytes, qsizetype offset)
{
    // One parser takes both chunks, because a line, a character or a CR LF pair begun in the first
    // may end in the second.
    OrvexResearchSseParser parser;
    Events events = parser.addBytes(bytes.first(offset));
    events += parser.addBytes(bytes.sliced(offset));
    return events;
}

// An array, not a pointer, so that sizeof also counts the bytes after the NUL. Its user subtracts
// one for the literal's own terminator.
constexpr char kNulInId[] = "id: 3\nid: a\0b\ndata: x\n\n";

} // namespace

// The slots share no state: each parser and frame is a local, so a slot can be run alone or moved.
class ResearchSseParserTest : public QObject {
    Q_OBJECT
private slots:
    // A hex escape swallows whatever hex digits follow it. The literals are therefore broken after
    // \xBF and \xFF where the next character is b or d, which would otherwise join the escape.
    void parsesWhereverTheBytesAreCut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Events>("expected");
        const std::optional<QString> none;
        const QString message = QStringLiteral("message");
        QTest::newRow("byte order mark at the start") << QByteArray("\xEF\xBB\xBF"
                                                                    "data: {}\n\n")
                                                      << Events {raw(none, message, "{}")};
        QTest::newRow("byte order mark inside data stays") << QByteArray(
            "data: a\xEF\xBB\xBF"
            "b\n\n") << Events {raw(none, message, QStringLiteral("a\uFEFFb"))};
        // Taken as two line ends, the first CR LF would make an empty line after id: 1 and deliver
        // that id as an event of its own. One cut falls between the two bytes.
        QTest::newRow("CR LF is one line end")
            << QByteArray("id: 1\r\ndata: x\r\n\r\n") << Events {raw("1", message, "x")};
        // The input ends in CR, so the second event has to come out at once, without waiting to
        // see whether an LF follows.
        QTest::newRow("CR alone ends lines") << QByteArray(
            "data: x\r\rdata: y\r\r") << Events {raw(none, message, "x"), raw(none, message, "y")};
        // These characters take two, three and four bytes, so some cuts fall inside one and its
        // first bytes must be kept for the next call.
        QTest::newRow("multi-byte characters")
            << QByteArray("data: \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n\n")
            << Events {raw(none, message, QStringLiteral("é€\U0001F600"))};
        QTest::newRow("invalid byte becomes a replacement character")
            << QByteArray("data: a\xFF"
                          "b\n\ndata: c\n\n")
            << Events {raw(none, message, QStringLiteral("a\uFFFDb")), raw(none, message, "c")};
        QTest::newRow("space after the colon: none, one, two") << QByteArray(
            "data:v\ndata: v\ndata:  v\n\n") << Events {raw(none, message, "v\nv\n v")};
        QTest::newRow("comment and empty line deliver nothing")
            << QByteArray(": hi\n\n") << Events {};
        // An id line is enough for an event here, with empty data; a browser's EventSource would
        // drop it.
        QTest::newRow("id without data")
            << QByteArray("id: 5\n\n") << Events {raw("5", message, "")};
        QTest::newRow("id holding NUL keeps the previous id")
            << QByteArray(kNulInId, sizeof(kNulInId) - 1) << Events {raw("3", message, "x")};
        QTest::newRow("data without a colon adds an empty line")
            << QByteArray("data\ndata\n\n") << Events {raw(none, message, "\n")};
        QTest::newRow("event type and ignored fields")
            << QByteArray("retry: 10\nevent: snapshot_required\nfoo: bar\ndata: {}\n\n")
            << Events {raw(none, "snapshot_required", "{}")};
        QTest::newRow("unterminated last event is not delivered")
            << QByteArray("data: a\n\ndata: b\n") << Events {raw(none, message, "a")};
    }
    void parsesWhereverTheBytesAreCut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Events, expected);
        // Both ends are included: n bytes give n + 1 cuts, and at the outer two one chunk is
        // empty.
        for (qsizetype offset = 0; offset <= bytes.size(); ++offset) {
            const Events events = parseSplit(bytes, offset);
            QVERIFY2(events == expected,
                qPrintable(QStringLiteral("cut at %1: %2").arg(offset).arg(describe(events))));
        }
        OrvexResearchSseParser byteByByte;
        Events events;
        // The view points at the loop variable, which lasts for one turn, so the parser must copy
        // what it needs before addBytes returns.
        for (char byte : bytes)
            events += byteByByte.addBytes(QByteArrayView(&byte, 1));
        QCOMPARE(describe(events), describe(expected));
    }

    // The limit applies while a line is still open: a full line is accepted, and one more
    // character throws before any line end arrives. The closing line feeds do not count against
    // it.
    void boundsOneEventAtTheLimit()
    {
        const qsizetype limit = OrvexResearchSseParser::kEventLimit;
        QCOMPARE(limit, 1048576);
        // Makes a line of exactly `length` characters, counting the five of "data:" but adding no
        // line end; `length` must be at least 5.
        const auto line
            = [](qsizetype length) { return QStringLiteral("data:") + QString(length - 5, u'x'); };
        OrvexResearchSseParser exact;
        QCOMPARE(exact.add(line(limit) + QStringLiteral("\n\n")).size(), 1);

        OrvexResearchSseParser over;
        over.add(line(limit));
        QVERIFY_THROWS_EXCEPTION(OrvexResearchSseFormatError, over.add(u"x"));
        try {
            OrvexResearchSseParser parser;
            parser.add(line(limit + 1));
            QFAIL("no format error");
        } catch (const OrvexResearchSseFormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("SSE event exceeded 1048576 characters"));
        }

        // A data value of v characters leaves limit - v - 1 for the next line of the event.
        const qsizetype v = 1000;
        // With v = 1000 the finished line counts as 1001, although it was 1005 characters long
        // with its "data:". The next line is counted whole, so 1048576 - 1001 = 1047575 characters
        // still fit, and 1047576 throw below.
        OrvexResearchSseParser after;
        after.add(QStringLiteral("data:") + QString(v, u'y') + u'\n');
        QCOMPARE(after.add(line(limit - v - 1) + QStringLiteral("\n\n")).size(), 1);
        OrvexResearchSseParser afterOver;
        afterOver.add(QStringLiteral("data:") + QString(v, u'y') + u'\n');
        QVERIFY_THROWS_EXCEPTION(
            OrvexResearchSseFormatError, afterOver.add(line(limit - v) + QStringLiteral("\n\n")));
        // The events the failing call completed before are not returned either.
        OrvexResearchSseParser mixed;
        QVERIFY_THROWS_EXCEPTION(OrvexResearchSseFormatError,
            mixed.add(QStringLiteral("data: a\n\n") + line(limit + 1)));
    }

    void readsDataAsObject_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("object");
        QTest::newRow("object") << R"({"a": 1})" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("array") << "[1]" << false;
        QTest::newRow("number") << "3" << false;
        QTest::newRow("not json") << "{oops" << false;
    }
    // Malformed text and valid JSON of another type both give an empty optional, not an exception.
    void readsDataAsObject()
    {
        QFETCH(QString, data);
        QFETCH(bool, object);
        QCOMPARE(raw(std::nullopt, "message", data).jsonObject().has_value(), object);
    }

    // In these rows a frame has a cursor when its id, read as a number above zero, equals the
    // event's sequence, and the revision, if there is one, equals it too. A control key rules the
    // cursor out even when id and sequence agree.
    void decidesWhichFramesArePersisted_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<qint64>>("cursor");
        // Typed like the column, because Qt Test asserts when a cell's type differs from its
        // column's.
        const std::optional<qint64> none;
        const QString event12 = R"({"version": 1, "revision": 12, "event": {"sequence": 12}})";
        QTest::newRow("id, sequence and revision agree")
            << event12 << "message" << std::optional<QString>("12") << std::optional<qint64>(12);
        QTest::newRow("revision differs") << R"({"revision": 13, "event": {"sequence": 12}})"
                                          << "message" << std::optional<QString>("12") << none;
        QTest::newRow("no revision")
            << R"({"event": {"sequence": 4}})"
            << "message" << std::optional<QString>("4") << std::optional<qint64>(4);
        QTest::newRow("leading zeros count by value")
            << event12 << "message" << std::optional<QString>("012") << std::optional<qint64>(12);
        QTest::newRow("id zero") << R"({"event": {"sequence": 0}})"
                                 << "message" << std::optional<QString>("0") << none;
        QTest::newRow("id not a number")
            << event12 << "message" << std::optional<QString>("twelve") << none;
        QTest::newRow("no id") << event12 << "message" << std::optional<QString>() << none;
        QTest::newRow("event not an object") << R"({"event": 12})"
                                             << "message" << std::optional<QString>("12") << none;
        QTest::newRow("control message")
            << R"({"control": "snapshot_required", "event": {"sequence": 12}})"
            << "message" << std::optional<QString>("12") << none;
    }
    void decidesWhichFramesArePersisted()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<qint64>, cursor);
        const auto frame = OrvexResearchStreamFrame::fromSse(jsonObject(json), name, id);
        QCOMPARE(frame.isPersisted(), cursor.has_value());
        QCOMPARE(frame.cursorSequence(), cursor);
    }

    // A control key in the payload decides first. Without one, a name other than "message" makes
    // the frame a control, provided it has no id; an event of null does not prevent that.
    void namesControlMessages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<OrvexResearchEventControlKind>>("kind");
        QTest::addColumn<std::optional<QString>>("rawControl");
        using Kind = OrvexResearchEventControlKind;
        const std::optional<QString> noId;
        QTest::newRow("known event name")
            << "{}"
            << "stream_unavailable" << noId << std::optional(Kind::streamUnavailable)
            << std::optional<QString>("stream_unavailable");
        QTest::newRow("unknown event name without id or event")
            << R"({"event": null})"
            << "draining" << noId << std::optional(Kind::unknown)
            << std::optional<QString>("draining");
        QTest::newRow("plain message is no control")
            << "{}"
            << "message" << noId << std::optional<Kind>() << std::optional<QString>();
        QTest::newRow("a named event with an id is no control")
            << "{}"
            << "draining" << std::optional<QString>("3") << std::optional<Kind>()
            << std::optional<QString>();
        QTest::newRow("control key wins over the name")
            << R"({"control": "auth_required"})"
            << "stream_unavailable" << noId << std::optional(Kind::authRequired)
            << std::optional<QString>("auth_required");
        QTest::newRow("control name compared exactly")
            << R"({"control": "Auth_Required"})"
            << "message" << noId << std::optional(Kind::unknown)
            << std::optional<QString>("Auth_Required");
    }
    void namesControlMessages()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<OrvexResearchEventControlKind>, kind);
        QFETCH(std::optional<QString>, rawControl);
        const auto frame = OrvexResearchStreamFrame::fromSse(jsonObject(json), name, id);
        // An empty kind means no control at all, while unknown means a control whose name is not
        // recognised; rawControl then keeps its exact spelling.
        QCOMPARE(frame.control(), kind);
        QCOMPARE(frame.rawControl(), rawControl);
        QCOMPARE(frame.eventName(), name);
        QCOMPARE(frame.payload(), jsonObject(json));
    }
};

ORVEX_TEST_MAIN(ResearchSseParserTest)
#include "tst_research_sse_parser.moc"
