/*
 * Drives the update bridge from both ends and compares what comes out of the other. rig.call()
 * plays the UI program over the method channel, while rig.updater() plays the updater by calling
 * the bridge's UpdateUserDriver directly. Events sent to the UI collect in rig.events, and the
 * answers handed back to the updater collect in rig.choices. The driver pointer is filled in by
 * the updater factory, which runs during a successful settings check in "configure", so a test has
 * to configure before it calls rig.updater().
 */
#include "host/updates/update_bridge.h"
#include "tests/host/update_test_support.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>

// The update bridge's protocol over a scripted updater: what each prompt of the updater sends to
// the UI program, and what each answer of the UI program tells the updater.
using namespace orvex::host;
using namespace orvex::test;
using orvex::engine::MethodResult;

namespace {

const QString kKey = "ZmFrZSBwdWJsaWMga2V5IGZvciB0aGUgdGVzdHMhISE="; // 32 bytes

// An updater that does nothing by itself: it counts what the bridge asks of it and answers from
// its Record. The bridge owns the updater, so the Record is shared with the rig, which can read
// and change it whether or not an updater exists at the moment.
struct ScriptedUpdater : Updater {
    struct Record {
        int checks = 0;
        int discards = 0;
        bool canCheck = true;
        // When set, start() reports this error; empty means that the start succeeds.
        std::optional<UpdaterError> startFailure;
    };
    explicit ScriptedUpdater(std::shared_ptr<Record> record) : record(std::move(record)) { }
    std::optional<UpdaterError> start() override { return record->startFailure; }
    bool canCheckForUpdates() const override { return record->canCheck; }
    void checkForUpdates() override { ++record->checks; }
    void discardUpdate() override { ++record->discards; }
    std::shared_ptr<Record> record;
};

// One bridge with its settings file in a temporary directory and both of its neighbours under the
// test's control. The constructor does not configure the bridge, so a test can also look at the
// state before that.
struct BridgeRig : UpdateChannels {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedUpdater::Record> record = std::make_shared<ScriptedUpdater::Record>();
    // Null until the factory below has run; updater() dereferences it without a check.
    UpdateUserDriver *driver = nullptr;
    // Counts factory runs, which shows whether a "configure" built a new updater or kept the one
    // it had.
    int made = 0;
    std::unique_ptr<UpdateBridge> bridge;
    QList<UpdateChoice> choices;

    explicit BridgeRig(qint64 build = 4469, QVariantMap settings = {})
    {
        // An empty map selects a complete, valid set. A test that wants settings without the
        // needed keys must therefore pass a map with some other entry in it.
        if (settings.isEmpty())
            settings = {{"OTChannel", "stable"},
                {"SUFeedURL", "https://updates.example/appcast.xml"}, {"SUPublicEDKey", kKey}};
        writeInstallSettings(settingsFile(), settings);
        bridge = std::make_unique<UpdateBridge>(engine.messenger(),
            UpdateBridge::Setup {settingsFile(), build,
                [this](
                    const UpdateFeed &, UpdateUserDriver &userDriver) -> std::unique_ptr<Updater> {
                    ++made;
                    driver = &userDriver;
                    return std::make_unique<ScriptedUpdater>(record);
                }});
        listen();
    }
    QString settingsFile() const { return dir.filePath("OrvexTolvin.settings.json"); }
    // Requires success, also for channel values the bridge does not know, so it suits tests where
    // "configure" is not expected to fail.
    void configure(const QVariant &channel = "stable")
    {
        QCOMPARE(call("configure", QVariantMap {{"channel", channel}}).kind,
            MethodResult::Kind::Success);
    }
    ChoiceReply recordingReply()
    {
        // The reply writes into this rig, so the rig must outlive any reply the bridge still
        // holds. Replies made by several calls share one list, in the order they are answered.
        return [this](UpdateChoice choice) { choices << choice; };
    }
    // Runs what the updater does, then lets its events through.
    template<typename Step>
    void updater(Step step)
    {
        step(*driver);
        settle();
    }
};

// The two versions end up in different event fields: displayVersion "1.4.0" is sent as "version"
// and version "4470" as "build". An item with an empty channel is announced as "stable".
AppcastItem item(QString version = "4470", QString channel = {})
{
    AppcastItem made;
    made.displayVersion = "1.4.0";
    made.version = std::move(version);
    made.description = "Faster charts.";
    made.channel = std::move(channel);
    return made;
}

// Flattens a result to one comparable line, such as "start_failed: ...". Anything that is not an
// error gives "no error", NotImplemented included, so tests for unknown methods compare the kind
// itself.
QString errorText(const MethodResult &result)
{
    return result.kind == MethodResult::Kind::Error ? result.errorCode + ": " + result.errorMessage
                                                    : "no error";
}

} // namespace

