/*
 * Tests the WebSocket protocol layer on plain bytes, without a socket. The first test parses
 * response heads and asks whether they prove an upgrade for a given key. The others feed
 * hand-built server frames to FrameReader, whose add() returns the messages completed so far or an
 * empty optional once the framing is broken.
 */
#include "app/core/answer_limit.h"
#include "app/core/websocket_frames.h"
#include "tests/support/test_main.h"

using namespace orvex::websocket;

namespace {

// Builds a frame as a server sends it, without a mask. The high bit of firstByte marks the final
// fragment and the low four bits are the opcode. Lengths below 126 fit the second byte; longer
// ones put 126 there and two bytes after it, high byte first: 300 becomes 126, 0x01, 0x2C. This
// form holds up to 65535 bytes.
QByteArray serverFrame(quint8 firstByte, const QByteArray &payload)
{
    QByteArray frame(1, char(firstByte));
    if (payload.size() < 126) {
        frame.append(char(payload.size()));
    } else {
        frame.append(char(126))
            .append(char(payload.size() >> 8))
            .append(char(payload.size() & 0xFF));
    }
    return frame + payload;
}

} // namespace

class WebSocketFramesTest : public QObject {
    Q_OBJECT
private slots:
    void upgradeAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("accepted");
        // Belongs to the key that upgradeAnswer() passes to acceptsUpgrade(); the two must be
        // changed together.
        const QByteArray accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
        QTest::newRow("proper") << "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                + accept
                + "\r\n" << true;
        QTest::newRow("mixed-case upgrade") << "HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\n" + accept
                + "\r\n" << true;
        QTest::newRow("wrong accept") << QByteArray("HTTP/1.1 101 OK\r\nUpgrade: websocket\r\n"
                                                    "Sec-WebSocket-Accept: bm9wZQ==\r\n\r\n")
                                      << false;
        QTest::newRow("no upgrade header") << "HTTP/1.1 101 OK\r\n" + accept + "\r\n" << false;
        QTest::newRow("refused") << "HTTP/1.1 403 Forbidden\r\n" + accept + "\r\n" << false;
    }
    void upgradeAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, accepted);
        const auto parsed = parseResponseHead(head);
        QVERIFY(parsed);
        QCOMPARE(acceptsUpgrade(*parsed, "dGhlIHNhbXBsZSBub25jZQ=="), accepted);
        QCOMPARE(makeKey().size(), 24);
    }

    void framesReassembleAcrossChunks()
    {
        // More than 125 bytes, so that the longer form of the length is read as well.
        const QByteArray big(300, 'b');
        const QByteArray stream = serverFrame(0x01, "{\"a\":") // text, not final
            + serverFrame(0x89, "hi") // ping between fragments
            + serverFrame(0x80, "1}") // final continuation
            + serverFrame(0x82, big) + serverFrame(0x88, "\x03\xE8");
        FrameReader reader;
        QList<FrameReader::Message> messages;
        // Single bytes split every header and length field. Each call must return a value, even an
        // empty list, since the optional is dereferenced unchecked.
        for (char byte : stream)
            messages += *reader.add(QByteArray(1, byte));
        QCOMPARE(messages.size(), 4);
        // Five frames make four messages. The ping is complete before the text's last fragment
        // arrives, so it comes first and must not disturb the text being gathered.
        QCOMPARE(messages[0].opcode, Opcode::Ping);
        QCOMPARE(messages[1].opcode, Opcode::Text);
        QCOMPARE(messages[1].payload, QByteArray("{\"a\":1}"));
        QCOMPARE(messages[2].payload, big);
        QCOMPARE(messages[3].opcode, Opcode::Close);
        // A continuation with no message begun breaks the framing.
        QVERIFY(!FrameReader().add(serverFrame(0x80, "orphan continuation")));
    }

    // A frame announcing more than the answer limit, alone or after fragments, breaks the
    // framing at once: its bytes are never awaited or held.
    void overLongMessagesBreakTheFraming()
    {
        // Makes a header with no payload behind it: 127 announces a length of eight bytes, written
        // from the highest to the lowest.
        const auto announcing = [](quint8 firstByte, quint64 length) {
            QByteArray head(1, char(firstByte));
            head.append(char(127));
            for (int shift = 56; shift >= 0; shift -= 8)
                head.append(char((length >> shift) & 0xFF));
            return head;
        };
        QVERIFY(FrameReader().add(announcing(0x82, orvex::kAnswerLimit)));
        QVERIFY(!FrameReader().add(announcing(0x82, orvex::kAnswerLimit + 1)));
        FrameReader fragmented;
        QVERIFY(fragmented.add(serverFrame(0x01, "{}")));
        // The limit counts the whole message: the 2 bytes already held and the announced limit - 1
        // make one too many.
        QVERIFY(!fragmented.add(announcing(0x80, orvex::kAnswerLimit - 1)));
    }
};

ORVEX_TEST_MAIN(WebSocketFramesTest)
#include "tst_websocket_frames.moc"
