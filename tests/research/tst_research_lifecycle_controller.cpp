/*
 * Tests the lifecycle controller without widgets: recover, cancel and export go through the client
 * to the sample backend, with faults injected where a result should be unclear or refused. The
 * controller's ways out are replaced in init by recorders for refreshes, idempotency keys, offered
 * file names and written files, and the tests compare these with the returned and the stored
 * outcome. The main rule under test is that a recovery keeps its key only while its result is
 * unknown. Other tests cover one action at a time, and actions overtaken by reset() or dispose().
 */
#include "app/research/orvex_research_client.h"
#include "app/research/orvex_research_idempotency_key.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/shared/memo_file_saver.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>

using namespace orvex;
using orvex::test::await;

namespace {

using LifecycleKind = OrvexResearchActionKind;
using LifecycleState = OrvexResearchActionState;

// The route pattern, with {id} left as it stands, is what the backend takes for faults and request
// counts, whichever run is meant.
const QString kRecoverPath = QStringLiteral("/api/v1/orvex-research/runs/{id}/recover");
const QString kRecoverAmbiguousText
    = QStringLiteral("The recovery request may not have reached the server. Trying again sends "
                     "the same request, so it cannot start twice.");
const QString kRecoverStartedText = QStringLiteral("Recovery started from the saved layers.");

sample::Fault lifecycleFault(int status)
{
    sample::Fault fault;
    fault.status = status;
    // The backend's own code for a client it no longer serves.
    if (status == 426)
        fault.code = QStringLiteral("upgrade_required");
    return fault;
}

} // namespace

class ResearchLifecycleControllerTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        // Points into the session's backend and owns nothing, so it must be fetched again for each
        // new session and not used after cleanup.
        _runs = &sample::SampleResearchRuns::of(_session->backend);
        _user = QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId);
        _refreshes = 0;
        _keys.clear();
        _offeredNames.clear();
        _written.clear();
        _chosenPath = QStringLiteral("/chosen/folder/");
        _whileChoosing = nullptr;
        _controller = std::make_unique<OrvexResearchLifecycleController>(
            *_client, [this]() -> QCoro::Task<> {
                ++_refreshes;
                co_return;
            });
        // Keeps the real generator but records what it gives. The size of _keys therefore tells a
        // retry, which makes no new key, from a new request.
        _controller->setNewIdempotencyKey([this] {
            _keys << generateOrvexResearchBuilderIdempotencyKey();
            return _keys.back();
        });
        // The first function plays the save panel and the second the file writer. An empty
        // _chosenPath stands for a dismissed panel.
        _saver = std::make_unique<MemoFileSaver>(
            [this](QString name) -> QCoro::Task<std::optional<QString>> {
                _offeredNames << name;
                // Runs while the panel counts as open, after the name was offered and before a
                // path is returned, so a test can change the controller's state at that point.
                if (_whileChoosing)
                    _whileChoosing();
                co_return _chosenPath.isEmpty() ? std::nullopt
                                                : std::optional<QString>(_chosenPath + name);
            },
            [this](const QString &path, const QString &text) { _written << path << text; });
        // canWrite has to be passed on to the saver. It is how the controller can still stop the
        // write after a path was chosen.
        _controller->setSaveMarkdown([this](QString name, QString markdown,
                                         OrvexResearchLifecycleController::CanWrite canWrite) {
            return _saver->save(std::move(name), std::move(markdown), std::move(canWrite));
        });
    }
    // The controller uses the client and the client the session's api, so they go in this order.
    void cleanup()
    {
        _controller.reset();
        _client.reset();
        _session.reset();
    }

    void recoverRepeatsTheSameKeyOnlyWhileTheResultIsUnclear()
    {
        const QString id = failedRun();
        const OrvexResearchRunView seen = await(_client->getRun(id));

        // A server error leaves the fate unknown: the key is kept and the run is not refreshed.
        _session->backend.injectFault(kRecoverPath, lifecycleFault(503));
        auto outcome = await(_controller->recover(seen));
        QCOMPARE(outcome,
            (OrvexResearchActionOutcome {
                LifecycleKind::recover, LifecycleState::ambiguous, kRecoverAmbiguousText}));
        // The first key is still held, along with generation 1, the one in the view that was sent.
        QCOMPARE(_controller->pendingRecoverKey(), std::optional<QString>(_keys.value(0)));
        QCOMPARE(_controller->pendingRecoverGeneration(), std::optional<qint64>(1));
        QCOMPARE(_refreshes, 0);

        // Trying again sends the identical request under the same key.
        _session->backend.clearFaults();
        outcome = await(_controller->recover(seen));
        QCOMPARE(outcome.message, kRecoverStartedText);
        QCOMPARE(_keys.size(), 1);
        // The route has seen two requests, but only one is counted under the key they share.
        QCOMPARE(_runs->idempotencyKeyRequests(_keys[0]), 1);
        QCOMPARE(_session->backend.requestCount(kRecoverPath), 2);
        QVERIFY(!_controller->pendingRecoverKey());
        QCOMPARE(_refreshes, 1);

        // The generation moved on: the stale view is refused (409) and the key is dropped.
        _runs->failRun(id);
        // The view still says generation 1 while the run has moved to 2. The earlier success
        // dropped the first key, so this attempt makes a second one.
        outcome = await(_controller->recover(seen));
        QCOMPARE(outcome.state, LifecycleState::failed);
        QCOMPARE(outcome.message,
            QStringLiteral("This run changed since it was shown. It has been refreshed; check its "
                           "state before recovering again."));
        QCOMPARE(_keys.size(), 2);
        QVERIFY(!_controller->pendingRecoverKey());
        QCOMPARE(_refreshes, 2);
        // The same stale view once more. A third key shows that the refused request was not kept
        // for a retry.
        outcome = await(_controller->recover(seen));
        QCOMPARE(_keys.size(), 3);

        // The run as it is now: generation 2, a key of its own.
        const OrvexResearchRunView current = await(_client->getRun(id));
        QCOMPARE(current.generation.value, std::optional<qint64>(2));
        // A 500 leaves the result as unclear as the 503 did, so the fourth key is kept.
        _session->backend.injectFault(kRecoverPath, lifecycleFault(500));
        QCOMPARE(await(_controller->recover(current)).state, LifecycleState::ambiguous);
        QCOMPARE(_keys.size(), 4);
        _session->backend.clearFaults();
        QCOMPARE(await(_controller->recover(current)).message, kRecoverStartedText);
        // The retry reuses the fourth key. In all, the first and fourth keys served two attempts
        // each, and the second and third one attempt each.
        QCOMPARE(_keys.size(), 4);
        for (const QString &key : std::as_const(_keys))
            QCOMPARE(_runs->idempotencyKeyRequests(key), 1);
    }

    void recoverRefusedForCertainForgetsTheRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("session expired")
            << 401 << QStringLiteral("Sign in again to manage this research.");
        QTest::newRow("update required")
            << 426
            << QStringLiteral("This version of OrvexTolvin is out of date. Update to continue.");
        QTest::newRow("forbidden")
            << 403 << QStringLiteral("Your account cannot perform this action on this research.");
        QTest::newRow("too many requests")
            << 429 << QStringLiteral("Too many requests. Try again shortly.");
        QTest::newRow("bad request") << 400 << QStringLiteral("Recovery could not be started.");
    }
    // A 503 comes first so that there is a pending request to forget; without it the checks for an
    // empty key and run id would prove nothing. The second answer is a definite refusal, which
    // ends the recovery for good.
    void recoverRefusedForCertainForgetsTheRequest()
    {
        QFETCH(int, status);
        const OrvexResearchRunView seen = await(_client->getRun(failedRun()));
        _session->backend.injectFault(kRecoverPath, lifecycleFault(503));
        await(_controller->recover(seen));
        QVERIFY(_controller->pendingRecoverKey());

        _session->backend.clearFaults();
        _session->backend.injectFault(kRecoverPath, lifecycleFault(status));
        const auto outcome = await(_controller->recover(seen));
        QCOMPARE(outcome.state, LifecycleState::failed);
        // QTEST compares with the "message" column directly, so that column needs no QFETCH.
        QTEST(outcome.message, "message");
        QVERIFY(!_controller->pendingRecoverKey());
        QVERIFY(!_controller->pendingRecoverRunId());
        // Still one key: the refused attempt was the retry under the first key, and the key was
        // dropped only after the answer.
        QCOMPARE(_keys.size(), 1);
    }

    // Without a generation the controller refuses before it sends anything. The outcome is still
    // stored and announced, with a single change signal, and no refresh follows because nothing
    // can have changed on the server.
    void recoverWithoutAGenerationSendsNothing()
    {
        OrvexResearchRunView run = await(_client->getRun(failedRun()));
        run.generation.value.reset();
        QSignalSpy changes(_controller.get(), &OrvexResearchLifecycleController::changed);
        const auto outcome = await(_controller->recover(run));
        QCOMPARE(outcome.message,
            QStringLiteral("The run generation is unknown. Refresh the run before recovering."));
        QCOMPARE(_controller->outcome(), std::optional(outcome));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(_session->backend.requestCount(kRecoverPath), 0);
        QCOMPARE(_refreshes, 0);
    }

    void cancelSaysWhatBecameOfTheRun()
    {
        // Never advanced, this run is still queued and is cancelled at once. The one below has
        // taken three steps, so its cancel is only a request.
        const QString queued = _runs->startRun(_user, QStringLiteral("MRDN"));
        auto outcome = await(_controller->cancel(await(_client->getRun(queued))));
        QCOMPARE(outcome,
            (OrvexResearchActionOutcome {LifecycleKind::cancel, LifecycleState::succeeded,
                QStringLiteral("Research cancelled. Committed layers stay available.")}));

        const QString running = _runs->startRun(_user, QStringLiteral("MRDN"));
        _runs->advance(running, 3);
        const OrvexResearchRunView shown = await(_client->getRun(running));
        outcome = await(_controller->cancel(shown));
        QCOMPARE(outcome.message,
            QStringLiteral("Cancellation requested. Work already in flight may still finish."));
        // The view is the same as before and still shows a running run. The refusal comes from the
        // run's present state on the backend, not from the view.
        outcome = await(_controller->cancel(shown));
        QCOMPARE(outcome,
            (OrvexResearchActionOutcome {LifecycleKind::cancel, LifecycleState::failed,
                QStringLiteral("This research can no longer be cancelled; its "
                               "current state is shown below.")}));
        QCOMPARE(_controller->outcome(), std::optional(outcome));
        // Every cancel reads the run again, whatever came of it.
        QCOMPARE(_refreshes, 3);
    }

    void oneActionAtATime()
    {
        const OrvexResearchRunView run = await(_client->getRun(runningRun()));
        // The call runs up to its first wait before it returns, so the action already counts as
        // busy on the next line.
        auto cancelling = _controller->cancel(run);
        QCOMPARE(_controller->busyAction(), std::optional(LifecycleKind::cancel));
        const auto refused = await(_controller->exportMarkdown(run));
        QCOMPARE(refused,
            (OrvexResearchActionOutcome {LifecycleKind::exportMarkdown, LifecycleState::busy,
                QStringLiteral("Another action is in progress.")}));
        // The refusal goes to its caller only. Stored, it would hide the outcome of the cancel
        // that is still running.
        QVERIFY(!_controller->outcome());
        QCOMPARE(await(std::move(cancelling)).state, LifecycleState::succeeded);
        QVERIFY(!_controller->busyAction());
        // The refused export never reached the backend.
        QCOMPARE(_session->backend.requestCount(
                     QStringLiteral("/api/v1/orvex-research/runs/{id}/export")),
            0);
    }

    void exportSavesUnderASafeName()
    {
        const QString id = _runs->startRun(_user, QStringLiteral("MRDN"));
        // The run has only been started, so there is nothing to export yet. No file name is
        // offered for it either, as the single name checked below shows.
        const OrvexResearchRunView early = await(_client->getRun(id));
        auto outcome = await(_controller->exportMarkdown(early));
        QCOMPARE(outcome.message, QStringLiteral("An export is not available for this run yet."));

        _runs->advance(id, 100);
        const OrvexResearchRunView done = await(_client->getRun(id));
        outcome = await(_controller->exportMarkdown(done));
        // The name takes the first 8 characters of the run id: an id starting 11111111-1111 would
        // give orvexresearch-MRDN-11111111.md.
        const QString name = QStringLiteral("orvexresearch-MRDN-%1.md").arg(id.left(8));
        QCOMPARE(_offeredNames, QStringList {name});
        QCOMPARE(outcome,
            (OrvexResearchActionOutcome {LifecycleKind::exportMarkdown, LifecycleState::succeeded,
                "Saved to " + _chosenPath + name}));
        // A write adds two entries, the path and then the text, so index 0 is the path and index 1
        // the Markdown.
        QCOMPARE(_written.value(0), _chosenPath + name);
        QVERIFY(_written.value(1).startsWith(u"# "));

        // Dismissing the panel saves nothing and is no failure.
        _chosenPath.clear();
        outcome = await(_controller->exportMarkdown(done));
        QCOMPARE(outcome,
            (OrvexResearchActionOutcome {LifecycleKind::exportMarkdown, LifecycleState::idle,
                QStringLiteral("Export cancelled. Nothing was saved.")}));
        // Still the two entries of the first export, so the dismissed one wrote nothing.
        QCOMPARE(_written.size(), 2);
        // An export changes nothing about the run, so it asks for no refresh.
        QCOMPARE(_refreshes, 0);
    }

    void resetMakesARunningExportStale()
    {
        const QString id = _runs->startRun(_user, QStringLiteral("MRDN"));
        _runs->advance(id, 100);
        const OrvexResearchRunView done = await(_client->getRun(id));
        const OrvexResearchActionOutcome abandoned {LifecycleKind::exportMarkdown,
            LifecycleState::failed,
            QStringLiteral("Export was abandoned because the selection changed.")};

        // While downloading: no save panel at all.
        auto downloading = _controller->exportMarkdown(done);
        // The export has got as far as its first wait, so the reset lands before the Markdown has
        // arrived.
        _controller->reset();
        QVERIFY(!_controller->busyAction());
        // The caller still gets an outcome that says what happened, but the controller stores
        // none, since it would belong to a selection that is gone.
        QCOMPARE(await(std::move(downloading)), abandoned);
        QVERIFY(_offeredNames.isEmpty());
        QVERIFY(!_controller->outcome());

        // While the panel is open: the chosen file is not written.
        _whileChoosing = [this] { _controller->reset(); };
        const auto outcome = await(_controller->exportMarkdown(done));
        // A path was chosen, yet the result is idle and not failed: the saver was kept from
        // writing, as it would be by a dismissed panel.
        QCOMPARE(outcome.state, LifecycleState::idle);
        QCOMPARE(_offeredNames.size(), 1);
        QVERIFY(_written.isEmpty());
        QVERIFY(!_controller->outcome());

        // After dispose nothing is stored or announced.
        _whileChoosing = nullptr;
        // The spy starts after the two resets above, so it counts only what this last export
        // announces.
        QSignalSpy changes(_controller.get(), &OrvexResearchLifecycleController::changed);
        auto late = _controller->exportMarkdown(done);
        _controller->dispose();
        QCOMPARE(await(std::move(late)), abandoned);
        // The one signal comes from the start of the export, before dispose().
        QCOMPARE(changes.size(), 1);
        // The action stays busy because a disposed controller no longer updates its state, even
        // when the export has ended.
        QVERIFY(_controller->busyAction());
    }

private:
    // Three steps leave the run under way, neither queued nor finished.
    QString runningRun()
    {
        const QString id = _runs->startRun(_user, QStringLiteral("MRDN"));
        _runs->advance(id, 3);
        return id;
    }
    // The run fails in its first generation, which is the generation the recovery tests expect to
    // see.
    QString failedRun()
    {
        const QString id = runningRun();
        _runs->failRun(id);
        return id;
    }

    // The session is built with this clock, so it is declared first and destroyed last.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    sample::SampleResearchRuns *_runs = nullptr;
    QString _user;
    std::unique_ptr<OrvexResearchLifecycleController> _controller;
    std::unique_ptr<MemoFileSaver> _saver;
    int _refreshes = 0;
    QStringList _keys;
    QStringList _offeredNames;
    // Path and text in turn, two entries for each file written.
    QStringList _written;
    QString _chosenPath;
    std::function<void()> _whileChoosing;
};

ORVEX_TEST_MAIN(ResearchLifecycleControllerTest)
#include "tst_research_lifecycle_controller.moc"