// Apart from errorKinds, which needs no bridge, each test or data row builds its own rig, so no
// offer or setting carries over to the next.
class UpdateBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void configureChecksTheInstallSettings_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<bool>("starts");
        const QVariantMap good {{"OTChannel", "stable"},
            {"SUFeedURL", "https://updates.example/appcast.xml"}, {"SUPublicEDKey", kKey}};
        // Works on a copy, so a row differs from the valid settings in the one key it names.
        auto with = [&good](const QString &key, const QVariant &value) {
            QVariantMap changed = good;
            changed.insert(key, value);
            return changed;
        };
        QTest::newRow("complete") << good << qint64(4469) << true;
        QTest::newRow("beta build") << with("OTChannel", "beta") << qint64(4469) << true;
        QTest::newRow("other build channel")
            << with("OTChannel", "nightly") << qint64(4469) << false;
        // The value is the number 1, which must be refused and not converted to text.
        QTest::newRow("channel not text") << with("OTChannel", 1) << qint64(4469) << false;
        QTest::newRow("http feed")
            << with("SUFeedURL", "http://updates.example/a.xml") << qint64(4469) << false;
        // Plain http is refused for a remote host, as in the row above, but accepted for the
        // loopback address. The end-to-end tests need this to read a feed from a local server.
        QTest::newRow("http feed on loopback")
            << with("SUFeedURL", "http://127.0.0.1:8765/updates/main/appcast.xml") << qint64(4469)
            << true;
        // The scheme has to be written in lower case, although URL schemes are otherwise compared
        // without regard to case.
        QTest::newRow("scheme in capitals")
            << with("SUFeedURL", "HTTPS://updates.example/a.xml") << qint64(4469) << false;
        QTest::newRow("feed padded with spaces and tabs")
            << with("SUFeedURL", " \thttps://updates.example/a.xml\t ") << qint64(4469) << true;
        // Eleven base64 groups without padding give 11 * 3 = 33 bytes. The valid key has the same
        // 44 characters, but its last group ends in "=", which makes it 32.
        QTest::newRow("key decoding to 33 bytes")
            << with("SUPublicEDKey", "ZmFrZSBwdWJsaWMga2V5IGZvciB0aGUgdGVzdHMhISEh") << qint64(4469)
            << false;
        QTest::newRow("key padded with spaces and tabs")
            << with("SUPublicEDKey", "\t " + kKey + "  ") << qint64(4469) << true;
        // Spaces and tabs around a value are dropped, but a line break is not, so the same key
        // fails here.
        QTest::newRow("key with a line break")
            << with("SUPublicEDKey", kKey + "\n") << qint64(4469) << false;
        // The unrelated entry keeps the map from being empty, which would make the rig fall back
        // to its valid settings.
        QTest::newRow("no settings") << QVariantMap {{"other", 1}} << qint64(4469) << false;
        // Build 0 turns updates off even when the settings are complete.
        QTest::newRow("development build") << good << qint64(0) << false;
    }
    void configureChecksTheInstallSettings()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(qint64, build);
        QFETCH(bool, starts);
        BridgeRig rig(build, settings);
        const MethodResult result = rig.call("configure", QVariantMap {{"channel", "stable"}});
        QCOMPARE(errorText(result),
            starts ? "no error" : "unconfigured: Updates are not configured for this build");
        // The factory must not run at all for refused settings, so a bad feed or key never reaches
        // an updater.
        QCOMPARE(rig.made, starts ? 1 : 0);
        // A refused "configure" leaves the bridge unconfigured, and later calls report the same
        // error.
        QCOMPARE(errorText(rig.call("check")),
            starts ? "no error" : "unconfigured: Updates are not configured for this build");
        // The refusal is told in the answers alone; no error event goes out as well.
        QVERIFY(rig.events.isEmpty());
    }

    // An updater whose start fails is not kept. The first "configure" makes updater 1, which
    // fails, so "check" finds nothing configured; the second makes updater 2, which starts; the
    // third, for "beta", keeps it. That is why two are made in three calls.
    void aFailedStartIsRetried()
    {
        BridgeRig rig;
        rig.record->startFailure = UpdaterError {
            UpdaterError::Domain::Updater, 2000, "The folder for updates could not be created."};
        QCOMPARE(errorText(rig.call("configure")),
            "start_failed: The folder for updates could not be created.");
        QCOMPARE(errorText(rig.call("check")),
            "unconfigured: Updates are not configured for this build");
        rig.record->startFailure.reset();
        rig.configure();
        rig.configure("beta");
        QCOMPARE(rig.made, 2);
    }

    void theChannelDecidesTheNextCheck()
    {
        BridgeRig rig;
        rig.configure();
        // "stable" is expressed as an empty set, because stable items carry no channel name of
        // their own.
        QCOMPARE(rig.driver->allowedChannels(), QSet<QString>());
        rig.configure("beta");
        QCOMPARE(rig.driver->allowedChannels(), QSet<QString> {"beta"});
        // A channel that is unknown or not text is still answered with success but changes
        // nothing, so "beta" stays in force.
        rig.configure("nightly");
        rig.configure(5);
        QCOMPARE(rig.driver->allowedChannels(), QSet<QString> {"beta"});
        rig.configure("stable");
        QCOMPARE(rig.driver->allowedChannels(), QSet<QString>());
        // The channel is read through the driver, so switching it needs no new updater.
        QCOMPARE(rig.made, 1);
    }

    void answersBeforeConfigure()
    {
        BridgeRig rig;
        // With no offer, download or staged update there is nothing to answer, and these calls
        // succeed without doing anything.
        for (const char *method : {"download", "decline", "installOnQuit", "discard"})
            QCOMPARE(errorText(rig.call(method)), "no error");
        // Without a ready update this call has to start a check, and that takes an updater.
        QCOMPARE(errorText(rig.call("installAndRelaunch")),
            "unconfigured: Updates are not configured for this build");
        QCOMPARE(rig.call("restart").kind, MethodResult::Kind::NotImplemented);
    }

    void anOfferIsAnsweredOnce()
    {
        BridgeRig rig;
        rig.configure();
        rig.call("check");
        QCOMPARE(rig.record->checks, 1);
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, rig.recordingReply());
        });
        QCOMPARE(rig.events,
            (QVariantList {QVariantMap {{"type", "found"}, {"version", "1.4.0"}, {"build", "4470"},
                {"notes", "Faster charts."}, {"required", false}, {"channel", "stable"}}}));
        rig.call("download");
        // The first "download" uses up the updater's reply. The second still gets an answer, but
        // the updater must not hear a second choice.
        rig.call("download");
        QCOMPARE(rig.choices, QList<UpdateChoice> {UpdateChoice::install});
    }

    void declineSkipsOnlyWhenAsked_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("choice");
        QTest::newRow("skip") << QVariant(QVariantMap {{"skip", true}}) << int(UpdateChoice::skip);
        QTest::newRow("no skip") << QVariant(QVariantMap {{"skip", false}})
                                 << int(UpdateChoice::dismiss);
        // The skip flag counts only as a real boolean; the text "true" is treated like no flag, so
        // an ill-formed call cannot make the updater skip a version.
        QTest::newRow("skip as text")
            << QVariant(QVariantMap {{"skip", "true"}}) << int(UpdateChoice::dismiss);
        QTest::newRow("no arguments") << QVariant() << int(UpdateChoice::dismiss);
    }
    void declineSkipsOnlyWhenAsked()
    {
        QFETCH(QVariant, arguments);
        QFETCH(int, choice);
        BridgeRig rig;
        rig.configure();
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, rig.recordingReply());
        });
        rig.call("decline", arguments);
        // Exactly one choice is expected, so a skip is not followed by a dismiss.
        QCOMPARE(rig.choices, QList<UpdateChoice> {UpdateChoice(choice)});
    }

    void aReadyUpdateInstallsNowOrAtQuit()
    {
        BridgeRig rig;
        rig.configure();
        // Without an offered item, "ready" has nothing to describe.
        rig.updater(
            [&](UpdateUserDriver &d) { d.showReadyToInstallAndRelaunch(rig.recordingReply()); });
        QVERIFY(rig.events.isEmpty());
        rig.updater([&](UpdateUserDriver &d) {
            // This offer's reply is thrown away so that rig.choices holds answers to the "ready"
            // prompt and nothing else.
            d.showUpdateFound(
                item("4480", "beta"), UpdateStage::notDownloaded, [](UpdateChoice) {});
            d.showReadyToInstallAndRelaunch(rig.recordingReply());
        });
        QCOMPARE(rig.types(), (QStringList {"found", "ready"}));
        QCOMPARE(rig.last("ready").value("channel"), "beta");
        rig.call("installOnQuit");
        // For a ready update, dismiss is the answer that means "not now"; the updater is not told
        // to install.
        QCOMPARE(rig.choices, QList<UpdateChoice> {UpdateChoice::dismiss});
        // The earlier answer used up the ready reply, so the updater has to prompt again before
        // the UI can choose once more. The offered item is still known, and no new "found" is
        // needed.
        rig.updater(
            [&](UpdateUserDriver &d) { d.showReadyToInstallAndRelaunch(rig.recordingReply()); });
        rig.call("installAndRelaunch");
        QCOMPARE(rig.choices, (QList<UpdateChoice> {UpdateChoice::dismiss, UpdateChoice::install}));
        // With a ready reply at hand the request is answered directly, without a check.
        QCOMPARE(rig.record->checks, 0);
    }

    // Without a ready update, "installAndRelaunch" checks; an update found already staged then
    // installs at once, one that is not waits for the UI like any offer.
    void installAndRelaunchWithoutAReadyUpdate_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<UpdateChoice>>("choices");
        QTest::addColumn<QString>("nextStagedOffer");
        // The first staged offer uses up the request, so a second one is announced as "ready" and
        // waits for the UI.
        QTest::newRow("staged") << int(UpdateStage::installing) << QStringList {"installing"}
                                << QList<UpdateChoice> {UpdateChoice::install} << "ready";
        // An offer not yet downloaded leaves the request standing for a staged one.
        QTest::newRow("not downloaded") << int(UpdateStage::notDownloaded) << QStringList {"found"}
                                        << QList<UpdateChoice> {} << "installing";
    }
    void installAndRelaunchWithoutAReadyUpdate()
    {
        QFETCH(int, stage);
        QFETCH(QStringList, events);
        QFETCH(QList<UpdateChoice>, choices);
        QFETCH(QString, nextStagedOffer);
        BridgeRig rig;
        rig.configure();
        // Set to show that this request starts a check even when the updater says it cannot; a
        // plain "check" does not.
        rig.record->canCheck = false;
        rig.call("installAndRelaunch");
        QCOMPARE(rig.record->checks, 1);
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage(stage), rig.recordingReply());
        });
        QCOMPARE(rig.types(), events);
        QCOMPARE(rig.choices, choices);
        // The second offer shows whether the request is still standing: "installing" if it is,
        // "ready" if it was used up.
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::installing, rig.recordingReply());
        });
        QCOMPARE(rig.types().last(), nextStagedOffer);
    }

    // The request to install must not outlive the check it started. Otherwise a staged update
    // found by some later check would relaunch the program without being asked for; here it
    // becomes "ready" and no choice is made.
    void aNotFoundClearsTheInstallRequest()
    {
        BridgeRig rig;
        rig.configure();
        rig.call("installAndRelaunch");
        rig.updater([](UpdateUserDriver &d) { d.showUpdateNotFound(); });
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::installing, rig.recordingReply());
        });
        QCOMPARE(rig.types(), (QStringList {"notFound", "ready"}));
        QVERIFY(rig.choices.isEmpty());
    }

    // A check that cannot start now still gets an answer the UI can act on.
    void aCheckThatCannotStartAnnouncesWhatIsPending()
    {
        BridgeRig rig;
        rig.configure();
        rig.record->canCheck = false;
        rig.call("check");
        settle();
        // Nothing has been offered yet, so there is nothing to repeat and the UI hears no event.
        QVERIFY(rig.events.isEmpty());
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, rig.recordingReply());
        });
        rig.call("check");
        settle();
        QCOMPARE(rig.types(), (QStringList {"found", "found"}));
        rig.call("download");
        rig.updater([](UpdateUserDriver &d) { d.showDownloadInitiated([] {}); });
        rig.call("check");
        settle();
        // Starting the download sent a progress event, so "found" in last place proves that the
        // check repeated the offer even after it was accepted.
        QCOMPARE(rig.types().last(), "found");
        rig.updater([&](UpdateUserDriver &d) {
            d.showDownloadDidStartExtractingUpdate();
            d.showReadyToInstallAndRelaunch(rig.recordingReply());
        });
        rig.call("check");
        settle();
        // One "ready" comes from the updater's prompt and one from the repeated announcement.
        // Looking at the last two leaves aside whatever was sent while downloading and extracting.
        QCOMPARE(rig.types().mid(rig.types().size() - 2), (QStringList {"ready", "ready"}));
        QCOMPARE(rig.record->checks, 0);
    }

    void progressReportsWholePercentages_data()
    {
        QTest::addColumn<quint64>("announced");
        QTest::addColumn<QList<quint64>>("chunks");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("ten tenths")
            << quint64(1000) << QList<quint64>(10, 100)
            << QStringList {"0/0", "100/1000", "200/1000", "300/1000", "400/1000", "500/1000",
                   "600/1000", "700/1000", "800/1000", "900/1000", "1000/1000"};
        // Without a total there is no percentage to compute, so the chunks go unreported after the
        // initial "0/0".
        QTest::newRow("size never announced")
            << quint64(0) << QList<quint64>(10, 100) << QStringList {"0/0"};
        // The running sums are 100, 200, 1100 and 11100 of 100000, or 0, 0, 1 and 11 whole
        // percent. The second sum stays within the percent already reported and is left out; the
        // first is sent although it is still 0.
        QTest::newRow("small chunks within one percent")
            << quint64(100000) << QList<quint64> {100, 100, 900, 10000}
            << QStringList {"0/0", "100/100000", "1100/100000", "11100/100000"};
        // The received count is passed on as it is, not capped at the announced size.
        QTest::newRow("more than announced")
            << quint64(100) << QList<quint64> {50, 100} << QStringList {"0/0", "50/100", "150/100"};
    }
    void progressReportsWholePercentages()
    {
        QFETCH(quint64, announced);
        QFETCH(QList<quint64>, chunks);
        QFETCH(QStringList, reports);
        BridgeRig rig;
        rig.configure();
        rig.updater([&](UpdateUserDriver &d) {
            d.showDownloadInitiated([] {});
            // An announced size of 0 in the data means that this call is left out, not that a size
            // of 0 is announced.
            if (announced)
                d.showDownloadExpectedContentLength(announced);
            for (const quint64 chunk : chunks)
                d.showDownloadReceivedData(chunk);
        });
        QStringList seen;
        for (const QVariant &event : rig.events)
            seen << event.toMap().value("received").toString() + "/"
                    + event.toMap().value("expected").toString();
        QCOMPARE(seen, reports);
        // The texts compared above would look the same for any integer type, so the type that
        // crosses the channel is checked separately: a signed 64-bit integer.
        QCOMPARE(rig.events.first().toMap().value("received").typeId(), QMetaType::LongLong);
    }

    void errorKinds_data()
    {
        QTest::addColumn<int>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("networkCause");
        QTest::addColumn<QString>("kind");
        const int network = int(UpdaterError::Domain::Network);
        const int updater = int(UpdaterError::Domain::Updater);
        const int other = int(UpdaterError::Domain::Other);
        QTest::newRow("network domain") << network << 3 << false << "network";
        // The cause takes precedence over the code: 1000 without a network cause is "unknown", as
        // a row below shows.
        QTest::newRow("caused by the network") << updater << 1000 << true << "network";
        // The code is read only within the updater's own domain; there 3001 would be
        // "verification".
        QTest::newRow("another domain") << other << 3001 << false << "unknown";
        for (const int code : {1, 2, 3000, 3001, 3002, 4006, 4009})
            QTest::addRow("verification %d", code) << updater << code << false << "verification";
        for (const int code : {2000, 2001})
            QTest::addRow("network %d", code) << updater << code << false << "network";
        for (const int code : {4000, 4004, 4999})
            QTest::addRow("installation %d", code) << updater << code << false << "installation";
        // These codes lie just outside or between the known groups, such as 3003 after 3002 and
        // 5000 after 4999.
        for (const int code : {0, 1000, 3003, 5000})
            QTest::addRow("unknown %d", code) << updater << code << false << "unknown";
    }
    void errorKinds()
    {
        QFETCH(int, domain);
        QFETCH(int, code);
        QFETCH(bool, networkCause);
        QFETCH(QString, kind);
        QCOMPARE(UpdateBridge::kind({UpdaterError::Domain(domain), code, "m", networkCause}), kind);
    }

    // An error drops every pending answer; it names the offered build when its version is a
    // whole number.
    void anErrorEndsTheOffer_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QVariant>("build");
        QTest::newRow("build number") << "4466" << QVariant(qint64(4466));
        // An invalid QVariant is what value() returns for a missing key, so these rows expect no
        // build in the event.
        QTest::newRow("dotted version") << "1.2.3" << QVariant();
        QTest::newRow("signed number") << "+12" << QVariant(qint64(12));
        // Twenty digits do not fit a signed 64-bit integer, whose largest value has nineteen, so
        // the build is left out instead of being cut short.
        QTest::newRow("too large") << "99999999999999999999" << QVariant();
    }
    void anErrorEndsTheOffer()
    {
        QFETCH(QString, version);
        QFETCH(QVariant, build);
        BridgeRig rig;
        rig.configure();
        int cancels = 0;
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(version), UpdateStage::notDownloaded, rig.recordingReply());
            d.showDownloadInitiated([&cancels] { ++cancels; });
            d.showUpdaterError({UpdaterError::Domain::Updater, 3001, "Bad signature."});
        });
        const QVariantMap error = rig.last("error");
        QCOMPARE(error.value("kind"), "verification");
        QCOMPARE(error.value("message"), "Bad signature.");
        QCOMPARE(error.value("build"), build);
        rig.call("download");
        rig.call("discard");
        QVERIFY(rig.choices.isEmpty());
        // The updater has already given up, so its cancel callback is dropped without being
        // called, even by the "discard" that follows.
        QCOMPARE(cancels, 0);
    }

    void discardGivesUpEverything()
    {
        BridgeRig rig;
        rig.configure();
        int cancels = 0;
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, [](UpdateChoice) {});
            d.showDownloadInitiated([&cancels] { ++cancels; });
            d.showReadyToInstallAndRelaunch(rig.recordingReply());
        });
        rig.call("discard");
        // Unlike an error, a discard comes from the UI, so the updater must hear of it: the
        // download is cancelled, the ready prompt is dismissed and discardUpdate() is called, once
        // each.
        QCOMPARE(cancels, 1);
        QCOMPARE(rig.choices, QList<UpdateChoice> {UpdateChoice::dismiss});
        QCOMPARE(rig.record->discards, 1);
        // The offered item is forgotten: a later error names no build.
        rig.updater([](UpdateUserDriver &d) {
            d.showUpdaterError({UpdaterError::Domain::Network, 2, "Offline."});
        });
        QVERIFY(!rig.last("error").contains("build"));
        // The cancel callback was used up by the first discard, so the count stays at 1.
        rig.call("discard");
        QCOMPARE(cancels, 1);
    }

    void theUpdaterDismissingDropsTheOfferButNotTheStagedUpdate()
    {
        BridgeRig rig;
        rig.configure();
        QList<UpdateChoice> ready;
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, rig.recordingReply());
            // Kept in a list of its own, so that an answer to the staged update cannot be mistaken
            // for one to the offer.
            d.showReadyToInstallAndRelaunch([&ready](UpdateChoice choice) { ready << choice; });
            d.dismissUpdateInstallation();
        });
        rig.call("download");
        QVERIFY(rig.choices.isEmpty());
        // The ready reply survives the dismissal, so the UI can still settle the staged update.
        rig.call("installOnQuit");
        QCOMPARE(ready, QList<UpdateChoice> {UpdateChoice::dismiss});
    }

    // Events reach only a current listener, after the answer of the call that caused them.
    void eventsFollowTheListener()
    {
        BridgeRig rig;
        rig.configure();
        rig.subscription->cancel();
        // With no listener this event is lost, not queued: listening again must not bring it back.
        rig.updater([](UpdateUserDriver &d) { d.showUpdateNotFound(); });
        rig.listen();
        settle();
        QVERIFY(rig.events.isEmpty());
        rig.updater([&](UpdateUserDriver &d) {
            d.showUpdateFound(item(), UpdateStage::notDownloaded, rig.recordingReply());
        });
        QCOMPARE(rig.types(), QStringList {"found"});

        QStringList order;
        QObject::connect(rig.subscription, &orvex::engine::EventSubscription::eventArrived,
            [&order](const QVariant &) { order << "event"; });
        // A check that cannot start repeats the pending offer, which gives exactly one event to
        // set against the one answer.
        rig.record->canCheck = false;
        // The answer as the messenger delivers it, before anything delivered after it.
        rig.engine.messenger().send(orvex::engine::BinaryMessenger::Side::App,
            "orvextolvin/updates",
            orvex::engine::StandardMethodCodec::encodeMethodCall({"check", {}}),
            [&order](const QByteArray &) { order << "answer"; });
        QTRY_COMPARE(order.size(), 2);
        // The UI can rely on a call being answered before it sees the events that call caused.
        QCOMPARE(order, (QStringList {"answer", "event"}));
    }
};

ORVEX_TEST_MAIN(UpdateBridgeTest)
#include "tst_update_bridge.moc"
