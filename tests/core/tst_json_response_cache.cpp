/*
 * Exercises the response cache with a hand-driven clock, a scripted backend and an in-memory disk
 * store, so no test waits for real time or touches a network. A request goes through CacheFixture
 * to getOrLoad, which may call the backend's loader, and the tests then inspect the load count,
 * the ETags sent, the entries held and what reached the store. Time passes for the cache when a
 * test advances the clock. A gate in the backend keeps a load in flight while other callers or an
 * invalidation arrive.
 */
#include "app/core/json_response_cache.h"
#include "app/core/shared_result.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QHash>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// The backend as the cache sees it: counts loads, can hold them until released.
struct FakeBackend {
    int calls = 0;
    // One entry per load, in call order; an empty optional means the cache sent no ETag.
    QList<std::optional<QString>> etags;
    std::function<JsonResponse(const std::optional<QString> &etag)> answer;
    // While empty, loads answer at once. Emplacing again replaces a completed gate with a closed
    // one.
    std::optional<SharedResult<>> gate;

    // The ETag is a by-value parameter, so it lives in the coroutine frame across the wait. The
    // backend is a plain pointer and must outlive the load.
    static QCoro::Task<JsonResponse> respond(FakeBackend *backend, std::optional<QString> etag)
    {
        // Counted before the wait, so a test can check how many loads have started while they are
        // still held.
        ++backend->calls;
        backend->etags.append(etag);
        if (backend->gate)
            co_await *backend->gate;
        // The answer is looked up after the gate opens, so a test can still change what a held
        // load returns.
        co_return backend->answer(etag);
    }

    JsonResponseCache::Loader loader()
    {
        return [this](std::optional<QString> etag) { return respond(this, std::move(etag)); };
    }

    void answerWith(boost::json::object body, std::optional<QString> etag = std::nullopt)
    {
        // The body and ETag are captured by copy, so the same answer can be given to repeated
        // loads. The final false sets it apart from a "not modified" response, which has no body.
        answer = [body, etag](const auto &) { return JsonResponse {body, etag, false}; };
    }
};

struct Outage : std::runtime_error {
    Outage() : std::runtime_error("backend down") { }
};

// Tells the cache which failures a saved copy may stand in for. An exception_ptr can be examined
// only by rethrowing it, and it must not be null.
bool isOutage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Outage &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A disk store kept in memory that records what reaches it.
struct RecordingStore : ResponseStore {
    // Keyed by scope, one blank, then key. The scope itself must not contain a blank, because
    // deleteWhere splits at the first one.
    QHash<QString, StoredResponse> files;
    // Counts replacements too, so it can exceed the number of files.
    int writes = 0;
    // Keys without their scope; clearAll does not add to it.
    QStringList deleted;

    QCoro::Task<std::optional<StoredResponse>> read(QString scope, QString key) override
    {
        auto it = files.constFind(scope + ' ' + key);
        co_return it == files.constEnd() ? std::nullopt : std::optional(*it);
    }
    QCoro::Task<> write(QString scope, QString key, StoredResponse response) override
    {
        ++writes;
        files.insert(scope + ' ' + key, std::move(response));
        co_return;
    }
    QCoro::Task<> deleteWhere(QString scope, KeyTest test) override
    {
        files.removeIf([&](auto it) {
            const QString key = it.key().section(' ', 1);
            if (it.key().section(' ', 0, 0) != scope || !test(key))
                return false;
            deleted.append(key);
            return true;
        });
        co_return;
    }
    QCoro::Task<> clearAll() override
    {
        files.clear();
        co_return;
    }
};

// An answer is fresh for 5 s, may be served stale during a refresh for up to 12 h, and can stand
// in during an outage for 7 days.
const CachePolicy market {5s, 12h, 7 * 24h, true};
// Fresh for 5 min. The zero means an older answer is not served while a refresh runs: the caller
// waits for the load.
const CachePolicy section {5min, 0s, 7 * 24h, true};
const QString key = QStringLiteral("http://127.0.0.1:8765/api/v1/movers");

bool keepAll(const boost::json::object &)
{
    return true;
}

