/*
 * Reads server-sent events and raw byte streams over loopback connections and checks their order,
 * endings, stall limit, size limit and memory use. listen() collects what a stream reports into a
 * shared Outcome, and tests wait until that is done. The shorter tests use a sample backend and a
 * signed-in client made anew for each run; the size and memory tests use a StreamServer, which
 * makes its bytes on demand. Bytes arrive in real time but the stall timer follows a ManualClock,
 * so a test waits for the first items before it advances the clock.
 */
#include "app/core/api_failure.h"
#include "app/core/event_stream_calls.h"
#include "app/core/guarded_byte_stream.h"
#include "app/core/orvex_api.h"
#include "app/core/quote_stream_transport.h"
#include "app/core/task_runner.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/heap_peak.h"
#include "tests/support/pumped_answer.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::sample;
using namespace std::chrono_literals;

namespace {

// A stream that fails reports done as well as its error, so waiting for done covers both endings.
// A cancelled stream reports neither.
template<typename T>
struct Outcome {
    QList<T> items;
    QStringList errors;
    bool done = false;
};

// The callbacks share the outcome, so it lives as long as the stream may still call them. A call
// that passes a lambda as also has to name T, since the compiler cannot deduce it from a lambda.
template<typename T>
std::shared_ptr<Outcome<T>> listen(EventStream<T> &stream, std::function<void(const T &)> also = {})
{
    auto outcome = std::make_shared<Outcome<T>>();
    stream.listen({[outcome, also](const T &item) {
                       // Kept before also runs, so the item counts even when also ends the stream.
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

constexpr qint64 MiB = 1024 * 1024;

// Without a Content-Length the close ends the body, so a stream can be as long as its pieces add
// up to.
const QByteArray kEventStreamHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                    "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";

// A backend of test streams: GET "/api/v1/quotes/stream" (the quote stream) and POST
// "/api/v1/test/sse" both answer with `pieces` made for the request.
struct StreamServer {
    SampleBackend backend;
    std::shared_ptr<test::PumpedAnswer> get;
    std::shared_ptr<test::PumpedAnswer> post;

    // pieces is called for a request and returns a function that gets the bytes written so far and
    // gives the next piece; an empty piece ends the answer.
    explicit StreamServer(std::function<test::PumpedAnswer::Pieces(qint64 length)> pieces)
    {
        backend.route(SampleBackend::Method::Get, "/api/v1/csrf", [](const HttpRequest &) {
            return HttpResponse::json({{"token", "t"}});
        });
        get = test::PumpedAnswer::serve(backend, SampleBackend::Method::Get,
            "/api/v1/quotes/stream", kEventStreamHead, [pieces](const HttpRequest &request) {
                // open() sends the length as the only symbol of a quote stream; without symbols it
                // reads as 0.
                return pieces(request.query().queryItemValue("symbols").toLongLong());
            });
        post = test::PumpedAnswer::serve(backend, SampleBackend::Method::Post, "/api/v1/test/sse",
            kEventStreamHead, [pieces](const HttpRequest &request) {
                return pieces(request.jsonBody()->at("length").as_int64());
            });
        backend.start();
    }

    // A stream of `method` whose pieces are made for `length`.
    SseStream open(OrvexApi &api, const QString &method, qint64 length)
    {
        // The two methods go through different client code, which is why the size and memory tests
        // run both.
        if (method == u"GET")
            return ApiQuoteStreamTransport(api).open({QString::number(length)});
        return postEventStream(api, "/api/v1/test/sse", {{"length", length}});
    }
};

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
    // Runs before each test and each data row. The clock is not made anew, so its time carries
    // over and tests rely on advances alone.
    void init()
    {
        _backend = std::make_unique<SampleBackend>();
        installRoutes(*_backend);
        QVERIFY(_backend->start() != 0);
        _api = orvex::test::signedInApi(*_backend, _clock);
    }
    void cleanup()
    {
        // The client goes first, while the backend it talks to still exists.
        _api.reset();
        _backend.reset();
    }

    void postedEventsArriveInOrder()
    {
        SseStream stream = postEventStream(*_api, "/api/v1/stream-samples/events", {{"q", 1}});
        auto outcome = listen(stream);
        QVERIFY(settle(outcome));
        // The posted body comes back in echo, a two-line message keeps its newline, and an event
        // split over chunks is delivered once and whole.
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
        // A JSON answer marked as a replay becomes a single event with the whole answer as its
        // data; JSON without that mark is a failure even with status 200.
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
        // No clock time has passed yet, so silence starts at 0. The 120 paused seconds do not
        // count; 59 after the resume leave the stream open and 1 more makes 60.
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
        // After a cancel neither an error nor done is reported, though 120 seconds are twice the
        // stall limit.
        second.cancel();
        _clock.advance(120s);
        QVERIFY(quiet->errors.isEmpty());
        QVERIFY(!quiet->done);
    }

    void accountChangeStopsStreams()
    {
        SseStream events = postCompassEventStream(*_api, "/api/v1/stream-samples/events", {});
        // The session is cleared while the first event is being delivered. The script sends five
        // events, and the other four must not reach the listener.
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
        // This script sends nothing more, so the change of session itself has to end the stream,
        // and it does so before clearSession() returns.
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

    // The limit of one event holds over a real connection whatever chunks the transport
    // hands on, and the client never holds the whole of a long event.
    void longEventsOverLoopback_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("failure");
        // With the six characters of "data: ", 1,048,570 make a line of 1,048,576, the number in
        // the GET failure. 1,070,000 is a little over it, and 8,000,000 shows that memory does not
        // grow with the length.
        for (const QString method : {"GET", "POST"}) {
            const QString failure = method == u"GET"
                ? "An event-stream event is longer than 1048576 characters."
                : "The answer stream could not be read.";
            QTest::addRow("%s 1,048,570", qPrintable(method)) << method << qint64(1048570) << "";
            QTest::addRow("%s 1,070,000", qPrintable(method))
                << method << qint64(1070000) << failure;
            QTest::addRow("%s 8,000,000", qPrintable(method))
                << method << qint64(8000000) << failure;
        }
    }
    void longEventsOverLoopback()
    {
        QFETCH(QString, method);
        QFETCH(qint64, length);
        QFETCH(QString, failure);
        // "data: ", the characters in network-sized pieces, the end of the event, one more.
        StreamServer server([](qint64 length) {
            return [length](qint64 written) -> QByteArray {
                // The count of x written so far, -6 before the prefix. For a length of 1,048,570
                // come 15 pieces of 65,536 and one of 65,530, which lands exactly on length; the
                // closing piece takes the count past it, so the next call returns nothing.
                const qint64 value = written - 6;
                if (written == 0)
                    return "data: ";
                if (value < length)
                    return QByteArray(std::min<qint64>(64 * 1024, length - value), 'x');
                if (value == length)
                    return "\n\nevent: done\ndata: end\n\n";
                return {};
            };
        });
        OrvexApi api(ApiOptions {server.backend.origin().toString(), nullptr, &_clock});
        test::HeapPeak peak;
        SseStream stream = server.open(api, method, length);
        QList<qsizetype> sizes;
        auto outcome = listen<SseEvent>(
            stream, [&](const SseEvent &event) { sizes << event.data().size(); });
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 60000));
        QCOMPARE(outcome->errors, failure.isEmpty() ? QStringList {} : QStringList {failure});
        // 3 is the size of "end", the event after the long one, which shows that reading goes on.
        // A refused event is not delivered, not even in part.
        QCOMPARE(sizes, (failure.isEmpty() ? QList<qsizetype> {length, 3} : QList<qsizetype> {}));
        // An accepted event is kept whole in the outcome, hence the wider bound. A refused one of
        // 8,000,000 must stay under 4,194,304 bytes, about half of what holding it would take.
        QCOMPARE_LT(peak.growth(), (failure.isEmpty() ? 8 : 4) * MiB);
    }

    // However much the server writes at once, the body is handed on in pieces of at most
    // 64 KiB.
    void byteStreamsHandOnBoundedPieces()
    {
        const QByteArray body = "data: " + QByteArray(8000000, 'x') + "\n\n";
        StreamServer server([body](qint64) {
            return [body](qint64 written) { return written == 0 ? body : QByteArray(); };
        });
        OrvexApi api(ApiOptions {server.backend.origin().toString(), nullptr, &_clock});
        OrvexGuardedByteStream stream = openGuardedGetByteStream(api, "/api/v1/quotes/stream");
        qsizetype largest = 0;
        qsizetype total = 0;
        auto outcome = listen<QByteArray>(stream, [&](const QByteArray &chunk) {
            largest = std::max(largest, chunk.size());
            total += chunk.size();
        });
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 60000));
        // 6 + 8,000,000 + 2 bytes have to arrive in full. In pieces of at most 65,536 that takes
        // 123 or more.
        QCOMPARE(total, body.size());
        QCOMPARE_LE(largest, 64 * 1024);
    }

