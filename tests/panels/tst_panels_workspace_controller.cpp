#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using test::PanelsWorkspaceFixture;

namespace {

sample::Fault delayedBy(int ms)
{
    return {.kind = sample::Fault::Kind::Delay, .delayMs = ms};
}

sample::Fault failingWith(int status, const QString &sentence)
{
    return {.status = status, .sentence = sentence};
}

// The opening of the next command, whose answer the server withholds until the client has
// waited out its time-out and sent it again; the call to make in the meantime.
void answerAfterOneResend(PanelsWorkspaceFixture &f, const std::function<void()> &meanwhile)
{
    QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
    meanwhile();
    QVERIFY(f.timeOutAndResend());
}

} // namespace

class PanelsWorkspaceControllerTest : public QObject {
    Q_OBJECT
private slots:
    // A first load that fails keeps the server's sentence; the next one loads. Once a state is
    // held, load forces a read instead of starting over.
    void loadingAndASecondLoad()
    {
        PanelsWorkspaceFixture f;
        f.session.backend.injectFault(
            "/api/v1/panels/state", failingWith(503, "Panels are resting."));
        test::await(f.workspace->load());
        QCOMPARE(f.workspace->loadError(), std::optional<QString>("Panels are resting."));
        QVERIFY(!f.workspace->state());
        f.session.backend.clearFaults();

        QList<bool> loadingSeen;
        connect(f.workspace.get(), &PanelsWorkspaceController::changed, f.workspace.get(),
            [&] { loadingSeen << f.workspace->loading(); });
        f.load();
        QCOMPARE(loadingSeen, QList<bool>({true, false}));
        QVERIFY(!f.workspace->loadError());
        QCOMPARE(f.workspace->state()->tabs().size(), 5);
        QCOMPARE(f.workspace->revision(), 1);
        QCOMPARE(f.workspace->activeTabId(), f.tabId(1));
        QVERIFY(f.workspace->etag());

        const PanelStateRef first = f.workspace->state();
        f.load();
        QCOMPARE(f.count("state"), 3);
        QCOMPARE(loadingSeen.size(), 2);
        QCOMPARE(f.workspace->state(), first);
    }

    // Refreshes share the read in flight; a forced one reads again after it.
    void refreshesShareOneRead()
    {
        PanelsWorkspaceFixture f;
        f.load();
        f.session.backend.injectFault("/api/v1/panels/state", delayedBy(150));
        QCoro::Task<bool> first = f.workspace->refresh();
        QCoro::Task<bool> joined = f.workspace->refresh();
        QCoro::Task<bool> forced = f.workspace->refresh(true);
        QVERIFY(!test::await(std::move(first)));
        QVERIFY(!test::await(std::move(joined)));
        QVERIFY(!test::await(std::move(forced)));
        QCOMPARE(f.count("state"), 3);
    }

    // A 304 changes nothing and says nothing; after a failed refresh it takes the message
    // away, which is the one change it announces.
    void notModifiedIsSilent()
    {
        PanelsWorkspaceFixture f;
        f.load();
        QSignalSpy changes(f.workspace.get(), &PanelsWorkspaceController::changed);
        QVERIFY(!test::await(f.workspace->refresh()));
        QCOMPARE(changes.count(), 0);

        f.session.backend.injectFault("/api/v1/panels/state", failingWith(500, "Try later."));
        QVERIFY(!test::await(f.workspace->refresh()));
        QCOMPARE(f.workspace->refreshError(), std::optional<QString>("Try later."));
        f.session.backend.clearFaults();
        changes.clear();
        QVERIFY(!test::await(f.workspace->refresh()));
        QVERIFY(!f.workspace->refreshError());
        QCOMPARE(changes.count(), 1);
        QVERIFY(f.workspace->state());
    }

