/*
 * Drives the narration player as the UI program would and checks both its replies and the events
 * it sends back. NarrationRig ties the parts together: a local HTTP server, the engine, the player
 * on the host side and a channel on the app side. A test sends a method through call(), which
 * waits for the reply, while position, completed and error come later as calls in the other
 * direction and collect in heard. Tests therefore wait on names() for an event, and clear heard
 * between steps so that an old event cannot satisfy the next wait.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "host/narration/narration_player.h"
#include "sample_backend/sample_backend.h"
#include "tests/host/audio_signals.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>
#include <QtEndian>

#include <limits>

// The narration player over Qt's media player and the real sound server (a PulseAudio null
// sink), playing generated WAV files from a local server.
using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::BinaryMessenger;
using orvex::engine::Engine;
using orvex::engine::MethodCall;
using orvex::engine::MethodChannel;
using orvex::engine::MethodResult;
using orvex::sample::HttpRequest;
using orvex::sample::HttpResponse;
using orvex::sample::SampleBackend;

namespace {

// Puts a 44-byte header before 16-bit mono samples. The two length fields differ: the RIFF size
// leaves out the file's first 8 bytes, so 28800 bytes of samples give 28836 there and 28800 in the
// data chunk.
QByteArray wav(const QByteArray &pcm, int rate)
{
    QByteArray header(44, '\0');
    auto put32 = [&header](int at, quint32 value) { qToLittleEndian(value, header.data() + at); };
    auto put16 = [&header](int at, quint16 value) { qToLittleEndian(value, header.data() + at); };
    header.replace(0, 4, "RIFF");
    put32(4, quint32(36 + pcm.size()));
    header.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 1); // mono
    put32(24, quint32(rate));
    // Bytes per second: one channel of two bytes a sample, so a rate of 24000 gives 48000. The
    // block size of 2 and the 16 bits below have to agree with it.
    put32(28, quint32(rate * 2));
    put16(32, 2);
    put16(34, 16);
    header.replace(36, 4, "data");
    put32(40, quint32(pcm.size()));
    return header + pcm;
}

// The file, or the byte range the player asks for when it seeks, as media servers answer.
HttpResponse ranged(const HttpRequest &request, const QByteArray &body, const QByteArray &type)
{
    HttpResponse response;
    response.contentType = type;
    response.headers = {{"Accept-Ranges", "bytes"}};
    // The end may be left out, as in bytes=100-, but the start may not: a suffix range such as
    // bytes=-500 does not match and gets the whole file.
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch range = form.match(QString::fromLatin1(request.header("range")));
    const qint64 from = range.hasMatch() ? range.captured(1).toLongLong() : 0;
    // A start at or past the end also gets the whole body, with the status left at its default,
    // not a 416.
    if (!range.hasMatch() || from >= body.size()) {
        response.body = body;
        return response;
    }
    // Both ends are inclusive, hence size - 1 here and the + 1 in the length. For a 4000-byte
    // body, bytes=100- gives 3900 bytes marked 100-3999/4000, and an end of 9000 is cut to 3999.
    const qint64 to = range.captured(2).isEmpty()
        ? body.size() - 1
        : std::min<qint64>(range.captured(2).toLongLong(), body.size() - 1);
    response.status = 206;
    response.body = body.mid(from, to - from + 1);
    response.headers.append({"Content-Range",
        "bytes " + QByteArray::number(from) + "-" + QByteArray::number(to) + "/"
            + QByteArray::number(body.size())});
    return response;
}

// The player and ui are both built from the engine's messenger, so engine has to stay declared
// before them.
struct NarrationRig {
    SampleBackend server;
    Engine engine;
    NarrationPlayer player {engine.messenger()};
    MethodChannel ui {
        engine.messenger(), BinaryMessenger::Side::App, "orvextolvin/narration_audio"};
    // What the host told the UI program, in order.
    QList<MethodCall> heard;

    NarrationRig()
    {
        // The returned handler owns copies of body and type, because requests come in after the
        // temporaries passed here are gone.
        auto serve = [](QByteArray body, QByteArray type) {
            return [body, type](const HttpRequest &request) { return ranged(request, body, type); };
        };
        // 14400 samples at 24000 a second last 0.6 s, the length the tests below count on.
        server.route(SampleBackend::Method::Get, "/media/tone.wav",
            serve(wav(pcm16Tone(440, 0.3, 24000, 14400), 24000), "audio/wav"));
        // Announced as audio/wav but without a RIFF header, so the download works and the failure
        // has to come from the content.
        server.route(SampleBackend::Method::Get, "/media/broken.wav",
            serve(QByteArray(4000, 'x'), "audio/wav"));
        server.start();
        ui.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<QVariant> {
            heard << call;
            co_return QVariant();
        });
    }

    QString url(const QString &path) const { return server.origin().toString() + path; }
    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return await(ui.invoke(method, arguments));
    }
    // Has the order and length of heard, so an index found here also picks the matching call
    // there.
    QStringList names() const
    {
        QStringList found;
        for (const MethodCall &call : heard)
            found << call.method;
        return found;
    }
};

} // namespace

class NarrationPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { endWithoutLibraryTeardown(); }

    void addressesMustBeHttpAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https") << "https://cdn.example/a.mp3" << true;
        QTest::newRow("http") << "http://127.0.0.1:8765/a.mp3" << true;
        QTest::newRow("ftp") << "ftp://cdn.example/a.mp3" << false;
        // QUrl lowercases the scheme while parsing, so this row holds only if the text itself is
        // checked.
        QTest::newRow("capital scheme") << "HTTPS://cdn.example/a.mp3" << false;
        QTest::newRow("no scheme") << "cdn.example/a.mp3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("does not parse") << "https://cdn.example/a b%zz" << false;
    }
    void addressesMustBeHttpAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(bool(NarrationPlayer::narrationUrl(text)), valid);
    }

    void callsWithoutAPlayerDoNothing_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("kind");
        const int ok = int(MethodResult::Kind::Success);
        QTest::newRow("pause") << "pause" << QVariant() << ok;
        QTest::newRow("seek") << "seek" << QVariant(QVariantMap {{"position", 3.0}}) << ok;
        QTest::newRow("seek, arguments not a map") << "seek" << QVariant("3") << ok;
        QTest::newRow("setRate") << "setRate" << QVariant(QVariantMap {{"rate", 1.5}}) << ok;
        QTest::newRow("stop") << "stop" << QVariant() << ok;
        QTest::newRow("play without url") << "play" << QVariant() << int(MethodResult::Kind::Error);
        QTest::newRow("unknown") << "resume" << QVariant()
                                 << int(MethodResult::Kind::NotImplemented);
    }
    void callsWithoutAPlayerDoNothing()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(int, kind);
        NarrationRig rig;
        const MethodResult result = rig.call(method, arguments);
        QCOMPARE(int(result.kind), kind);
        if (result.kind == MethodResult::Kind::Error) {
            QCOMPARE(result.errorCode, QString("bad_url"));
            QCOMPARE(result.errorMessage, QString("Narration audio URL is invalid."));
        }
        // Longer than the quarter second between position reports, so a player started by mistake
        // would have been heard.
        QTest::qWait(300);
        QVERIFY(rig.heard.isEmpty());
    }

    // Position every quarter second, then the end; the item stays loaded at its start and plays
    // again from there.
    void playsReportsAndCompletes()
    {
        NarrationRig rig;
        QCOMPARE(rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}}).kind,
            MethodResult::Kind::Success);
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("completed"), 30000);
        const QStringList names = rig.names();
        QCOMPARE(names.last(), "completed");
        QCOMPARE(names.count("completed"), 1);
        QVERIFY2(names.count("position") >= 1, qPrintable(names.join(',')));
        double last = -1.0;
        for (const MethodCall &call : rig.heard) {
            if (call.method != "position")
                continue;
            const QVariantMap position = call.arguments.toMap();
            QVERIFY(position.value("position").toDouble() >= last);
            last = position.value("position").toDouble();
            // Reports may come without a duration, so it is checked only where present; anything
            // between 0.55 and 0.65 s passes for the 0.6 s tone.
            if (position.contains("duration"))
                QVERIFY(std::abs(position.value("duration").toDouble() - 0.6) < 0.05);
        }

        // A bad address leaves the loaded item alone.
        QCOMPARE(rig.call("play", QVariantMap {{"url", "ftp://x/a.wav"}}).errorCode, "bad_url");
        // Without this, the completed event of the first run would end the next wait at once.
        rig.heard.clear();
        QCOMPARE(rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}}).kind,
            MethodResult::Kind::Success);
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("completed"), 30000);
        QVERIFY(rig.heard.first().method == "position");
        // A restart reports a position near the beginning, whereas an item left at its end would
        // report about 0.6.
        QVERIFY(rig.heard.first().arguments.toMap().value("position").toDouble() < 0.4);

        // A seek after the end holds for the next play.
        rig.heard.clear();
        rig.call("seek", QVariantMap {{"position", 0.45}});
        rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}});
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("completed"), 30000);
        for (const MethodCall &call : rig.heard)
            if (call.method == "position" && call.arguments.toMap().contains("duration"))
                QVERIFY2(call.arguments.toMap().value("position").toDouble() >= 0.44,
                    qPrintable(rig.names().join(',')));
    }

    void aPlayStartsAtItsPosition()
    {
        NarrationRig rig;
        rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}, {"position", 0.45}});
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("completed"), 30000);
        // Once the media is loaded (its duration known), playback runs from 0.45 s on: less than
        // a quarter of a second is left to report.
        QList<double> loaded;
        // From 0.45 s only 0.15 s of the 0.6 s tone remain, hence at most one such report. The
        // bound of 0.44 leaves 0.01 s for rounding.
        for (const MethodCall &call : rig.heard)
            if (call.method == "position" && call.arguments.toMap().contains("duration"))
                loaded << call.arguments.toMap().value("position").toDouble();
        QVERIFY2(loaded.size() <= 1, qPrintable(rig.names().join(',')));
        for (const double position : loaded)
            QVERIFY2(position >= 0.44, qPrintable(QString::number(position)));
    }

    void stopSilencesTheReports()
    {
        NarrationRig rig;
        rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}});
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("position"), 10000);
        rig.call("pause");
        // Lets a report already on its way arrive before the list is cleared.
        QTest::qWait(100);
        rig.heard.clear();
        // A rate change while paused does not start playback; an infinite seek changes nothing.
        rig.call("setRate", QVariantMap {{"rate", 1.5}});
        rig.call("seek", QVariantMap {{"position", std::numeric_limits<double>::infinity()}});
        // Spans more than one report interval, so playback started by either call would show up.
        QTest::qWait(400);
        QVERIFY2(rig.heard.isEmpty(), qPrintable(rig.names().join(',')));
        rig.call("play", QVariantMap {{"url", rig.url("/media/tone.wav")}});
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("position"), 10000);
        rig.call("stop");
        // There is no pause between stop and this clear, unlike after "pause" above: a report that
        // arrives once stop has answered fails the test. The 600 ms that follow cover two report
        // intervals.
        rig.heard.clear();
        QTest::qWait(600);
        QVERIFY2(rig.heard.isEmpty(), qPrintable(rig.names().join(',')));
    }

    void loadFailuresAreReportedAsEvents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("not audio") << "/media/broken.wav";
        QTest::newRow("missing") << "/media/missing.wav";
    }
    void loadFailuresAreReportedAsEvents()
    {
        QFETCH(QString, path);
        NarrationRig rig;
        // The address itself is valid, so play succeeds and the fault shows only while loading, as
        // an event. A malformed address is refused in the reply instead, with bad_url.
        QCOMPARE(rig.call("play", QVariantMap {{"url", rig.url(path)}}).kind,
            MethodResult::Kind::Success);
        QTRY_VERIFY_WITH_TIMEOUT(rig.names().contains("error"), 10000);
        const MethodCall error = rig.heard.at(rig.names().indexOf("error"));
        QVERIFY(!error.arguments.toMap().value("message").toString().isEmpty());
        QVERIFY(!rig.names().contains("completed"));
    }
};

ORVEX_TEST_MAIN(NarrationPlayerTest)
#include "tst_narration_player.moc"