// Refuses an answer that has a "status" member, whatever its value.
bool keepReady(const boost::json::object &answer)
{
    return !answer.contains("status");
}

// The clock and store are declared before the cache because members are initialised in that order
// and the cache is built from both.
struct CacheFixture {
    ManualClock clock;
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    JsonResponseCache cache {clock, store, isOutage};
    FakeBackend backend;
    // The storage times reported to callers that were given a saved copy in place of a failed
    // load.
    QList<QDateTime> savedCopies;

    // Without a scope nothing would be written to the store.
    CacheFixture() { cache.setScope(QStringLiteral("user-1")); }

    // Returns the shared answer itself, for tests that check that callers receive the same one.
    // Passing true for background makes the cache load even while its answer is fresh.
    QCoro::Task<JsonAnswer> share(const CachePolicy &policy, bool background = false,
        const QString &url = key, JsonResponseCache::AnswerTest cacheable = keepAll)
    {
        return cache.getOrLoad(url, backend.loader(), background, policy, std::move(cacheable),
            [this](const QDateTime &storedAt) { savedCopies.append(storedAt); });
    }
    // Awaits share() and copies the object out, so tests can compare contents. The url is taken by
    // value because this is a coroutine and a reference could dangle after a suspension.
    QCoro::Task<boost::json::object> get(const CachePolicy &policy, bool background = false,
        QString url = key, JsonResponseCache::AnswerTest cacheable = keepAll)
    {
        QCoro::Task<JsonAnswer> sharing = share(policy, background, url, std::move(cacheable));
        const JsonAnswer answer = co_await std::move(sharing);
        co_return *answer;
    }
};

boost::json::object answer(int n)
{
    return {{"n", n}};
}

} // namespace

class JsonResponseCacheTest : public QObject {
    Q_OBJECT
private slots:
    void concurrentCallersShareOneLoadAndOneAnswer()
    {
        CacheFixture f;
        f.backend.answerWith({{"rows", boost::json::array {1, 2}}});
        f.backend.gate.emplace();
        auto first = f.share(section);
        auto second = f.share(section);
        // Tasks start running when they are called, so both requests are already under way here,
        // held by the gate.
        QCOMPARE(f.backend.calls, 1);
        f.backend.gate->setDone();
        const JsonAnswer a = test::await(std::move(first));
        const JsonAnswer b = test::await(std::move(second));
        QCOMPARE(a, b);
        // A later call within the 5 min gets the same answer from memory, and the count stays at
        // 1.
        QCOMPARE(test::await(f.share(section)), a);
        QCOMPARE(a->at("rows").as_array().size(), 2u);
        QCOMPARE(f.backend.calls, 1);
    }