    // A read that left the server before a command changed it answers after the command's
    // state: its older revision is ignored, tag and all.
    void anOlderStateIsIgnored()
    {
        PanelsWorkspaceFixture f;
        f.load();
        const auto tag = f.workspace->etag();
        f.session.backend.injectFault("/api/v1/panels/state", delayedBy(300));
        QCoro::Task<bool> slow = f.workspace->refresh(true);
        QVERIFY(f.until([&f] { return f.count("state") == 2; }));
        f.session.backend.clearFaults();
        const auto renamed = test::await(f.workspace->renameTab(f.tabId(0), "Renamed"));
        QCOMPARE(renamed.status, PanelOutcomeStatus::applied);
        const PanelStateRef afterCommand = f.workspace->state();
        QCOMPARE(afterCommand->revision(), 2);

        QSignalSpy changes(f.workspace.get(), &PanelsWorkspaceController::changed);
        QVERIFY(!test::await(std::move(slow)));
        QCOMPARE(f.workspace->revision(), 2);
        QCOMPARE(f.workspace->state(), afterCommand);
        QCOMPARE(f.workspace->etag(), tag);
        QCOMPARE(changes.count(), 0);
    }

    // The view follows each selection at once; the server hears of the last one 250 ms later,
    // and of nothing when the last one is the tab it already has. Unknown and current tabs are
    // no selection.
    void selectionsAreSavedOnceSettled()
    {
        PanelsWorkspaceFixture f;
        f.load();
        QSignalSpy changes(f.workspace.get(), &PanelsWorkspaceController::changed);
        f.workspace->selectTab("no-such-tab");
        f.workspace->selectTab(f.tabId(1));
        QCOMPARE(changes.count(), 0);

        f.workspace->selectTab(f.tabId(0));
        QCOMPARE(f.workspace->activeTabId(), f.tabId(0));
        f.clock.advance(Millis(100));
        f.workspace->selectTab(f.tabId(2));
        f.clock.advance(Millis(249));
        QCOMPARE(f.count("active-tab"), 0);
        f.clock.advance(Millis(1));
        QVERIFY(f.until([&f] { return f.workspace->serverActiveTabId() == f.tabId(2); }));
        QCOMPARE(f.count("active-tab"), 1);
        QCOMPARE(f.body("active-tab", 0).at("tab_id").as_string(), f.tabId(2).toStdString());

        f.workspace->selectTab(f.tabId(3));
        f.workspace->selectTab(f.tabId(2));
        f.clock.advance(Millis(250));
        test::await(f.workspace->flushSelection());
        QCOMPARE(f.count("active-tab"), 1);
        QCOMPARE(f.workspace->activeTabId(), f.tabId(2));
    }

