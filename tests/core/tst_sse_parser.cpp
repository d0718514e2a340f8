#include "app/core/sse.h"
#include "tests/support/test_main.h"

using namespace orvex;

using Events = QList<SseEvent>;
Q_DECLARE_METATYPE(SseEvent)

namespace {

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
        const auto msg
            = [](const QString &data) { return SseEvent(QStringLiteral("message"), data); };

        QTest::newRow("LF") << QByteArray("data: a\n\n") << Events {msg("a")};
        QTest::newRow("CRLF lines joined")
            << QByteArray("data:a\r\ndata: b\r\n\r\n") << Events {msg("a\nb")};
        QTest::newRow("CR") << QByteArray("data:a\rdata:b\r\r") << Events {msg("a\nb")};
        QTest::newRow("named without data")
            << QByteArray("event: ping\n\n") << Events {SseEvent("ping", "")};
        QTest::newRow("empty lines alone") << QByteArray("\n\n\r\n") << Events {};
        QTest::newRow("comment, id and retry ignored")
            << QByteArray(": hi\nid: 7\nretry: 10\nfoo: bar\ndata: x\n\n") << Events {msg("x")};
        QTest::newRow("empty name is message")
            << QByteArray("event:\ndata:x\n\n") << Events {msg("x")};
        QTest::newRow("one space removed") << QByteArray("data:  x\n\n") << Events {msg(" x")};
        QTest::newRow("field without colon") << QByteArray("data\ndata\n\n") << Events {msg("\n")};
        QTest::newRow("several events")
            << QByteArray("event: a\ndata: 1\n\nevent: b\ndata: 2\n\ndata: {\"k\": 1}\n\n")
            << Events {SseEvent("a", "1"), SseEvent("b", "2"), msg("{\"k\": 1}")};
        QTest::newRow("unterminated event dropped")
            << QByteArray("data: x\n\ndata: y\n") << Events {msg("x")};
        QTest::newRow("BOM at start dropped") << QByteArray("\xEF\xBB\xBF"
                                                            "data: x\n\n")
                                              << Events {msg("x")};
        QTest::newRow("BOM later kept") << QByteArray("data: \xEF\xBB\xBFx\n\n")
                                        << Events {msg(QChar(0xFEFF) + QStringLiteral("x"))};
        QTest::newRow("UTF-8 and invalid byte")
            << QByteArray("data: \xC3\xA9\xFF!\n\n")
            << Events {msg(QStringLiteral("\u00E9") + QChar(0xFFFD) + QStringLiteral("!"))};
    }

    // Any chunking, including a cut between CR and LF or inside a UTF-8 sequence, changes nothing.
    void parses()
    {
        QFETCH(QByteArray, input);
        QFETCH(Events, expected);
        QCOMPARE(text(feedChunks(input, {})), text(expected));
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            QVERIFY2(feedChunks(input, {cut}) == expected, qPrintable(QString::number(cut)));
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            everyByte << cut;
        QCOMPARE(text(feedChunks(input, everyByte)), text(expected));
    }

    void crThenLfInSeparateChunksEndsOneLine()
    {
        SseParser parser;
        QVERIFY(parser.addBytes("data: a\r").isEmpty());
        QCOMPARE(parser.addBytes("\ndata: b\n\n"), Events {SseEvent("message", "a\nb")});
    }

    void eventAtTheLimitPasses()
    {
        SseParser parser;
        const QByteArray value(SseParser::maxEventLength - 1, 'x');
        const Events events = parser.addBytes("data:" + value + "\n\n");
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.front().data().size(), value.size());
    }

    void eventOverTheLimitRaisesAtTheCrossingChunk()
    {
        SseParser parser;
        QVERIFY(parser.addBytes("data: x\n\n").size() == 1);
        // "data: " and the value fill the line buffer to exactly the limit over several chunks.
        parser.addBytes("data: ");
        const QByteArray chunk(65536, 'y');
        qsizetype held = 6;
        while (held + chunk.size() <= SseParser::maxEventLength) {
            parser.addBytes(chunk);
            held += chunk.size();
        }
        parser.addBytes(QByteArray(SseParser::maxEventLength - held, 'y'));
        QVERIFY_THROWS_EXCEPTION(SseFormatError, parser.addBytes("y"));
        try {
            parser.addBytes("\n\ndata: z\n\n");
            QFAIL("a refused stream stays refused");
        } catch (const SseFormatError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                "An event-stream event is longer than 1048576 characters.");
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
        if (isObject)
            QCOMPARE(object->at("a").as_array().size(), 2u);
    }
};

ORVEX_TEST_MAIN(SseParserTest)
#include "tst_sse_parser.moc"
