#include "app/core/api_failure.h"
#include "app/core/event_stream_calls.h"
#include "app/core/guarded_byte_stream.h"
#include "app/core/orvex_api.h"
#include "app/core/task_runner.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;

namespace {

template<typename T>
struct Outcome {
    QList<T> items;
    QStringList errors;
    bool done = false;
};

template<typename T>
std::shared_ptr<Outcome<T>> listen(EventStream<T> &stream, std::function<void(const T &)> also = {})
{
    auto outcome = std::make_shared<Outcome<T>>();
    stream.listen({[outcome, also](const T &item) {
                       outcome->items << item;
                       if (also)
                           also(item);
                   },
        [outcome](std::exception_ptr failure) { outcome->errors << failureText(failure); },
        [outcome] { outcome->done = true; }});
    return outcome;
}

template<typename T>
bool settle(const std::shared_ptr<Outcome<T>> &outcome)
{
    return QTest::qWaitFor([outcome] { return outcome->done; }, 5000);
}

QStringList names(const QList<SseEvent> &events)
{
    QStringList result;
    for (const SseEvent &event : events)
        result << event.event() + "=" + event.data();
    return result;
}

} // namespace

class EventStreamsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _backend = std::make_unique<SampleBackend>();
        installRoutes(*_backend);
        QVERIFY(_backend->start() != 0);
        _api = orvex::test::signedInApi(*_backend, _clock);
    }
    void cleanup()
    {
        _api.reset();
        _backend.reset();
    }

    void postedEventsArriveInOrder()
    {
        SseStream stream = postEventStream(*_api, "/api/v1/stream-samples/events", {{"q", 1}});
        auto outcome = listen(stream);
        QVERIFY(settle(outcome));
        QCOMPARE(names(outcome->items),
            (QStringList {R"(echo={"q":1})", R"(status={"phase": "reading"})",
                "message=first line\nsecond line", "delta=split across chunks", "done="}));
        QVERIFY(outcome->errors.isEmpty());
    }

    void endings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("cut mid-event")
            << "cut" << QStringList {R"(echo={})", "delta=whole"}
            << QStringList {
                   "The connection to the Go API was lost before the answer finished. Try again."};
        QTest::newRow("replay")
            << "replay" << QStringList {R"(replay={"answer":"Revenue grew 12%.","replay":true})"}
            << QStringList {};
        QTest::newRow("json without replay")
            << "json" << QStringList {}
            << QStringList {"The Go server returned an unexpected response (200)."};
        QTest::newRow("refused") << "nothing" << QStringList {} << QStringList {"No such stream."};
    }
    void endings()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, events);
        QFETCH(QStringList, errors);
        SseStream stream
            = postEventStream(*_api, "/api/v1/stream-samples/" + script, boost::json::object {});
        auto outcome = listen(stream);
        QVERIFY(settle(outcome));
        QCOMPARE(names(outcome->items), events);
        QCOMPARE(outcome->errors, errors);
    }

    // The stall timer measures silence, not the length of the answer, and pauses with the
    // listener.
    void stallsAfterSixtySilentSeconds()
    {
        SseStream stream = postEventStream(*_api, "/api/v1/stream-samples/stall", {});
        auto outcome = listen(stream);
        QVERIFY(QTest::qWaitFor([&] { return outcome->items.size() == 2; }, 5000));
        stream.pause();
        _clock.advance(120s);
        stream.resume();
        _clock.advance(59s);
        QVERIFY(!outcome->done);
        _clock.advance(1s);
        QVERIFY(outcome->done);
        QCOMPARE(outcome->errors, QStringList {"The answer stopped arriving. Try again."});
    }

    void byteStreamStallsAndCancelsQuietly()
    {
        OrvexGuardedByteStream stream
            = openGuardedGetByteStream(*_api, "/api/v1/stream-samples/stall");
        auto outcome = listen(stream);
        QVERIFY(QTest::qWaitFor([&] { return !outcome->items.isEmpty(); }, 5000));
        _clock.advance(60s);
        QCOMPARE(outcome->errors, QStringList {"The answer stopped arriving. Try again."});

        OrvexGuardedByteStream second
            = openGuardedGetByteStream(*_api, "/api/v1/stream-samples/stall");
        auto quiet = listen(second);
        QVERIFY(QTest::qWaitFor([&] { return !quiet->items.isEmpty(); }, 5000));
        second.cancel();
        _clock.advance(120s);
        QVERIFY(quiet->errors.isEmpty());
        QVERIFY(!quiet->done);
    }

    void accountChangeStopsStreams()
    {
        SseStream events = postCompassEventStream(*_api, "/api/v1/stream-samples/events", {});
        auto compass = listen<SseEvent>(events, [this](const SseEvent &) { _api->clearSession(); });
        QVERIFY(settle(compass));
        QCOMPARE(compass->items.size(), 1);
        QCOMPARE(compass->errors, QStringList {"Research account changed. Reopen the session."});
    }

    void byteStreamStopsOnAccountChangeWithoutAnotherChunk()
    {
        OrvexGuardedByteStream stream
            = openGuardedGetByteStream(*_api, "/api/v1/stream-samples/stall");
        auto outcome = listen(stream);
        QVERIFY(QTest::qWaitFor([&] { return !outcome->items.isEmpty(); }, 5000));
        _api->clearSession();
        QVERIFY(outcome->done);
        QCOMPARE(outcome->errors, QStringList {"Research account changed. Reopen the session."});
    }

    void byteStreamRejectsJsonAnswers()
    {
        OrvexGuardedByteStream stream
            = openGuardedGetByteStream(*_api, "/api/v1/stream-samples/json");
        auto outcome = listen(stream);
        QVERIFY(settle(outcome));
        QCOMPARE(outcome->errors, QStringList {"Request failed (200)."});
    }

private:
    ManualClock _clock;
    std::unique_ptr<SampleBackend> _backend;
    std::unique_ptr<OrvexApi> _api;
};

ORVEX_TEST_MAIN(EventStreamsTest)
#include "tst_event_streams.moc"