    // A failed save shows its message. The view goes back to the server's tab unless the user
    // chose another meanwhile; a panel that is gone makes the workspace read again.
    void aFailedSave_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("newerSelection");
        QTest::newRow("the view goes back") << 500 << false;
        QTest::newRow("a newer selection stays") << 500 << true;
        QTest::newRow("a gone panel is read again") << 404 << false;
    }
    void aFailedSave()
    {
        QFETCH(int, status);
        QFETCH(bool, newerSelection);
        PanelsWorkspaceFixture f;
        f.load();
        f.session.backend.injectFault("/api/v1/panels/active-tab", delayedBy(100));
        f.session.backend.injectFault(
            "/api/v1/panels/active-tab", failingWith(status, "Not saved."));
        f.workspace->selectTab(f.tabId(0));
        f.clock.advance(Millis(250));
        QVERIFY(f.until([&f] { return f.count("active-tab") == 1; }));
        if (newerSelection)
            f.workspace->selectTab(f.tabId(2));
        QVERIFY(f.until([&f] { return f.workspace->errorMessage().has_value(); }));
        QCOMPARE(*f.workspace->errorMessage(), "Not saved.");
        QCOMPARE(f.workspace->activeTabId(), f.tabId(newerSelection ? 2 : 1));
        if (status == 404)
            QVERIFY(f.until([&f] { return f.count("state") == 2; }));
        else
            QCOMPARE(f.count("state"), 1);
    }

    // A command that opens a panel brings it into view, unless the user chose a panel while it
    // was being sent.
    void aCommandMovesTheView_data()
    {
        QTest::addColumn<bool>("userChose");
        QTest::newRow("to the new panel") << false;
        QTest::newRow("not past the user's choice") << true;
    }
    void aCommandMovesTheView()
    {
        QFETCH(bool, userChose);
        PanelsWorkspaceFixture f;
        f.load();
        const QString chosen = f.tabId(2);
        f.panels().withholdAnswersAfterApplying(1);
        QCoro::Task<PanelCommandOutcome> creating
            = f.workspace->runOperations({{{"op", "create_tab"}, {"title", "Fresh"}}});
        answerAfterOneResend(f, [&] {
            if (!userChose)
                return;
            f.workspace->selectTab(chosen);
            f.clock.advance(PanelsWorkspaceController::kSelectionDelay);
            QVERIFY(f.until([&] { return f.workspace->serverActiveTabId() == chosen; }));
        });
        QCOMPARE(test::await(std::move(creating)).status, PanelOutcomeStatus::applied);
        const QString fresh = f.workspace->state()->tabs().last()->id();
        QCOMPARE(f.workspace->serverActiveTabId(), fresh);
        QCOMPARE(f.workspace->activeTabId(), userChose ? chosen : fresh);
    }

    // A selected panel deleted on another device leaves the view on the server's active panel.
    void aVanishedSelectionFallsBack()
    {
        PanelsWorkspaceFixture f;
        f.load();
        f.workspace->selectTab(f.tabId(2));
        auto &tabs = f.server().tabs;
        tabs.erase(tabs.begin() + 2);
        f.panels().changeElsewhere(f.userId());
        QVERIFY(test::await(f.workspace->refresh()));
        QCOMPARE(f.workspace->state()->tabs().size(), 4);
        QCOMPARE(f.workspace->activeTabId(), f.tabId(1));
    }

    // Ask widgets a command created wait for the Ask coordinator until it takes them or they
    // disappear.
    void askIdsWaitUntilTakenOrGone()
    {
        PanelsWorkspaceFixture f;
        f.load();
        const auto asked = test::await(f.workspace->runOperations(
            {{{"op", "create_ask"}, {"ask", {{"question", "Is demand turning?"}}}}}));
        QCOMPARE(asked.response->createdAskIds.size(), 1);
        const QString askId = asked.response->createdAskIds.first();
        QCOMPARE(f.workspace->pendingAskIds(), QStringList {askId});

        QSignalSpy changes(f.workspace.get(), &PanelsWorkspaceController::changed);
        f.workspace->acknowledgeAsk("someone-else");
        QCOMPARE(changes.count(), 0);

        const auto removed = test::await(f.workspace->runOperations(
            {{{"op", "remove_widget"}, {"widget_id", askId.toStdString()}}}));
        QCOMPARE(removed.status, PanelOutcomeStatus::applied);
        QVERIFY(f.workspace->pendingAskIds().isEmpty());
    }

    // An answer read for an account that has since changed is dropped.
    void anAnswerForAnotherAccountIsDropped()
    {
        PanelsWorkspaceFixture f;
        f.session.backend.injectFault("/api/v1/panels/state", delayedBy(100));
        QCoro::Task<> loading = f.workspace->load();
        f.session.api->connection().setUser(
            std::make_shared<boost::json::object>(*f.session.api->user()));
        test::await(std::move(loading));
        QVERIFY(!f.workspace->state());
        QVERIFY(!f.workspace->loading());
    }

    // After dispose nothing is saved, read into view or announced, and no command is queued.
    void silenceAfterDispose()
    {
        PanelsWorkspaceFixture f;
        f.load();
        f.workspace->selectTab(f.tabId(0));
        QSignalSpy changes(f.workspace.get(), &PanelsWorkspaceController::changed);
        QSignalSpy outcomes(f.workspace.get(), &PanelsWorkspaceController::outcomes);
        f.workspace->dispose();
        f.clock.advance(Millis(1000));
        test::await(f.workspace->flushSelection());
        f.panels().changeElsewhere(f.userId());
        QVERIFY(!test::await(f.workspace->refresh()));
        const auto renamed = test::await(f.workspace->renameTab(f.tabId(0), "Late"));
        QCOMPARE(renamed.message, "Panels was closed.");
        QCOMPARE(f.count("active-tab"), 0);
        QCOMPARE(f.count("commands"), 0);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(outcomes.count(), 0);
    }
};

ORVEX_TEST_MAIN(PanelsWorkspaceControllerTest)
#include "tst_panels_workspace_controller.moc"
