/*
 * Checks that a disk store of JSON answers writes exact bytes, keeps queued writes in order, drops
 * files it cannot use, prunes by count and deletes by key. The tests build a FileResponseStore
 * over their own temporary folder, then go through write and read or plant files by hand beside
 * the paths pathFor gives. One test puts a JsonResponseCache on top and looks at what reaches the
 * disk through it.
 */
#include "app/core/cache_files.h"
#include "app/core/file_response_store.h"
#include "app/core/json_response_cache.h"
#include "base/task_runner.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QTemporaryDir>

using namespace orvex;

namespace {

const QString kFundUrl = QStringLiteral("http://127.0.0.1:8765/api/v1/fund/VTI?b=2&a=1");
// The 123 ms make a file format that drops fractions of a second fail the round trip.
const QDateTime storedAt(QDate(2024, 1, 2), QTime(15, 0, 0, 123), Qt::UTC);

StoredResponse response(const std::string &json = R"({"n":1})")
{
    return {json, QStringLiteral("\"e\""), storedAt, storedAt.addSecs(300)};
}

// Makes the folders first, because the store may not have written there yet. A failed QVERIFY
// returns from this helper only, so the calling test runs on.
void plant(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class FileResponseStoreTest : public QObject {
    Q_OBJECT
private slots:
    void writesUnderDigestNamesAndReadsBack()
    {
        QTemporaryDir dir;
        FileResponseStore store(dir.path());
        // The scope holds slashes and dots on purpose: it becomes one digest-named folder, so it
        // cannot step out of the store's root.
        test::await(store.write("user/../1", kFundUrl, response()));
        const QString path = store.pathFor("user/../1", kFundUrl);
        QCOMPARE(path,
            dir.path() + '/' + cache_files::digestName("user/../1") + '/'
                + cache_files::digestName(kFundUrl) + ".json");
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$")
                    .match(cache_files::digestName(kFundUrl))
                    .hasMatch());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so field order and the key's unsorted query (b before a) count
        // too. The expiry is storedAt plus 300 s, hence 15:05:00.123.
        QCOMPARE(file.readAll(),
            "{\"v\":1,\"key\":\"" + kFundUrl.toUtf8()
                + "\",\"json\":\"{\\\"n\\\":1}\",\"etag\":\"\\\"e\\\"\","
                  "\"storedAt\":\"2024-01-02T15:00:00.123Z\","
                  "\"expiresAt\":\"2024-01-02T15:05:00.123Z\"}");
        QVERIFY(!QFile::exists(path + ".tmp"));

        const auto read = test::await(store.read("user/../1", kFundUrl));
        QVERIFY(read);
        QCOMPARE(read->json, response().json);
        QCOMPARE(read->etag, response().etag);
        QCOMPARE(read->storedAt, storedAt);
        QCOMPARE(read->expiresAt, response().expiresAt);
        QCOMPARE(test::await(store.read("other", kFundUrl)), std::nullopt);
    }

    // Writes nobody waits for land in the order given, a large early one never overtaken by a
    // small later one of the same key, and a read queued after them sees the last.
    void writesOfAKeyKeepTheirOrder()
    {
        QTemporaryDir dir;
        FileResponseStore store(dir.path());
        const int writes = 40;
        for (int i = 0; i < writes; ++i) {
            // Padding shrinks from 40 * 16 KiB = 640 KiB at i = 0 to 16 KiB at i = 39, so writes
            // running side by side would tend to let a late small one finish first. Spaces before
            // the closing brace keep the JSON valid.
            const std::string padding((writes - i) * 16 * 1024, ' ');
            spawn(store.write(
                      "u", kFundUrl, response(R"({"n":)" + std::to_string(i) + padding + "}")),
                nullptr);
            spawn(store.write("u", kFundUrl + QString::number(i), response()), nullptr);
        }
        const auto read = test::await(store.read("u", kFundUrl));
        QVERIFY(read);
        QCOMPARE(read->json,
            R"({"n":)" + std::to_string(writes - 1) + std::string(16 * 1024, ' ') + "}");
    }

    void unusableFilesAreDeletedWhenRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray good = FileResponseStore::encode(kFundUrl, response());
        // QByteArray::replace changes its array in place, hence the copy. If the encoding changed
        // and a pattern no longer matched, the row would plant a good file and fail rather than
        // pass unnoticed.
        QTest::newRow("foreign version") << QByteArray(good).replace(R"("v":1)", R"("v":2)");
        // A well-formed file of another key under this key's name: the key inside has to match the
        // one asked for, not just the digest.
        QTest::newRow("other kFundUrl") << FileResponseStore::encode(kFundUrl + "&c=3", response());
        QTest::newRow("not json") << QByteArray("{\"v\":1,");
        QTest::newRow("bad time") << QByteArray(good).replace(
            "2024-01-02T15:00:00.123Z", "yesterday");
        QTest::newRow("etag number")
            << QByteArray(good).replace("\"etag\":\"\\\"e\\\"\"", "\"etag\":1");
    }
    void unusableFilesAreDeletedWhenRead()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        FileResponseStore store(dir.path());
        const QString path = store.pathFor("u", kFundUrl);
        plant(path, content);
        QCOMPARE(test::await(store.read("u", kFundUrl)), std::nullopt);
        QVERIFY(!QFile::exists(path));
    }

    // 385 planted files and 19 writes make 404, which are left alone. The twentieth write makes
    // 405 and prunes to 400, so the five oldest, old-000 to old-004, go and old-005 stays,
    // although it is 30 days old and holds no valid record.
    void everyTwentiethWritePrunesOldestFirst()
    {
        QTemporaryDir dir;
        FileResponseStore store(dir.path());
        const QString folder = QFileInfo(store.pathFor("u", kFundUrl)).absolutePath();
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < 385; ++i) {
            const QString path = folder + QString("/old-%1.json").arg(i, 3, 10, QChar('0'));
            plant(path, QByteArray(64, 'x'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Times one second apart give the planted files a definite order of age, all of them
            // older than the files the store writes.
            file.setFileTime(old.addSecs(i), QFileDevice::FileModificationTime);
        }
        for (int i = 0; i < 19; ++i)
            test::await(store.write("u", kFundUrl + QString::number(i), response()));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 404);
        test::await(store.write("u", kFundUrl + "-last", response()));
        const QStringList left = QDir(folder).entryList(QDir::Files);
        QCOMPARE(left.size(), 400);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!left.contains(QString("old-%1.json").arg(i, 3, 10, QChar('0'))));
        QVERIFY(left.contains("old-005.json"));
    }

    // The cache hands its writes to the store as it saves: a later answer of a key is the one
    // the disk keeps, and a cache made afterwards serves it from there.
    void cacheWritesReachTheDiskInOrder()
    {
        using namespace std::chrono_literals;
        QTemporaryDir dir;
        auto store = std::make_shared<FileResponseStore>(dir.path());
        ManualClock clock(storedAt);
        const CachePolicy policy {5min, 0s, 7 * 24h, true};
        const auto keep = [](const boost::json::object &) { return true; };
        boost::json::object next;
        // The body travels as a parameter because parameters live in the coroutine's frame, while
        // captures would die with the temporary lambda. Each call copies next as it stands at that
        // moment.
        const JsonResponseCache::Loader loader = [&next](std::optional<QString>) {
            return [](boost::json::object body) -> QCoro::Task<JsonResponse> {
                co_return JsonResponse {std::move(body), QStringLiteral("\"e\""), false};
            }(next);
        };
        {
            JsonResponseCache cache(clock, store, nullptr);
            cache.setScope(QStringLiteral("u"));
            next = {{"n", 1}, {"pad", std::string(2 * 1024 * 1024, 'x')}};
            test::await(cache.getOrLoad(kFundUrl, loader, false, policy, keep, nullptr));
            // The first body is 2 MiB and the second a few bytes, so an unordered small write
            // could be overtaken by the large one and leave n = 1 on disk.
            clock.advance(JsonResponseCache::diskWriteInterval + 1s);
            next = {{"n", 2}};
            // The true makes the loader run again although an answer is already held; without a
            // second load the disk would still have n = 1.
            test::await(cache.getOrLoad(kFundUrl, loader, true, policy, keep, nullptr));
        }
        const auto read = test::await(store->read("u", kFundUrl));
        QVERIFY(read);
        QCOMPARE(read->json, R"({"n":2})");

        JsonResponseCache later(clock, store, nullptr);
        later.setScope(QStringLiteral("u"));
        const JsonResponseCache::Loader never
            = [](std::optional<QString>) -> QCoro::Task<JsonResponse> {
            // No co_ keyword appears here, so this is a plain function that throws as soon as it
            // is called. The new cache has nothing in memory and must answer from the store.
            throw std::logic_error("the saved answer is fresh");
        };
        const JsonAnswer served
            = test::await(later.getOrLoad(kFundUrl, never, false, policy, keep, nullptr));
        QCOMPARE(boost::json::serialize(*served), R"({"n":2})");
    }

    void deleteWhereAndClearAll()
    {
        QTemporaryDir dir;
        FileResponseStore store(dir.path());
        test::await(store.write("u", kFundUrl, response()));
        test::await(store.write("u", kFundUrl + "&x", response()));
        plant(QFileInfo(store.pathFor("u", kFundUrl)).absolutePath() + "/junk.json", "junk");
        // The predicate gets the original key, which the file name does not reveal, so the store
        // takes it from the content. A file with no readable key, such as junk.json, is removed as
        // well.
        test::await(store.deleteWhere("u", [](const QString &k) { return k == kFundUrl; }));
        QCOMPARE(
            QDir(QFileInfo(store.pathFor("u", kFundUrl)).absolutePath()).entryList(QDir::Files),
            QStringList {cache_files::digestName(kFundUrl + "&x") + ".json"});
        // Removes the root folder itself, not just what is in it.
        test::await(store.clearAll());
        QVERIFY(!QFileInfo::exists(dir.path()));
    }
};

ORVEX_TEST_MAIN(FileResponseStoreTest)
#include "tst_file_response_store.moc"