    void staleAnswerIsServedWhileOneRefreshRuns()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1), "\"v1\"");
        test::await(f.get(market));
        f.backend.answerWith(answer(2), "\"v2\"");
        f.backend.gate.emplace();

        // One minute is past the 5 s of freshness but well inside the 12 h, so the old answer
        // comes back without waiting for the held refresh.
        f.clock.advance(1min);
        QCOMPARE(test::await(f.get(market)), answer(1));
        QCOMPARE(test::await(f.get(market)), answer(1));
        QCOMPARE(f.backend.calls, 2); // one refresh for both
        QCOMPARE(f.backend.etags.last(), std::optional<QString>("\"v1\""));
        f.backend.gate->setDone();
        // the refresh lands once its text is written
        QTRY_COMPARE(test::await(f.get(market)), answer(2));

        // The previous gate is already done and would let the next load straight through.
        f.backend.gate.emplace();
        // Beyond 12 h the old answer is no longer served, so this caller has to wait for the load.
        f.clock.advance(13h);
        auto waiting = f.get(market);
        QCOMPARE(f.backend.calls, 3);
        f.backend.answerWith(answer(3));
        f.backend.gate->setDone();
        QCOMPARE(test::await(std::move(waiting)), answer(3));
    }

    void notModifiedRenewsTheHeldAnswer()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1), "\"e\"");
        test::await(f.get(section));
        f.clock.advance(4min);
        f.backend.answer = [](const auto &) { return JsonResponse {std::nullopt, {}, true}; };
        // The answer is 4 min old and still fresh, so the background flag is what triggers this
        // load.
        QCOMPARE(test::await(f.get(section, true)), answer(1));
        QCOMPARE(f.backend.etags.last(), std::optional<QString>("\"e\""));
        // Without the renewal the answer would be 8 min old, past its 5 min, and the next call
        // would load a third time.
        f.clock.advance(4min); // 8 min after the first save, 4 after the renewal
        QCOMPARE(test::await(f.get(section)), answer(1));
        QCOMPARE(f.backend.calls, 2);
        QCOMPARE(f.store->files.begin().value().storedAt, f.clock.now().addSecs(-4 * 60));
    }

    // "Not modified" carries no body, so with nothing held there is no answer to give and the call
    // must fail.
    void notModifiedWithoutHeldAnswerFails()
    {
        CacheFixture f;
        f.backend.answer = [](const auto &) { return JsonResponse {std::nullopt, {}, true}; };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, test::await(f.get(section)));
    }

    void savedCopyStandsInWhileBackendIsDown_data()
    {
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("outage");
        QTest::addColumn<bool>("servesSaved");
        // The limit is 7 days, and just an outage qualifies: any other failure reaches the caller
        // even when the copy is young enough.
        QTest::newRow("6 days, backend down") << 6 << true << true;
        QTest::newRow("8 days, backend down") << 8 << true << false;
        QTest::newRow("6 days, other failure") << 6 << false << false;
    }
    void savedCopyStandsInWhileBackendIsDown()
    {
        QFETCH(int, ageDays);
        QFETCH(bool, outage);
        QFETCH(bool, servesSaved);
        CacheFixture f;
        f.backend.answerWith(answer(1), "\"e\"");
        test::await(f.get(section));
        const QDateTime savedAt = f.clock.now();
        f.clock.advance(24h * ageDays);
        f.backend.answer = [outage](const auto &) -> JsonResponse {
            if (outage)
                throw Outage();
            throw std::runtime_error("not found");
        };
        // from memory, and again from disk in a cache started afresh
        for (bool restarted : {false, true}) {
            // Shares the clock and store but starts with empty memory, so its copy can come only
            // from the store. The scope must match the one the copy was written under.
            JsonResponseCache later {f.clock, f.store, isOutage};
            later.setScope(QStringLiteral("user-1"));
            JsonResponseCache &cache = restarted ? later : f.cache;
            // Cleared so that each round sees its own reports.
            f.savedCopies.clear();
            auto task = cache.getOrLoad(key, f.backend.loader(), false, section, keepAll,
                [&](const QDateTime &at) { f.savedCopies.append(at); });
            if (servesSaved) {
                QCOMPARE(*test::await(std::move(task)), answer(1));
                QCOMPARE(f.savedCopies, QList<QDateTime> {savedAt});
            } else {
                QVERIFY_THROWS_EXCEPTION(std::exception, test::await(std::move(task)));
                QVERIFY(f.savedCopies.isEmpty());
            }
        }
    }

    void refusedAnswerIsReturnedAndForgetsTheOldOne()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        test::await(f.get(section, false, key, keepReady));
        QVERIFY(f.cache.holds(key));
        QCOMPARE(f.store->writes, 1);
        f.backend.answerWith({{"status", "generating"}});
        // The caller still receives the refused answer, but the earlier good one is dropped from
        // memory and from the store.
        QCOMPARE(test::await(f.get(section, true, key, keepReady)).at("status"), "generating");
        QVERIFY(!f.cache.holds(key));
        QCOMPARE(f.store->deleted, QStringList {key});
    }

    void memoryStaysWithinItsEntryBound()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1), "\"e\"");
        const auto url = [](int i) { return key + "?page=" + QString::number(i); };
        // One load more than the bound, so the oldest entry, url(0), has to go.
        for (int i = 0; i <= JsonResponseCache::maxEntries; ++i)
            test::await(f.get(section, false, url(i)));
        QCOMPARE(f.cache.entryCount(), JsonResponseCache::maxEntries);
        QVERIFY(!f.cache.holds(url(0)));
        QVERIFY(f.cache.holds(url(1)));
        // The entries have the same body and ETag, so the total is a plain product. The URL is not
        // part of the size, although page numbers differ in length.
        QCOMPARE(f.cache.byteTotal(),
            JsonResponseCache::maxEntries * JsonResponseCache::sizeOf(R"({"n":1})", "\"e\""));
    }

    void freshInMemoryGivesTheHeldAnswerOnlyWhileFresh()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1), "\"e\"");
        QCOMPARE(f.cache.freshInMemory(key), nullptr);
        const JsonAnswer loaded = test::await(f.share(section));
        QCOMPARE(f.cache.freshInMemory(key), loaded);
        f.clock.advance(6min);
        QCOMPARE(f.cache.freshInMemory(key), nullptr);
        QVERIFY(f.cache.holds(key)); // kept for a revalidation by the next load
        // freshInMemory() never starts a load, not even when it finds nothing.
        QCOMPARE(f.backend.calls, 1);
    }

    void freshInMemoryHitCountsAsAUse()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        const auto url = [](int i) { return key + "?page=" + QString::number(i); };
        for (int i = 0; i < JsonResponseCache::maxEntries; ++i)
            test::await(f.get(section, false, url(i)));
        // The lookup makes url(0) the most recently used entry, so the save that exceeds the bound
        // evicts url(1) instead.
        QVERIFY(f.cache.freshInMemory(url(0)));
        test::await(f.get(section, false, url(JsonResponseCache::maxEntries)));
        QVERIFY(f.cache.holds(url(0)));
        QVERIFY(!f.cache.holds(url(1)));
    }

    void expiredAnswerWithoutEtagIsDroppedAtTheNextSave()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        test::await(f.get(market, false, key + "?a"));
        // Six seconds is past the 5 s of freshness, and with no ETag the entry cannot be
        // revalidated. Saving another key then removes it, although the 12 h have not passed.
        f.clock.advance(6s);
        test::await(f.get(market, false, key + "?b"));
        QVERIFY(!f.cache.holds(key + "?a"));
        QCOMPARE(f.cache.entryCount(), 1);
    }

    void diskWritesAreThrottledPerKey()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        test::await(f.get(section, true));
        f.clock.advance(10s);
        test::await(f.get(section, true));
        // The write 10 s after the first is skipped; the one 20 s after it goes through.
        QCOMPARE(f.store->writes, 1);
        f.clock.advance(10s);
        test::await(f.get(section, true));
        QCOMPARE(f.store->writes, 2);
    }

    void scopeSeparatesAccounts()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        test::await(f.get(section));
        // Setting the same scope again must not empty the memory, while a different one does.
        f.cache.setScope(QStringLiteral("user-1"));
        QVERIFY(f.cache.holds(key));
        f.cache.setScope(QStringLiteral("user-2"));
        QCOMPARE(f.cache.entryCount(), 0);
        f.backend.answerWith(answer(2));
        QCOMPARE(test::await(f.get(section)), answer(2));
        // Each account keeps its own file for the same URL.
        QCOMPARE(f.store->files.size(), 2);
        f.cache.setScope(std::nullopt);
        test::await(f.get(section, true));
        QCOMPARE(f.store->writes, 2); // no account, no disk
    }

    void invalidationDuringLoadKeepsItsAnswerOut()
    {
        CacheFixture f;
        f.backend.answerWith(answer(1));
        f.backend.gate.emplace();
        auto pending = f.get(section);
        // The load is already running when the invalidation arrives. Its caller still gets the
        // answer, but keeping it would bring back data just declared out of date.
        f.cache.invalidateWhere([](const QString &) { return true; });
        f.backend.gate->setDone();
        QCOMPARE(test::await(std::move(pending)), answer(1));
        QVERIFY(!f.cache.holds(key));
        QCOMPARE(f.store->writes, 0);
    }
};

ORVEX_TEST_MAIN(JsonResponseCacheTest)
#include "tst_json_response_cache.moc"
