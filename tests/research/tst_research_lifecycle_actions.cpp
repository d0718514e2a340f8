/*
 * Drives the bar of run action buttons together with a lifecycle controller and a client on the
 * sample backend. A test takes a run view, built by hand or read from the backend, puts it in a
 * bar through show(), and then clicks buttons or calls the controller directly; the bar has to
 * follow in both cases. Buttons and texts are found by object name, and the outcome text carries
 * its state in that name. The backend's injected faults and request counts show what was really
 * sent. The last test writes pictures for the eye.
 */
#include "app/research/orvex_research_actions.h"
#include "app/research/orvex_research_client.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/display_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QDir>

using namespace orvex;
using orvex::test::await;

namespace {

// The clock is set to this moment before each test and deadlines are set relative to it, so no
// result depends on the time of day.
const QDateTime kBarNow(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
// Faults and request counts go by route pattern, so {id} stays as written and covers whichever run
// the request names.
const QString kCancelPath = QStringLiteral("/api/v1/orvex-research/runs/{id}/cancel");
const QString kRecoverPathOfBar = QStringLiteral("/api/v1/orvex-research/runs/{id}/recover");

struct BarButtons {
    QString cancel;
    QString recover;
    QString clone;
    QString exportMarkdown;
};

// The four buttons as "label" or "label (off)" when disabled.
BarButtons shownButtons(const QWidget &bar)
{
    const auto shown = [&bar](const char *key) {
        const auto *button = bar.findChild<KitButton *>(QString::fromLatin1(key));
        // A missing button yields a text that matches no expected label, so the comparison fails
        // readably instead of crashing on a null pointer.
        if (!button)
            return QStringLiteral("missing");
        return button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)"));
    };
    return {shown("orvex-research-action-cancel"), shown("orvex-research-action-recover"),
        shown("orvex-research-action-clone"), shown("orvex-research-action-export")};
}

// Gives null both when the text does not exist and when it is hidden. isVisibleTo asks about
// visibility relative to the bar, so the answer does not depend on whether the window has reached
// the screen yet.
const StyledText *shownText(const QWidget &bar, const QString &key)
{
    const auto *text = bar.findChild<StyledText *>(key);
    return text && text->isVisibleTo(&bar) ? text : nullptr;
}

} // namespace

class ResearchLifecycleActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Each object is built on the one before it: the clock goes into the session, the session's
    // api into the client, and the client into the controller.
    void init()
    {
        _clock.setNow(kBarNow);
        _session = std::make_unique<test::SampleSession>(_clock);
        _client = OrvexResearchClient::fromApi(*_session->api);
        _controller = std::make_unique<OrvexResearchLifecycleController>(
            *_client, []() -> QCoro::Task<> { co_return; });
        // Answering with no path stands for a dismissed save panel, so an export in these tests
        // ends idle with nothing written.
        _controller->setSaveMarkdown(
            [](QString, QString,
                OrvexResearchLifecycleController::CanWrite) -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            });
        // One test object serves all the test functions, so the record of an earlier one must be
        // cleared.
        _startedAgain.clear();
    }
    // Takes things down in the reverse order of init: the bar in the window uses the controller,
    // which uses the client, which uses the session. The palette outlives a single test, so it is
    // put back to light for the next one.
    void cleanup()
    {
        _window.reset();
        _controller.reset();
        _client.reset();
        _session.reset();
        setCurrentPalette(Brightness::light);
    }

    void buttonsFollowTheRun_data()
    {
        // The status travels as an int and is cast back in the test, which spares registering the
        // enum as a column type.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("recoverWhy");
        using S = OrvexResearchRunStatus;
        const QString off = QStringLiteral(" (off)");
        QTest::newRow("running") << int(S::running)
                                 << QStringList {"Cancel research", "Recover" + off,
                                        "Start again…" + off, "Export Markdown…"}
                                 << QString();
        QTest::newRow("canceling") << int(S::canceling)
                                   << QStringList {"Cancel research" + off, "Recover" + off,
                                          "Start again…" + off, "Export Markdown…"}
                                   << QString();
        QTest::newRow("succeeded") << int(S::succeeded)
                                   << QStringList {"Cancel research" + off, "Recover" + off,
                                          "Start again…", "Export Markdown…"}
                                   << QString();
        // Recover is off in all four rows, but only the failed run gets a reason beside it; for
        // the other states the text must be absent.
        QTest::newRow("failed, time limit passed")
            << int(S::failed)
            << QStringList {"Cancel research" + off, "Recover" + off, "Start again…",
                   "Export Markdown…"}
            << QStringLiteral("The original time limit has passed.");
    }
    void buttonsFollowTheRun()
    {
        QFETCH(int, status);
        QFETCH(QStringList, buttons);
        QFETCH(QString, recoverWhy);
        auto run = sampleRun(OrvexResearchRunStatus(status));
        // The deadline equals the clock's time exactly. With zero seconds left the limit already
        // counts as passed, as the failed row expects.
        run.deadlineAt = kBarNow;
        auto &bar = show(run);
        const BarButtons shown = shownButtons(bar);
        QCOMPARE((QStringList {shown.cancel, shown.recover, shown.clone, shown.exportMarkdown}),
            buttons);
        const StyledText *why = shownText(bar, QStringLiteral("orvex-research-recover-why"));
        // A reason that is absent or hidden reads as an empty string here, which is what the rows
        // without a reason expect.
        QCOMPARE(why ? why->text() : QString(), recoverWhy);
        // color() returns a function, and the second pair of brackets calls it for the colour it
        // gives now.
        if (why)
            QCOMPARE(why->color()(), muted());
    }

    void anActionInProgressDisablesEveryButton()
    {
        const auto run = sampleRun(OrvexResearchRunStatus::running);
        auto &bar = show(run);
        // The delay keeps the cancel request open for 200 ms, so the bar can be looked at while
        // the action is still running.
        sample::Fault slow;
        slow.kind = sample::Fault::Kind::Delay;
        slow.delayMs = 200;
        _session->backend.injectFault(kCancelPath, slow);
        // The call runs up to its first wait before it returns, so the busy state is already set
        // when the buttons are read on the next line. The task is kept in order to be awaited
        // later.
        auto cancelling = _controller->cancel(run);
        const BarButtons shown = shownButtons(bar);
        QCOMPARE(shown.cancel, QStringLiteral("Cancelling… (off)"));
        QCOMPARE(shown.recover, QStringLiteral("Recover (off)"));
        QCOMPARE(shown.exportMarkdown, QStringLiteral("Export Markdown… (off)"));
        // Reset frees the buttons at once, although the request is still on its way.
        _controller->reset();
        QCOMPARE(shownButtons(bar).exportMarkdown, QStringLiteral("Export Markdown…"));
        // Lets the late answer arrive. It belongs to an action that was reset, so the bar must
        // still offer a plain, enabled "Cancel research" afterwards.
        await(std::move(cancelling));
        QCOMPARE(shownButtons(bar).cancel, QStringLiteral("Cancel research"));
    }

    void outcomeShowsInTheColourOfItsState()
    {
        // The run comes from the backend in its finished state, so that the cancel further down is
        // really refused there.
        const auto run = await(_client->getRun(finishedSampleRun()));
        auto &bar = show(run);
        QVERIFY(!shownText(bar, QStringLiteral("orvex-research-action-outcome-idle")));
        bar.findChild<KitButton *>(QStringLiteral("orvex-research-action-export"))->click();
        // The click only starts the export, so the outcome has to be waited for.
        QTRY_VERIFY(shownText(bar, QStringLiteral("orvex-research-action-outcome-idle")));
        const StyledText *idle
            = shownText(bar, QStringLiteral("orvex-research-action-outcome-idle"));
        QCOMPARE(idle->text(), QStringLiteral("Export cancelled. Nothing was saved."));
        QCOMPARE(idle->color()(), muted());
        QCOMPARE(idle->style().size, 12.5);

        // A finished run cannot be cancelled any more.
        await(_controller->cancel(run));
        // The text is looked up again under another name, because the name follows the state of
        // the outcome and this one is failed, not idle.
        const StyledText *failed
            = shownText(bar, QStringLiteral("orvex-research-action-outcome-failed"));
        QVERIFY(failed);
        QCOMPARE(failed->color()(), negative());
    }

    void cancelAsksFirst()
    {
        const auto run = sampleRun(OrvexResearchRunStatus::running);
        auto &bar = show(run);
        auto *cancel = bar.findChild<KitButton *>(QStringLiteral("orvex-research-action-cancel"));
        cancel->click();
        auto *overlay = _window->findChild<ModalOverlay *>();
        QVERIFY(overlay);
        QCOMPARE(overlay->findChild<StyledText *>(QStringLiteral("confirmation-title"))->text(),
            QStringLiteral("Cancel this research?"));
        // Answer 0 declines and answer 1, used below, confirms. The overlay may take a moment to
        // go, hence the wait before the requests are counted.
        overlay->finish(0);
        QTRY_VERIFY(!_window->findChild<ModalOverlay *>());
        QCOMPARE(_session->backend.requestCount(kCancelPath), 0);

        cancel->click();
        _window->findChild<ModalOverlay *>()->finish(1);
        QTRY_COMPARE(_session->backend.requestCount(kCancelPath), 1);
    }

    // The run has to exist on the backend, since the second attempt must succeed there. The first
    // click asks and is answered with 503, which leaves the result unclear and turns the button
    // into "Retry recovery". The second click repeats a request that was already confirmed, so it
    // must not ask again.
    void anUnclearRecoveryIsRetriedWithoutAsking()
    {
        const QString runId = failedSampleRun();
        const auto run = await(_client->getRun(runId));
        auto &bar = show(run);
        sample::Fault outage;
        outage.status = 503;
        _session->backend.injectFault(kRecoverPathOfBar, outage);
        auto *recover = bar.findChild<KitButton *>(QStringLiteral("orvex-research-action-recover"));
        recover->click();
        _window->findChild<ModalOverlay *>()->finish(1);
        QTRY_VERIFY(shownText(bar, QStringLiteral("orvex-research-action-outcome-ambiguous")));
        QCOMPARE(
            shownText(bar, QStringLiteral("orvex-research-action-outcome-ambiguous"))->color()(),
            warningAmber());
        QCOMPARE(recover->text(), QStringLiteral("Retry recovery"));

        _session->backend.clearFaults();
        recover->click();
        // The overlay appears within the click itself, as the first click shows, so its absence
        // can be checked without waiting.
        QVERIFY(!_window->findChild<ModalOverlay *>());
        QTRY_VERIFY(shownText(bar, QStringLiteral("orvex-research-action-outcome-succeeded")));
        // Two requests in all: the one answered with 503 and the retry.
        QCOMPARE(_session->backend.requestCount(kRecoverPathOfBar), 2);
    }

    void startAgainHandsOverTheDraft()
    {
        const auto run = sampleRun(OrvexResearchRunStatus::canceled);
        auto &bar = show(run);
        bar.findChild<KitButton *>(QStringLiteral("orvex-research-action-clone"))->click();
        // The draft is handed over during the click, and show() records the id of its source run.
        QCOMPARE(_startedAgain, QStringList {run.id});
    }

    // Not a check: pictures of the bar in both palettes, for the eye.
    void picturesInBothPalettes()
    {
        const QString folder = test::outputPath(QStringLiteral("research-run-actions")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        auto deadlinePassed = sampleRun(OrvexResearchRunStatus::failed);
        deadlinePassed.deadlineAt = kBarNow.addSecs(-60);
        sample::Fault outage;
        outage.status = 503;
        // This fault stays in place for both palettes, so each recovery below ends unclear.
        _session->backend.injectFault(kRecoverPathOfBar, outage);
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            test::PictureDisplayMode palette(mode);
            // Fresh runs are started for each palette, because the running one is cancelled while
            // the pictures are taken.
            const auto unclear = await(_client->getRun(failedSampleRun()));
            const auto running = await(_client->getRun(startedSampleRun(3)));
            const std::vector<std::pair<QString, OrvexResearchRunView>> runs {
                {QStringLiteral("running"), sampleRun(OrvexResearchRunStatus::running)},
                {QStringLiteral("canceling"), sampleRun(OrvexResearchRunStatus::canceling)},
                {QStringLiteral("succeeded"), sampleRun(OrvexResearchRunStatus::succeeded)},
                {QStringLiteral("failed"), deadlinePassed},
                {QStringLiteral("settled-cancelled"), running},
                {QStringLiteral("settled-unclear"), unclear},
                {QStringLiteral("cancel-confirmation"), running},
            };
            for (const auto &[name, run] : runs) {
                // One controller serves all the pictures, so the outcome of the previous one must
                // be dropped or it would show in the next bar.
                _controller->reset();
                if (name == u"settled-cancelled")
                    await(_controller->cancel(run));
                if (name == u"settled-unclear")
                    await(_controller->recover(run));
                DisplayModeHost host(palette.display, nullptr);
                auto *bar = new OrvexResearchRunActions(
                    run, *_controller, true, {}, [](const OrvexResearchCloneDraft &) {}, nullptr,
                    _clock);
                bar->setContentsMargins(16, 16, 16, 16);
                host.setContent(bar);
                host.resize(name == u"cancel-confirmation" ? 620 : 520, 110);
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                if (name == u"cancel-confirmation") {
                    // The confirmation needs more height than the bar alone, so the host grows
                    // from 110 to 260 before the click opens it.
                    host.resize(620, 260);
                    bar->findChild<KitButton *>(QStringLiteral("orvex-research-action-cancel"))
                        ->click();
                }
                // Lets pending layout and paint work happen before the picture is taken.
                QCoreApplication::processEvents();
                const QString file
                    = folder + name + u'-' + displayModeName(mode) + QStringLiteral(".png");
                QVERIFY(host.grab().save(file));
                // Ends the open question before the host and its overlay are destroyed at the end
                // of this pass.
                if (auto *overlay = host.findChild<ModalOverlay *>())
                    overlay->finish(ModalOverlay::dismissed);
            }
        }
    }

