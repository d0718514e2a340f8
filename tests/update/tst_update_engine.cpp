/*
 * Tests both directions of the link to the host: raw values decoded into typed update events, and
 * commands sent out as method calls. The decoding test runs a table through decodeUpdateEvent().
 * The channel test puts host-side channels on the same BinaryMessenger as a MacUpdateEngine, so
 * the test itself can answer commands and emit events.
 */
#include "app/update/update_engine.h"
#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;

namespace {
// A table cell: what one raw event decodes to.
struct Decoded {
    // Empty when the raw value must be dropped without producing an event.
    std::optional<UpdateEngineEvent> event;
};
} // namespace
// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it.
Q_DECLARE_METATYPE(Decoded)

namespace {

// insert() replaces the value of an existing key, so {{"build", " 4470 "}} changes the build and
// keeps the type and version.
QVariantMap found(QVariantMap extra)
{
    QVariantMap map {{"type", "found"}, {"version", "0.1.2"}, {"build", "4470"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The defaults match what found({}) decodes to, so a row spells out only what differs.
UpdateCandidate candidate(qint64 build = 4470, QString notes = {}, bool required = false,
    UpdateChannel channel = UpdateChannel::stable)
{
    return {"0.1.2", build, notes, required, channel};
}

} // namespace

// The host's update events as the controller sees them, and the commands on the wire.
class UpdateEngineTest : public QObject {
    Q_OBJECT
private slots:
    void decodesHostEvents_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<Decoded>("expected");
        const auto row
            = [](const char *name, QVariant raw, std::optional<UpdateEngineEvent> expected) {
                  QTest::newRow(name) << raw << Decoded {expected};
              };
        row("not a map", QVariant("found"), std::nullopt);
        row("no type", QVariantMap {{"build", 1}}, std::nullopt);
        row("unknown type", QVariantMap {{"type", "bogus"}}, std::nullopt);
        row("found, text build", found({}), UpdateFound {candidate()});
        row("found, padded build", found({{"build", " 4470 "}}), UpdateFound {candidate()});
        row("found, integer build", found({{"build", qint64(4470)}}), UpdateFound {candidate()});
        // Text has to be a whole number once trimmed. The next row shows that the type counts too:
        // 4470.0 is refused although its value is whole.
        row("found, build 4470a", found({{"build", "4470a"}}), std::nullopt);
        row("found, real build", found({{"build", 4470.0}}), std::nullopt);
        row("found, empty version", found({{"version", ""}}), std::nullopt);
        row("found, full", found({{"notes", "# New"}, {"required", true}, {"channel", "beta"}}),
            UpdateFound {candidate(4470, "# New", true, UpdateChannel::beta)});
        // Only a real boolean makes a build required; the text "true" reads as false, but the
        // event survives.
        row("required as text", found({{"required", "true"}}), UpdateFound {candidate()});
        // Case matters while padding does not: "Beta" falls back to stable, and " beta" in the
        // next row is still beta.
        row("channel Beta", found({{"channel", "Beta"}}), UpdateFound {candidate()});
        row("channel padded", found({{"channel", " beta"}}),
            UpdateFound {candidate(4470, {}, false, UpdateChannel::beta)});
        // Unlike an unknown name, a channel of the wrong type drops the whole event.
        row("channel not text", found({{"channel", 1}}), std::nullopt);
        QVariantMap ready = found({});
        ready["type"] = "ready";
        row("ready", ready, UpdateReady {candidate()});
        row("notFound", QVariantMap {{"type", "notFound"}}, UpdateNotFound {});
        row("installing", QVariantMap {{"type", "installing"}}, UpdateInstallStarted {});
        const auto progress = [](QVariant received, QVariant expected) {
            return QVariantMap {
                {"type", "progress"}, {"received", received}, {"expected", expected}};
        };
        // With nothing expected there is no fraction to compute, so the progress stays empty and
        // no division by zero takes place.
        row("progress 0/0", progress(0, 0), UpdateDownloadProgress {});
        row("progress half", progress(50, 100), UpdateDownloadProgress {0.5});
        // The fraction is kept between 0 and 1: 150 of 100 would be 1.5 and becomes 1.0, and -5 of
        // 100 becomes 0.0.
        row("progress over", progress(150, 100), UpdateDownloadProgress {1.0});
        row("progress negative", progress(-5, 100), UpdateDownloadProgress {0.0});
        // An amount that is not a number leaves the progress empty, but does not drop the event.
        row("progress text", progress("5", 100), UpdateDownloadProgress {});
        row("error", QVariantMap {{"type", "error"}, {"kind", "verification"}, {"build", 4466}},
            UpdateFailed {UpdateErrorKind::verification, 4466});
        // Error kinds are matched by exact case; one that is not recognised becomes unknown, and a
        // missing build stays empty.
        row("error Network", QVariantMap {{"type", "error"}, {"kind", "Network"}},
            UpdateFailed {UpdateErrorKind::unknown, std::nullopt});
        row("error, kind not text", QVariantMap {{"type", "error"}, {"kind", 3}}, std::nullopt);
    }
    // The row names matter here: one containing "not text" makes the test expect a warning, and
    // ignoreMessage() fails the test if none comes. Keep those words when renaming a row.
    void decodesHostEvents()
    {
        QFETCH(QVariant, raw);
        QFETCH(Decoded, expected);
        // A wrongly typed key is the host's mistake: dropped, and said so in the log.
        if (QByteArray(QTest::currentDataTag()).contains("not text"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Update event dropped"));
        QVERIFY(decodeUpdateEvent(raw) == expected.event);
    }

    void commandsAndEventsOverTheHostChannels()
    {
        engine::BinaryMessenger messenger;
        engine::MethodChannel host(
            messenger, engine::BinaryMessenger::Side::Host, MacUpdateEngine::kMethodChannel);
        QList<engine::MethodCall> calls;
        host.setMethodCallHandler([&](engine::MethodCall call) -> QCoro::Task<QVariant> {
            // Recorded before the throw below, so the refused "check" counts among the four calls.
            calls << call;
            if (call.method == "check")
                throw engine::PlatformException("unconfigured", "Updates are not configured");
            co_return QVariant();
        });
        engine::EventChannel events(
            messenger, engine::BinaryMessenger::Side::Host, MacUpdateEngine::kEventChannel);
        int listens = 0;
        engine::EventSink sink;
        // Keeps the sink the host receives on listening, through which the test later emits
        // events. The empty second handler leaves cancelling unhandled.
        events.setStreamHandler({[&](const QVariant &, engine::EventSink s) {
                                     ++listens;
                                     sink = s;
                                 },
            {}});

        // Created after both host handlers are in place, so its first message already finds them.
        MacUpdateEngine updates(messenger);
        QSignalSpy received(&updates, &UpdateEngine::eventArrived);
        test::await(updates.configure(UpdateChannel::beta));
        test::await(updates.decline(true));
        test::await(updates.installOnQuit());
        // The exception thrown in the host's handler must come out of the engine's task with its
        // type intact.
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException, test::await(updates.check()));
        QCOMPARE(listens, 1);
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[0].method, "configure");
        QCOMPARE(calls[0].arguments, QVariant(QVariantMap {{"channel", "beta"}}));
        QCOMPARE(calls[1].arguments, QVariant(QVariantMap {{"skip", true}}));
        QCOMPARE(calls[2].method, "installOnQuit");

        sink.success(QVariantMap {{"type", "notFound"}});
        sink.success(QVariantMap {{"type", "bogus"}});
        sink.error("channel_error", "broken");
        sink.success(QVariantMap {{"type", "installing"}});
        // The expected warning can still be registered here, because the events are delivered
        // while QTRY_COMPARE runs the event loop.
        QTest::ignoreMessage(QtWarningMsg, "Update event channel error channel_error: broken");
        // Four messages were sent and two arrive: the unknown type is dropped and the error is
        // only logged. "installing" follows the error, so an error does not end the stream.
        QTRY_COMPARE(received.size(), 2);
        QVERIFY(received[0][0].value<UpdateEngineEvent>() == UpdateEngineEvent(UpdateNotFound {}));
        QVERIFY(received[1][0].value<UpdateEngineEvent>()
            == UpdateEngineEvent(UpdateInstallStarted {}));
    }
};

ORVEX_TEST_MAIN(UpdateEngineTest)
#include "tst_update_engine.moc"
