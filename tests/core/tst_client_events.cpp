/*
 * Checks how usage events are filtered, queued, sent in batches, retried and dropped. An event
 * recorded on the reporter passes an allow list into a queue, and a flush hands batches to a send
 * callback. Most tests plug in a fake sender that can hold or fail a send, and move a manual clock
 * by hand, so the minute flush and the time limits need no real waiting. The sender, user and
 * reporter are rebuilt before each test, while the clock runs on from test to test. The last two
 * tests cover the visibility timer of a widget and a real post to the sample backend.
 */
#include "app/core/api_failure.h"
#include "app/core/client_events.h"
#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "base/task_runner.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/signed_in_api.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace std::chrono_literals;

namespace {

// Stands in for the network. A batch is stored once its send succeeds, while attempts also counts
// sends that are held or fail.
struct FakeSender {
    QList<boost::json::array> batches;
    int attempts = 0;
    // While empty, a send finishes without suspending, so its batch is already there when record()
    // returns. Once set, sends wait until setDone() releases them.
    std::optional<SharedResult<>> gate; // held sends wait for it
    std::optional<int> failStatus;

    QCoro::Task<> send(boost::json::array events)
    {
        // Counted before the wait and the throw, so that unfinished and failed sends show up too.
        ++attempts;
        if (gate)
            co_await *gate;
        if (failStatus)
            throw ApiFailure(QStringLiteral("No."), *failStatus);
        batches << std::move(events);
    }
};

// The number serves as a serial number as well, which lets a test tell which events were kept.
boost::json::object viewed(qint64 ms)
{
    return {{"kind", "table"}, {"visible_ms", ms}};
}

QList<qsizetype> sizes(const QList<boost::json::array> &batches)
{
    QList<qsizetype> result;
    for (const auto &batch : batches)
        result << qsizetype(batch.size());
    return result;
}

} // namespace

class ClientEventsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _sender = FakeSender {};
        _user = boost::json::value(1);
        // Both callbacks read the members when they are called, so a test can change the user,
        // gate or failure after the reporter exists.
        _reporter = std::make_unique<ClientEventsReporter>([this] { return _user; },
            [this](boost::json::array events) { return _sender.send(std::move(events)); }, _clock,
            true);
    }
    // Destroys the reporter while the clock and the sender it uses are still alive.
    void cleanup() { _reporter.reset(); }

    void allowList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("props");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("viewed") << "widget_viewed"
                                << R"({"kind":"table","visible_ms":4200})" << true;
        // The property set must match exactly: one too many is refused just like one too few.
        QTest::newRow("extra property") << "widget_viewed"
                                        << R"({"kind":"table","visible_ms":1,"x":1})" << false;
        QTest::newRow("missing property") << "widget_viewed"
                                          << R"({"kind":"table"})" << false;
        QTest::newRow("unknown kind") << "widget_viewed"
                                      << R"({"kind":"chart","visible_ms":1})" << false;
        QTest::newRow("negative ms") << "widget_viewed"
                                     << R"({"kind":"table","visible_ms":-1})" << false;
        // The limit is inclusive. A day is 24 * 60 * 60 * 1000 = 86400000 ms, which passes, and
        // one millisecond more does not.
        QTest::newRow("over a day") << "vaun_session"
                                    << R"({"duration_ms":86400001,"commands":0})" << false;
        QTest::newRow("a day") << "vaun_session"
                               << R"({"duration_ms":86400000,"commands":0})" << true;
        QTest::newRow("ms as text") << "vaun_session"
                                    << R"({"duration_ms":"5","commands":0})" << false;
        QTest::newRow("lower-case command")
            << "command_transport_failed"
            << R"({"command":"0a1b2c3d-0000-4000-8000-00000000abcd","failure":"offline","via":"pin"})"
            << true;
        QTest::newRow("upper-case command")
            << "command_transport_failed"
            << R"({"command":"0A1B2C3D-0000-4000-8000-00000000ABCD","failure":"offline","via":"pin"})"
            << false;
        // The property is one that panel_opened accepts in another test, so it is the name that
        // gets this event refused.
        QTest::newRow("unknown name") << "page_viewed"
                                      << R"({"source":"initial"})" << false;
        QTest::newRow("template") << "template_used"
                                  << R"({"template":"thesis"})" << true;
        QTest::newRow("bad source") << "panel_opened"
                                    << R"({"source":"menu"})" << false;
    }
    void allowList()
    {
        QFETCH(QString, name);
        QFETCH(QString, props);
        QFETCH(bool, allowed);
        const auto object = json::parse(props.toStdString())->as_object();
        QCOMPARE(ClientEventsReporter::allowed(name, object), allowed);
        _reporter->record(name, object);
        // record() must agree with allowed(): a refused event is dropped without an exception and
        // leaves the queue empty.
        QCOMPARE(_reporter->queued(), allowed ? 1 : 0);
    }

    void fiftiethEventFlushesAtOnceAndTheRestEveryMinute()
    {
        // Numbers 0 to 48 make 49 events, one short of a flush.
        for (int i = 0; i < 49; ++i)
            _reporter->record("widget_viewed", viewed(i));
        QVERIFY(_sender.batches.isEmpty());
        _reporter->record("widget_viewed", viewed(49));
        QCOMPARE(sizes(_sender.batches), QList<qsizetype> {50});

        _reporter->record("panel_opened", {{"source", "initial"}});
        // At 59 seconds the single event still waits; the next second completes the minute and
        // sends it as a batch of one.
        _clock.advance(59s);
        QCOMPARE(_sender.batches.size(), 1);
        _clock.advance(1s);
        QCOMPARE(sizes(_sender.batches), (QList<qsizetype> {50, 1}));
    }

    // While a send is slow, events pile up to at most 200 (oldest out), then go 100 at a time.
    void boundedQueueAndBatchesOfAHundred()
    {
        _sender.gate.emplace();
        // Events 0 to 49 leave as the first batch and hang at the gate. Events 50 to 250 are 201,
        // one above the limit, so event 50 is pushed out and 51 to 250 remain.
        for (int i = 0; i < 251; ++i)
            _reporter->record("widget_viewed", viewed(i));
        // The 50 events already being sent do not count as queued.
        QCOMPARE(_reporter->queued(), 200);
        // Releasing the gate completes the first send, and the reporter then goes on by itself
        // with the rest of the queue.
        _sender.gate->setDone();
        QCOMPARE(sizes(_sender.batches), (QList<qsizetype> {50, 100, 100}));
        // The second batch starts at 51, which proves that the oldest waiting event was dropped
        // and not the newest.
        QCOMPARE(_sender.batches[1].front().at("props").at("visible_ms").as_int64(), 51);
        QCOMPARE(_sender.batches[2].back().at("props").at("visible_ms").as_int64(), 250);
    }

    void accountChangeDropsTheQueue()
    {
        _reporter->record("widget_viewed", viewed(1));
        _user = boost::json::value(2);
        // Events queued for user 1 must not be sent as those of user 2, so the change of account
        // empties the queue.
        _reporter->checkAccount();
        QCOMPARE(_reporter->queued(), 0);
        // With nobody signed in, even an allowed event is not queued.
        _user.reset();
        _reporter->record("widget_viewed", viewed(1));
        QCOMPARE(_reporter->queued(), 0);
    }

    void retries_data()
    {
        QTest::addColumn<std::optional<int>>("failStatus");
        QTest::addColumn<int>("attempts");
        QTest::newRow("401 not retried") << std::optional<int>(401) << 1;
        // A server error gets one more try. After that the batch is given up, so the queue ends
        // empty in both rows.
        QTest::newRow("500 tried twice") << std::optional<int>(500) << 2;
    }
    void retries()
    {
        QFETCH(std::optional<int>, failStatus);
        QFETCH(int, attempts);
        _sender.failStatus = failStatus;
        _reporter->record("widget_viewed", viewed(1));
        orvex::test::await(_reporter->flush());
        QCOMPARE(_sender.attempts, attempts);
        QCOMPARE(_reporter->queued(), 0);
    }

    void slowSendIsTriedTwiceAndExitFlushGivesUpAfterTwoSeconds()
    {
        _sender.gate.emplace(); // never answers
        _reporter->record("widget_viewed", viewed(1));
        bool exited = false;
        // The reporter and the flag are parameters, not captures: the lambda object is a
        // temporary, and captures would be gone when the coroutine resumes. References to what
        // they name stay valid, as both outlive the flush.
        spawn(
            [](ClientEventsReporter &reporter, bool &exited) -> QCoro::Task<> {
                co_await reporter.flushOnExit();
                exited = true;
            }(*_reporter, exited),
            {});
        QCOMPARE(_sender.attempts, 1);
        // A try that has no answer after one second is abandoned for the second one. Two tries of
        // a second each give the two-second limit, so the flush is still pending at 1999 ms and
        // returns at 2000 ms.
        _clock.advance(1s);
        QCOMPARE(_sender.attempts, 2);
        _clock.advance(999ms);
        QVERIFY(!exited);
        _clock.advance(1ms);
        QVERIFY(exited);
        // Both abandoned sends may still be waiting at the gate. Releasing them can add a batch
        // each, hence at most two.
        _sender.gate->setDone();
        QVERIFY(_sender.batches.size() <= 2);
    }

    void widgetAppearance()
    {
        WidgetAppearance appearance;
        const QRectF viewport(0, 0, 100, 100);
        const QRectF inView(0, 40, 100, 100); // 60 % visible
        const QRectF mostlyOut(0, 60, 100, 100); // 40 % visible
        // The first sample in view only starts the count, at 1000. At 3999 just 2999 have passed;
        // at 4000 the full 3000 are reported.
        QCOMPARE(appearance.sample(inView, viewport, 1000), std::nullopt);
        QCOMPARE(appearance.sample(inView, viewport, 3999), std::nullopt);
        QCOMPARE(appearance.sample(inView, viewport, 4000), std::optional<qint64>(3000));
        // One appearance is reported once, however long the widget stays in view.
        QCOMPARE(appearance.sample(inView, viewport, 9000), std::nullopt);
        // Falling to 40 % visible ends the appearance. The return at 10000 starts a new count from
        // zero, which is due at 13000.
        QCOMPARE(appearance.sample(mostlyOut, viewport, 9500), std::nullopt);
        QCOMPARE(appearance.sample(inView, viewport, 10000), std::nullopt);
        QCOMPARE(appearance.sample(inView, viewport, 13000), std::optional<qint64>(3000));
    }

    // The batch goes out only under the session it was built in; the backend checks its shape.
    void postsToTheBackend()
    {
        using namespace orvex::sample;
        SampleBackend backend;
        installRoutes(backend);
        QVERIFY(backend.start() != 0);
        auto api = orvex::test::signedInApi(backend, _clock);
        // Turns the outcome into text: empty for success, otherwise the message of the ApiFailure.
        // Other exceptions still fail the test.
        const auto failure = [&](boost::json::array events) -> QString {
            try {
                orvex::test::await(sendClientEvents(*api, std::move(events)));
                return {};
            } catch (const ApiFailure &f) {
                return f.message();
            }
        };
        const boost::json::object event {{"name", "widget_viewed"}, {"props", viewed(4200)}};
        QCOMPARE(failure({event}), QString());
        QCOMPARE(failure({boost::json::object {{"name", "nope"}, {"props", {}}}}),
            "The usage events were not valid.");
        api->clearSession();
        QCOMPARE(failure({event}), "Telemetry session changed.");
        // Three calls but two requests: the one made after clearSession() was refused before it
        // reached the backend.
        QCOMPARE(backend.requestCount("/api/v1/client-events"), 2);
    }

private:
    // Declared before the reporter, which holds on to the clock and the sender, so both are also
    // destroyed after it.
    ManualClock _clock;
    FakeSender _sender;
    // Empty means signed out. The tests use the bare numbers 1 and 2 to tell accounts apart.
    std::optional<boost::json::value> _user;
    std::unique_ptr<ClientEventsReporter> _reporter;
};

ORVEX_TEST_MAIN(ClientEventsTest)
#include "tst_client_events.moc"
