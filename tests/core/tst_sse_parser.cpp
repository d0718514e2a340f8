/*
 * Checks that SseParser turns an event stream's bytes into the right SseEvents however the bytes
 * are split. Table rows pair an input with its expected events, and the parser keeps unfinished
 * lines and characters between addBytes() calls, so the same input is replayed whole, in two
 * pieces and byte by byte. Further tests hold the length limit, where a thrown SseFormatError
 * carries the events completed before it, and the reading of event data as a JSON object.
 */
#include "app/core/sse.h"
#include "tests/support/test_main.h"

using namespace orvex;

using Events = QList<SseEvent>;
// QTest columns keep their values in QVariant, so the event type, and through it the Events list,
// must be known to the meta-type system.
Q_DECLARE_METATYPE(SseEvent)

namespace {

// Runs one parser over the whole input, so state left by one chunk meets the next. The cuts are
// ascending offsets within the input: 10 bytes with cuts {3, 7} arrive as chunks of 3, 4 and 3
// bytes. Without cuts, the call after the loop passes everything at once.
Events feedChunks(const QByteArray &input, const QList<qsizetype> &cuts)
{
    SseParser parser;
    Events events;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        events += parser.addBytes(QByteArrayView(input).sliced(from, cut - from));
        from = cut;
    }
    events += parser.addBytes(QByteArrayView(input).sliced(from));
    return events;
}

// Flattens the events to one string, so that a failed QCOMPARE prints their content.
QString text(const Events &events)
{
    QStringList parts;
    for (const SseEvent &e : events)
        parts << e.toString();
    return parts.join(u" | ");
}

} // namespace

class SseParserTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Events>("expected");
        // An event without a name of its own is expected under the name "message".
        const auto msg
            = [](const QString &data) { return SseEvent(QStringLiteral("message"), data); };

        QTest::newRow("LF") << QByteArray("data: a\n\n") << Events {msg("a")};
        // CRLF is one line end, and data lines are joined by a single LF with none after the last.
        QTest::newRow("CRLF lines joined")
            << QByteArray("data:a\r\ndata: b\r\n\r\n") << Events {msg("a\nb")};
        // The first of the two final CRs ends the data line; the second makes the blank line that
        // completes the event.
        QTest::newRow("CR") << QByteArray("data:a\rdata:b\r\r") << Events {msg("a\nb")};
        // A name alone is enough for an event here, whose data is then empty.
        QTest::newRow("named without data")
            << QByteArray("event: ping\n\n") << Events {SseEvent("ping", "")};
        QTest::newRow("empty lines alone") << QByteArray("\n\n\r\n") << Events {};
        QTest::newRow("comment, id and retry ignored")
            << QByteArray(": hi\nid: 7\nretry: 10\nfoo: bar\ndata: x\n\n") << Events {msg("x")};
        QTest::newRow("empty name is message")
            << QByteArray("event:\ndata:x\n\n") << Events {msg("x")};
        QTest::newRow("one space removed") << QByteArray("data:  x\n\n") << Events {msg(" x")};
        // A line without a colon is a field with an empty value. Two empty data lines joined by LF
        // give "\n".
        QTest::newRow("field without colon") << QByteArray("data\ndata\n\n") << Events {msg("\n")};
        QTest::newRow("several events")
            << QByteArray("event: a\ndata: 1\n\nevent: b\ndata: 2\n\ndata: {\"k\": 1}\n\n")
            << Events {SseEvent("a", "1"), SseEvent("b", "2"), msg("{\"k\": 1}")};
        // The line "data: y" is ended, but no blank line follows, so its event is not delivered.
        QTest::newRow("unterminated event dropped")
            << QByteArray("data: x\n\ndata: y\n") << Events {msg("x")};
        // The literal is split because a hex escape takes in every hex digit after it: "\xBF"
        // followed directly by "da" would be read as one longer escape.
        QTest::newRow("BOM at start dropped") << QByteArray("\xEF\xBB\xBF"
                                                            "data: x\n\n")
                                              << Events {msg("x")};
        QTest::newRow("BOM later kept") << QByteArray("data: \xEF\xBB\xBFx\n\n")
                                        << Events {msg(QChar(0xFEFF) + QStringLiteral("x"))};
        QTest::newRow("UTF-8 and invalid byte")
            << QByteArray("data: \xC3\xA9\xFF!\n\n")
            << Events {msg(QStringLiteral("\u00E9") + QChar(0xFFFD) + QStringLiteral("!"))};

        // Ill-formed UTF-8 gives one U+FFFD per maximal subpart and never swallows a line end,
        // wherever the stream is cut.
        const QChar bad(0xFFFD);
        // The lone lead byte becomes U+FFFD, and the LF after it still ends the line. If the
        // decoder took the LF as part of the sequence, the first event would run into the second.
        QTest::newRow("truncated sequence before the line end")
            << QByteArray("data: a\xC3\n\nevent: b\ndata: x\n\n")
            << Events {msg(QStringLiteral("a") + bad), SseEvent("b", "x")};
        QTest::newRow("truncated four-byte sequence")
            << QByteArray("data: \xF0\x9F\n\n") << Events {msg(bad)};
        // F1 80 80, E1 80 and C2 are three sequences broken off early, one mark each; the stray 80
        // after b gives one, and 80 BF after c gives two. The arg() call fills every %1 with the
        // same mark. The literal is split since b, c and d are hex digits.
        QTest::newRow("maximal subparts") << QByteArray(
            "data: a\xF1\x80\x80\xE1\x80\xC2"
            "b\x80"
            "c\x80\xBF"
            "d\n\n") << Events {msg(QStringLiteral("a%1%1%1b%1c%1%1d").arg(bad))};
        // None of these bytes starts a valid sequence with its successor, so each counts singly: 3
        // for ED A0 80, 2 for C0 AF, 2 for E0 80 and 4 for F4 90 80 80, which makes 11.
        QTest::newRow("surrogate and overlong forms")
            << QByteArray("data: \xED\xA0\x80\xC0\xAF\xE0\x80\xF4\x90\x80\x80!\n\n")
            << Events {msg(QString(11, bad) + u'!')};
        QTest::newRow("supplementary character")
            << QByteArray("event: \xF0\x9F\x98\x80\ndata: \xE2\x82\xAC\n\n")
            << Events {SseEvent(QStringLiteral("\U0001F600"), QStringLiteral("\u20AC"))};
        // The mark is dropped at the very start of the stream alone. Here it becomes part of the
        // field name, which is then not "data", so the line is ignored and no event arises.
        QTest::newRow("BOM after an empty first line is no BOM") << QByteArray("\n\xEF\xBB\xBF"
                                                                               "data: x\n\n")
                                                                 << Events {};
    }

    // Any chunking, including a cut between CR and LF or inside a UTF-8 sequence, changes nothing.
    void parses()
    {
        QFETCH(QByteArray, input);
        QFETCH(Events, expected);
        QCOMPARE(text(feedChunks(input, {})), text(expected));
        // Tries each inner position as the single cut. On failure the message is the offset of the
        // cut, which leads straight to the boundary that is handled wrongly.
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            QVERIFY2(feedChunks(input, {cut}) == expected, qPrintable(QString::number(cut)));
        // Cuts at every inner offset give chunks of one byte: a 4-byte input gets the cuts 1, 2
        // and 3.
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            everyByte << cut;
        QCOMPARE(text(feedChunks(input, everyByte)), text(expected));
    }

    void crThenLfInSeparateChunksEndsOneLine()
    {
        SseParser parser;
        QVERIFY(parser.addBytes("data: a\r").isEmpty());
        // The leading LF completes the CR of the chunk before. Taken as a line end of its own it
        // would be a blank line, and "a" would be delivered without "b".
        QCOMPARE(parser.addBytes("\ndata: b\n\n"), Events {SseEvent("message", "a\nb")});
    }

    // Whether an event is refused depends on the event alone, never on the chunking: a line
    // counts by its characters (UTF-16 code units, not bytes) past "data:", and a data line by
    // its value and one.
    void limitHoldsWhateverTheChunking_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<bool>("refused");
        const qsizetype max = SseParser::maxEventLength;
        const auto times
            = [](const char *unit, qsizetype count) { return QByteArray(unit).repeated(count); };
        // The value costs max - 1 and the line one more, which is exactly max and still accepted.
        QTest::newRow("ASCII at the limit") << "data:" + times("x", max - 1) + "\n\n" << 1 << false;
        QTest::newRow("ASCII one over") << "data:" + times("x", max) + "\n\n" << 0 << true;
        QTest::newRow("after a space at the limit") << "data: " + times("x", max - 1) + "\n\n"
                                                    << 1 << false;
        QTest::newRow("two-byte characters at the limit") << "data:" + times("\xC3\xA9", max - 1)
                + "\n\n" << 1 << false;
        QTest::newRow("three-byte characters one over") << "data:" + times("\xE2\x82\xAC", max)
                + "\n\n" << 0 << true;
        // Each character takes two UTF-16 units, so max / 2 of them already make max, and the one
        // for the line goes over.
        QTest::newRow("supplementary characters count twice")
            << "data:" + times("\xF0\x9F\x98\x80", max / 2) + "\n\n"
            << 0 << true;
        // Each line costs (max / 2 - 1) + 1, so the two together come to exactly max.
        QTest::newRow("two lines at the limit")
            << "data:" + times("x", max / 2 - 1) + "\ndata:" + times("x", max / 2 - 1) + "\n\n"
            << 1 << false;
        // With its colon the comment line has max + 3 characters, of which max - 2 lie past the
        // length of "data:". The held line "a" costs 2, so the sum is max; one more x in the next
        // row exceeds it.
        QTest::newRow("long comment at the limit") << "data:a\n:" + times("x", max + 2) + "\n\n"
                                                   << 1 << false;
        QTest::newRow("long comment one over") << "data:a\n:" + times("x", max + 3) + "\n\n"
                                               << 0 << true;
        // The second event has no line end at all, so the refusal must come while its line is
        // still open.
        QTest::newRow("earlier events still arrive")
            << "data: x\n\ndata: " + times("y", 8000000) << 1 << true;
    }
    void limitHoldsWhateverTheChunking()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, delivered);
        QFETCH(bool, refused);
        // 4093 and 7 share no factor with the 2, 3 or 4 bytes of the characters used, so the cuts
        // fall inside characters at changing places.
        for (const qsizetype chunk :
            {input.size(), qsizetype(65536), qsizetype(4093), qsizetype(7)}) {
            SseParser parser;
            Events events;
            bool raised = false;
            try {
                for (qsizetype at = 0; at < input.size(); at += chunk)
                    events += parser.addBytes(
                        QByteArrayView(input).sliced(at, std::min(chunk, input.size() - at)));
            } catch (const SseFormatError &error) {
                raised = true;
                // A call that throws returns nothing, so events finished within that same call are
                // taken from the exception. With the whole input in one chunk, this is how the "x"
                // of the last row arrives.
                events += error.completed();
                QCOMPARE(QString::fromUtf8(error.what()),
                    "An event-stream event is longer than 1048576 characters.");
                // A refused stream stays refused.
                QVERIFY_THROWS_EXCEPTION(SseFormatError, parser.addBytes("\n\ndata: z\n\n"));
            }
            QCOMPARE(raised, refused);
            QCOMPARE(events.size(), delivered);
        }
    }

    void jsonObjectOnlyForObjects_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("isObject");
        QTest::newRow("object") << "{\"a\": [1, 2]}" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("list") << "[1]" << false;
        QTest::newRow("not JSON") << "{oops" << false;
    }
    void jsonObjectOnlyForObjects()
    {
        QFETCH(QString, data);
        QFETCH(bool, isObject);
        const auto object = SseEvent("message", data).jsonObject();
        QCOMPARE(object.has_value(), isObject);
        // The row that expects an object is the one with the key "a", which at() needs.
        if (isObject)
            QCOMPARE(object->at("a").as_array().size(), 2u);
    }

    // A JSON event is parsed from the bytes as mended, so a stray byte costs one character only.
    void jsonEventWithAnIllFormedByteStillReads()
    {
        SseParser parser;
        const Events events = parser.addBytes("data: {\"name\": \"a\xFF\"}\n\n");
        QCOMPARE(events.size(), 1);
        const auto object = events.first().jsonObject();
        QVERIFY(object);
        // The byte FF has become the three UTF-8 bytes of U+FFFD, and the quote after it still
        // closes the string.
        QVERIFY(object->at("name").as_string() == "a\xEF\xBF\xBD");
    }
};

ORVEX_TEST_MAIN(SseParserTest)
#include "tst_sse_parser.moc"