private:
    // Builds a view by hand without starting a run on the backend. The deadline lies an hour
    // ahead, so a test about a passed limit has to move it.
    OrvexResearchRunView sampleRun(OrvexResearchRunStatus status)
    {
        OrvexResearchRunView run;
        run.id = sample::sampleResearchUuid(QStringLiteral("bar-run"));
        run.symbol = QStringLiteral("MRDN");
        run.status = status;
        run.generation = OrvexResearchIntegerView::of(1);
        run.deadlineAt = kBarNow.addSecs(3600);
        return run;
    }
    // Starts a run on the backend and moves it on. The callers use 3 steps for a run still under
    // way and 100 for one that has finished.
    QString startedSampleRun(int steps)
    {
        auto &runs = sample::SampleResearchRuns::of(_session->backend);
        const QString id
            = runs.startRun(QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId), "MRDN");
        runs.advance(id, steps);
        return id;
    }
    QString finishedSampleRun() { return startedSampleRun(100); }
    QString failedSampleRun()
    {
        const QString id = startedSampleRun(3);
        sample::SampleResearchRuns::of(_session->backend).failRun(id);
        return id;
    }
    // Replaces the window of an earlier call and destroys the bar in it. The window owns the new
    // bar as its parent, so the returned reference lasts only until the next show() or cleanup.
    OrvexResearchRunActions &show(const OrvexResearchRunView &run)
    {
        _window = std::make_unique<QWidget>();
        _window->resize(560, 160);
        auto *bar = new OrvexResearchRunActions(
            run, *_controller, true, {},
            [this](const OrvexResearchCloneDraft &draft) { _startedAgain << draft.sourceRunId; },
            _window.get(), _clock);
        bar->setGeometry(12, 12, 536, 136);
        _window->show();
        return *bar;
    }

    // Members are destroyed in reverse order of declaration, so the clock has to stay above the
    // session and the window below the controller that its bar uses.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;
    std::unique_ptr<OrvexResearchClient> _client;
    std::unique_ptr<OrvexResearchLifecycleController> _controller;
    std::unique_ptr<QWidget> _window;
    QStringList _startedAgain;
};

ORVEX_TEST_MAIN(ResearchLifecycleActionsTest)
#include "tst_research_lifecycle_actions.moc"
