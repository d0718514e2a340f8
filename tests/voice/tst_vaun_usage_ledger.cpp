/*
 * Checks what a usage ledger delivers, what it leaves on disk as one JSON file per session, and
 * what a later recovery does with such files. init() builds a new ledger over a temporary folder
 * for each test and wires it to two fake senders, a manual clock and the current owner. Tests
 * either count usage through begin, addGeneration and flush, or plant record files with write()
 * and call recoverPending. A report lands in its list only once its sender has passed its check,
 * so list sizes count successful deliveries.
 */
#include "app/core/api_failure.h"
#include "app/core/shared_result.h"
#include "app/voice/vaun_diagnostics.h"
#include "app/voice/vaun_measurement.h"
#include "app/voice/vaun_usage_ledger.h"
#include "base/clock.h"
#include "base/task_runner.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

const QString kOwner = QStringLiteral("u-1001");

// Holds one sender's behaviour for a test. The gate is not awaited in here but by the usage lambda
// in makeLedger(), before it calls check().
struct FakeSender {
    int attempts = 0;
    std::optional<int> failStatus;
    std::optional<SharedResult<>> gate;

    // Throws before the caller appends its report, so a failed send leaves the list as it was.
    void check()
    {
        ++attempts;
        if (failStatus)
            throw ApiFailure(QStringLiteral("No."), *failStatus);
    }
};

// Throws when the text is not JSON or its top level is not an object, which ends the calling test.
boost::json::object parsed(const QByteArray &text)
{
    return boost::json::parse(std::string_view(text.constData(), text.size())).as_object();
}

} // namespace

class VaunUsageLedgerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        usage.clear();
        observations.clear();
        usageSender = {};
        observationSender = {};
        owner = kOwner;
        lines.clear();
        setVaunDiagnosticSink([this](const QString &line) { lines << line; });
        // Comes last because the store path is taken from the new folder and the lambdas read the
        // members reset above.
        ledger = makeLedger();
    }

    void cleanup()
    {
        // The ledger goes first, so a line it writes while being destroyed still has a sink; then
        // the lambda holding `this` is taken out.
        ledger.reset();
        setVaunDiagnosticSink({});
    }

    void aSessionWithoutChangesLeavesNothing()
    {
        ledger->begin(QStringLiteral("vs-1"), 600, nullptr);
        QVERIFY(test::await(ledger->flush()));
        QVERIFY(files().isEmpty());
        QVERIFY(usage.isEmpty() && observations.isEmpty());
    }

    void aCountingSessionIsOnDiskAndDeliveredOnceAtTheEnd()
    {
        auto observation
            = std::make_shared<VaunObservation>(QStringLiteral("vs-2"), QStringLiteral("ptt"));
        ledger->begin(QStringLiteral("vs-2"), 600, observation);
        ledger->addGeneration({120, 20, 42, 12});
        clock.advance(1500ms);
        ledger->addGeneration({10, 0, 5, 0});
        // Lets queued work run, so that the record is on disk before it is read.
        QCoreApplication::processEvents();
        const auto counting = record(QStringLiteral("vs-2"));
        QCOMPARE(counting.at("v"), 3);
        QCOMPARE(counting.at("input_tokens"), 130);
        // The end time is missing while the session still counts; the exit test below finds it
        // once the session has ended.
        QVERIFY(!counting.contains("ended_at_ms"));
        clock.advance(1000ms);
        QVERIFY(test::await(ledger->flush()));
        QCOMPARE(usage.size(), 1);
        // Tokens are summed field by field: 120+10, 20+0, 42+5 and 12+0. The clock moved 1500 ms
        // and then 1000 ms, and those 2.5 seconds are reported as 3.
        QCOMPARE(usage[0], (VaunUsageReport {QStringLiteral("vs-2"), kOwner, 130, 20, 47, 12, 3}));
        QCOMPARE(observations.size(), 1);
        QCOMPARE(observations[0].ownerId, std::optional(kOwner));
        QVERIFY(files().isEmpty());
    }

    void aFailedHalfIsKeptAndOnlyItIsSentAgain()
    {
        auto observation
            = std::make_shared<VaunObservation>(QStringLiteral("vs-3"), QStringLiteral("hf"));
        ledger->begin(QStringLiteral("vs-3"), 600, observation);
        ledger->addGeneration({100, 0, 50, 0});
        // Only the observation half fails, so flush answers false although the usage has already
        // gone out.
        observationSender.failStatus = 503;
        QVERIFY(!test::await(ledger->flush()));
        // This mark has to survive on disk: without it the recovery below would send the usage a
        // second time and the list would hold two reports.
        QVERIFY(record(QStringLiteral("vs-3")).at("usage_done").as_bool());
        QVERIFY(lines.contains(
            QStringLiteral("Vaun observation was not sent; it is kept for the next launch.")));
        observationSender.failStatus.reset();
        QCOMPARE(test::await(ledger->recoverPending()), 1);
        QCOMPARE(usage.size(), 1);
        QCOMPARE(observations.size(), 1);
        QVERIFY(files().isEmpty());
    }

    void refusalsDropButLimitsKeep_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        // A refusal that a retry cannot cure settles the record, while 429 and 408 are kept like a
        // server failure although they are 4xx codes too.
        QTest::newRow("unprocessable") << 422 << false;
        QTest::newRow("limit") << 429 << true;
        QTest::newRow("time-out") << 408 << true;
        QTest::newRow("server") << 500 << true;
    }

    void refusalsDropButLimitsKeep()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        ledger->begin(QStringLiteral("vs-4"), 600, nullptr);
        ledger->addGeneration({1, 0, 1, 0});
        usageSender.failStatus = status;
        // True means that nothing is left for later, not that the usage arrived: with 422 the
        // report is dropped and flush still succeeds.
        QCOMPARE(test::await(ledger->flush()), !kept);
        QCOMPARE(files().size(), kept ? 1 : 0);
        QCOMPARE(lines.last().startsWith(QLatin1String("Vaun usage was refused and is dropped: ")),
            !kept);
    }

    void recoveryFollowsTheRecordRules_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("stays");
        const qint64 now = QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();
        // Builds a version 2 record and lays the members in `rest` over it, so "v":4 replaces the
        // 2. An empty `rest` parses as {} and changes nothing.
        const auto minted = [now](int secondsAgo, int max, const char *rest = "") {
            auto record
                = parsed(QStringLiteral(R"({"v":2,"owner_id":"u-1001","session_ref":"vs-r",)"
                                        R"("minted_at_ms":%1,"max_duration_seconds":%2,)"
                                        R"("input_tokens":5,"output_tokens":7})")
                             .arg(now - secondsAgo * 1000)
                             .arg(max)
                             .toUtf8());
            for (const auto &[key, value] : parsed(QByteArray("{") + rest + "}"))
                record[key] = value;
            return QByteArray::fromStdString(boost::json::serialize(record));
        };
        // Both rows are 1000 seconds old; a maximum of 300 makes the record too old and one of 600
        // does not, so the cut-off moves with the session's own maximum.
        QTest::newRow("too old") << minted(1000, 300) << false << false;
        QTest::newRow("old enough") << minted(1000, 600) << true << false;
        QTest::newRow("no duration") << minted(10, 0) << false << false;
        // A record of a newer version or of another owner is neither sent nor removed, since
        // somebody else may still be able to use it.
        QTest::newRow("version 4") << minted(10, 600, R"("v":4)") << false << true;
        QTest::newRow("another account")
            << minted(10, 600, R"("owner_id":"u-9001")") << false << true;
        QTest::newRow("nothing to send")
            << minted(10, 600, R"("input_tokens":0,"output_tokens":0)") << false << false;
        // The token counts are fine here, yet one time of the wrong type is enough to have the
        // whole record removed unsent.
        QTest::newRow("end as text")
            << minted(10, 600, R"("ended_at_ms":"later")") << false << false;
        QTest::newRow("update as text")
            << minted(10, 600, R"("updated_at_ms":"later")") << false << false;
    }

    void recoveryFollowsTheRecordRules()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, sent);
        QFETCH(bool, stays);
        write(QStringLiteral("vs-r"), parsed(record));
        test::await(ledger->recoverPending());
        QCOMPARE(usage.size(), sent ? 1 : 0);
        QCOMPARE(files().size(), stays ? 1 : 0);
    }

    void oneUnreadableRecordDoesNotHoldUpTheOthers()
    {
        const qint64 now = clock.now().toMSecsSinceEpoch();
        for (const char *ref : {"vs-a", "vs-b", "vs-c"}) {
            boost::json::object record {{"v", 2}, {"owner_id", "u-1001"}, {"session_ref", ref},
                {"minted_at_ms", now - 60000}, {"max_duration_seconds", 600}, {"input_tokens", 3},
                {"output_tokens", 4}, {"updated_at_ms", now - 30000}};
            // Only this record is broken; recovery must remove it and still deliver the other two,
            // hence the count of 2.
            if (QByteArray(ref) == "vs-a")
                record["ended_at_ms"] = "soon";
            write(QString::fromLatin1(ref), record);
        }
        QCOMPARE(test::await(ledger->recoverPending()), 2);
        QCOMPARE(usage.size(), 2);
        // Minted 60 seconds ago and updated 30 seconds ago, with no end time: the last update
        // stands in for the end, which gives 30.
        QCOMPARE(usage[0].durationSeconds, 30);
        QVERIFY(files().isEmpty());
    }

    void oddReferencesAndLeftoversNeverReachTheDisk()
    {
        // The reference holds path separators, so it must not become a file name; its usage is
        // still delivered from memory.
        ledger->begin(QStringLiteral("vs/../x"), 600, nullptr);
        ledger->addGeneration({1, 0, 1, 0});
        QVERIFY(test::await(ledger->flush()));
        QCOMPARE(usage.size(), 1);
        QDir(folder->path()).mkpath(QStringLiteral("vaun-usage"));
        // The folder must exist before these files can be opened. One looks like an interrupted
        // write and the other is an empty record; both are closed at the end of their statement.
        QFile(dir().filePath(QStringLiteral("vs-x.json.tmp"))).open(QIODevice::WriteOnly);
        QFile(dir().filePath(QStringLiteral("vs-y.json"))).open(QIODevice::WriteOnly);
        test::await(ledger->recoverPending());
        QVERIFY(files().isEmpty());
        // files() matches only *.json and would overlook the .tmp file, so the folder is listed
        // without a filter as well.
        QVERIFY(dir().entryList(QDir::Files).isEmpty());
    }

    void beginningAgainFinishesTheRunningSession()
    {
        ledger->begin(QStringLiteral("vs-5"), 600, nullptr);
        ledger->addGeneration({1, 0, 1, 0});
        ledger->begin(QStringLiteral("vs-6"), 600, nullptr);
        // begin() gives nothing to await, so the delivery of the earlier session is polled for.
        QTRY_COMPARE(usage.size(), 1);
        QCOMPARE(usage[0].sessionRef, QStringLiteral("vs-5"));
    }

    void exitWaitsTwoSecondsAtMost()
    {
        ledger->begin(QStringLiteral("vs-7"), 600, nullptr);
        ledger->addGeneration({1, 0, 1, 0});
        // The unset gate holds the usage send, so only the time limit can let the exit go on.
        usageSender.gate.emplace();
        bool answered = false;
        // The pointers are passed as parameters because those are copied into the coroutine frame,
        // while captures would die with the temporary lambda.
        spawn(
            this,
            [](VaunUsageLedger *ledger, bool *answered) -> QCoro::Task<> {
                co_await ledger->onExitRequested();
                *answered = true;
            }(ledger.get(), &answered),
            ignoreFailure);
        QCoreApplication::processEvents();
        clock.advance(1999ms);
        QVERIFY(!answered);
        clock.advance(1ms);
        QTRY_VERIFY(answered);
        // The final record waits on disk for the next launch.
        QVERIFY(record(QStringLiteral("vs-7")).contains("ended_at_ms"));
        // Releases the sender that is still suspended at the gate.
        usageSender.gate->setDone();
    }