    // A listener that does not keep up holds the server back: the client's memory stays flat
    // however much the server would send.
    void slowListenersHoldTheServerBack_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("GET") << "GET";
        QTest::newRow("POST") << "POST";
    }
    void slowListenersHoldTheServerBack()
    {
        QFETCH(QString, method);
        // One event is 43 bytes, so a piece is 64,500. It is never empty, and the stream has no
        // end of its own.
        const QByteArray events
            = QByteArray("data: {\"price\": 101.25, \"symbol\": \"ORVX\"}\n\n").repeated(1500);
        StreamServer server([events](qint64) { return [events](qint64) { return events; }; });
        OrvexApi api(ApiOptions {server.backend.origin().toString(), nullptr, &_clock});
        SseStream stream = server.open(api, method, 0);
        auto outcome = listen<SseEvent>(stream);
        QVERIFY(QTest::qWaitFor([&] { return !outcome->items.isEmpty(); }, 5000));
        stream.pause();
        outcome->items.clear();
        const auto &answer = method == u"GET" ? server.get : server.post;
        const qint64 before = answer->written;
        test::HeapPeak peak;
        // Unbounded, the server would pass 256 MiB well within this second.
        static_cast<void>(
            QTest::qWaitFor([&] { return answer->written - before > 256 * MiB; }, 1000));
        // The allowance leaves room for what the buffers between server and listener take up
        // before writing stops; memory gets the tighter bound of 4 MiB.
        QCOMPARE_LT(answer->written - before, 64 * MiB);
        QCOMPARE_LT(peak.growth(), 4 * MiB);
        // The stream would not end by itself, so the test ends it.
        stream.cancel();
    }

private:
    ManualClock _clock;
    std::unique_ptr<SampleBackend> _backend;
    std::unique_ptr<OrvexApi> _api;
};

ORVEX_TEST_MAIN(EventStreamsTest)
#include "tst_event_streams.moc"