private:
    std::unique_ptr<VaunUsageLedger> makeLedger()
    {
        return std::make_unique<VaunUsageLedger>(
            std::make_unique<FileVaunUsageStore>(dir().path()),
            [this](VaunUsageReport report) -> QCoro::Task<> {
                // Awaits a copy, which lives in the coroutine frame and so does not depend on the
                // member staying set.
                if (usageSender.gate)
                    co_await SharedResult<>(*usageSender.gate);
                usageSender.check();
                usage << report;
            },
            [this](VaunObservationReport report) -> QCoro::Task<> {
                observationSender.check();
                observations << report;
                // Makes this lambda a coroutine, so that a throw from check() reaches the ledger
                // through the task instead of straight out of the call.
                co_return;
            },
            [this] { return owner; }, clock);
    }

    QDir dir() const { return QDir(folder->path() + QStringLiteral("/vaun-usage")); }
    // A missing folder lists as empty too, so tests need not care whether the ledger has created
    // it.
    QStringList files() const { return dir().entryList({QStringLiteral("*.json")}, QDir::Files); }

    // A missing file gives an empty object: contains() is then false, but at() throws.
    boost::json::object record(const QString &ref) const
    {
        QFile file(dir().filePath(ref + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return parsed(file.readAll());
    }

    void write(const QString &ref, const boost::json::object &record)
    {
        dir().mkpath(QStringLiteral("."));
        QFile file(dir().filePath(ref + QStringLiteral(".json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(boost::json::serialize(record)));
    }

    // Not reset by init(), so time runs on from test to test.
    ManualClock clock;
    std::unique_ptr<QTemporaryDir> folder;
    QList<VaunUsageReport> usage;
    QList<VaunObservationReport> observations;
    FakeSender usageSender;
    FakeSender observationSender;
    std::optional<QString> owner;
    QStringList lines;
    // Declared last and therefore destroyed first, before the clock and the lists its lambdas
    // write to.
    std::unique_ptr<VaunUsageLedger> ledger;
};

ORVEX_TEST_MAIN(VaunUsageLedgerTest)
#include "tst_vaun_usage_ledger.moc"
