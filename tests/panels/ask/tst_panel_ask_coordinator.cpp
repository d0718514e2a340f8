/*
 * Checks the coordinator that reads, starts, stops and follows the Asks of panel widgets. One
 * fixture runs it against the sample backend and a workspace, where work is asynchronous and the
 * tests wait for a state before they take the next step. The other gives it a reader whose answers
 * the test releases by hand and fake actions that record starts, so the order of replies can be
 * chosen exactly. The preview tests call panelAskPreview alone.
 */
#include "app/core/endpoints/panel_ask_endpoints.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/ask/panel_ask_view.h"
#include "app/panels/panel_command_response.h"
#include "tests/ask/ask_backend_fixture.h"
#include "tests/ask/ask_test_support.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

// A coordinator of the sample backend's Asks over the fixture's workspace.
struct CoordinatorFixture : test::AskBackendFixture {
    CoordinatorFixture()
        : coordinator(
            [api = session.api.get()](QString tab, QString widget) {
                return endpoints::getPanelAsk(*api, std::move(tab), std::move(widget));
            },
            std::make_shared<PanelAskTransport>(*session.api), workspace.get())
    {
    }
    PanelAskEntry *askEntry()
    {
        return coordinator.entry(researchTab, askWidget, QStringLiteral("Q"));
    }
    // All three flags must be down at the same poll, so a moment between two stages that still has
    // one of them set does not count as settled.
    bool settled(PanelAskEntry *entry)
    {
        return until(
            [entry] { return !entry->loading() && !entry->starting() && !entry->streaming(); });
    }
    // An empty string means no error. An error without a message reads as "?", so it cannot be
    // mistaken for none.
    QString errorOf(PanelAskEntry *entry) const
    {
        return entry->error() ? apiFailureMessage(entry->error()).value_or(QStringLiteral("?"))
                              : QString();
    }

    // As a member of the derived struct it is built after the base's session and workspace and
    // destroyed before them. It needs that order, because its reader holds a raw pointer to the
    // session's api.
    PanelAskCoordinator coordinator;
};

// A reader whose answers the test hands out in any order.
struct HeldReader {
    // Holds one entry for each call of the reader, in call order, so answers[1] belongs to the
    // second read.
    QList<SharedResult<boost::json::object>> answers;
    // The returned function captures this, so the HeldReader must stay at its address and outlive
    // the use of the reader.
    PanelAskCoordinator::AskStateReader reader()
    {
        return [this](QString, QString) -> QCoro::Task<boost::json::object> {
            answers.append(SharedResult<boost::json::object>());
            // A copy is awaited, not a reference into the list, because later calls append to the
            // list and may move its elements. The copy shares its state with the listed one, which
            // is how setValue there resumes this coroutine.
            SharedResult<boost::json::object> answer = answers.last();
            co_return co_await answer;
        };
    }
};

// A coordinator without a workspace over a held reader and fake actions, with one entry.
struct HeldCoordinator {
    // The member order matters: the coordinator's initializer uses held and actions, and the
    // entry's uses the coordinator.
    HeldReader held;
    test::FakePanelActions actions;
    // The shared pointer has a deleter that does nothing, because actions is a member of this
    // struct and must not be deleted through it.
    PanelAskCoordinator coordinator {
        held.reader(), std::shared_ptr<PanelAskActions>(&actions, [](auto *) {}), nullptr};
    PanelAskEntry *entry
        = coordinator.entry(QStringLiteral("t"), QStringLiteral("w"), QStringLiteral("Q"));
};

} // namespace

class TestPanelAskCoordinator : public QObject {
    Q_OBJECT

private slots:
    void onlyTheNewestReloadApplies()
    {
        HeldCoordinator f;
        PanelAskEntry *entry = f.entry;
        int loadingChanges = 0;
        bool wasLoading = false;
        // Counts the changes from loading to not loading, not the signals. The two overlapping
        // reloads must therefore look like one loading period to a listener.
        connect(entry, &PanelAskEntry::changed, [&] {
            loadingChanges += wasLoading && !entry->loading();
            wasLoading = entry->loading();
        });
        f.coordinator.reload(entry);
        f.coordinator.reload(entry);
        // The second reload neither waits for the first nor replaces its read, so both are open at
        // once.
        QCOMPARE(f.held.answers.size(), 2);
        // The newer read is answered first. Its messages hold one object and the number 5, and
        // only the object is kept, hence the size of 1 below.
        f.held.answers[1].setValue(
            {{"turn", {{"status", "second"}}}, {"messages", {{{"role", "user"}}, 5}}});
        // The older reply comes last and must be dropped, or the status would go back to "first".
        // The entry is checked without a wait because setValue resumes the reader directly.
        f.held.answers[0].setValue({{"turn", {{"status", "first"}}}});
        QCOMPARE(entry->turn()->at("status").as_string(), "second");
        QCOMPARE(entry->messages().size(), 1);
        QVERIFY(!entry->loading());
        QCOMPARE(loadingChanges, 1);
    }

    void retryOfARunningTurnIsRefusedWithoutARequest()
    {
        HeldCoordinator f;
        PanelAskEntry *entry = f.entry;
        f.coordinator.start(entry, {.retry = true});
        // A start reads the stored state before it acts, so a read is already waiting here. It
        // reports a running turn, which is reason enough to refuse the retry.
        f.held.answers.last().setValue(
            {{"turn", {{"id", "x"}, {"status", "running"}, {"attempt", 1}}}});
        QTRY_VERIFY(!entry->starting());
        QCOMPARE(apiFailureMessage(entry->error()),
            QStringLiteral("Reload this running turn before retrying."));
        QVERIFY(f.actions.starts.isEmpty());
    }

    void emptySendStartsThePendingQuestionThenAsksForOne()
    {
        CoordinatorFixture f;
        PanelAskEntry *entry = f.askEntry();
        f.coordinator.reload(entry);
        QVERIFY(f.settled(entry));
        const QString pendingId
            = QString::fromStdString(std::string(entry->turn()->at("id").as_string()));
        // Without a message the start takes up the pending turn: the request carries that turn's
        // id, and the question is the stored one, not the "Q" the entry was made with.
        f.coordinator.start(entry);
        QVERIFY(f.until([entry] { return entry->request().has_value(); }));
        QCOMPARE(entry->request()->turnId, pendingId);
        QCOMPARE(entry->question(), QStringLiteral("Is freight demand turning up for EMBR?"));
        QVERIFY(f.until(
            [entry] { return entry->turn() && entry->turn()->at("status") == "completed"; }));
        QVERIFY(f.settled(entry));
        QCOMPARE(entry->controller().snapshot().persistence, AskPersistence::saved);

        // The same call again finds a completed turn and no pending one, so it must ask for a
        // question.
        f.coordinator.start(entry);
        QVERIFY(f.until([&] { return !f.errorOf(entry).isEmpty(); }));
        QCOMPARE(
            f.errorOf(entry), QStringLiteral("Enter a follow-up question to start a new answer."));
        QVERIFY(f.settled(entry));

        // The follow-up stalls after a few tokens, so that it can be stopped.
        sample::SampleAsk::of(f.session.backend).failNextStream(sample::SampleAsk::Fault::stall);
        f.coordinator.start(entry, {.message = QStringLiteral("And next quarter?")});
        // The entry still holds its earlier request until the new one is made, so the test waits
        // for another id, not just for a request.
        QVERIFY(f.until([&] { return entry->request()->turnId != pendingId; }));
        QVERIFY(isAskId(entry->request()->turnId));
        // In the text form of a UUID, index 14 is the version digit (8 + 1 + 4 + 1 characters come
        // before it), so 4 means a random UUID.
        QCOMPARE(entry->request()->turnId.at(14), u'4');
        QCOMPARE(entry->question(), QStringLiteral("And next quarter?"));
        QVERIFY(f.errorOf(entry).isEmpty());
        // Waits for some text, so that the stop meets an answer that is already streaming and not
        // one that is still starting.
        QVERIFY(f.until([entry] { return !entry->controller().snapshot().text.isEmpty(); }));
        f.coordinator.stop(entry);
        QVERIFY(f.settled(entry));
        QVERIFY(f.until(
            [entry] { return entry->turn() && entry->turn()->at("status") == "cancelled"; }));
    }

    void createdAsksStartOnceAndMustHaveOneOwner()
    {
        CoordinatorFixture f;
        const PanelCommandOutcome outcome = test::await(f.workspace->sendPrompt(
            QStringLiteral("ask Will rates fall?"), {.tabId = f.researchTab}));
        QCOMPARE(outcome.status, PanelOutcomeStatus::applied);
        QCOMPARE(outcome.response->createdAskIds.size(), 1);
        const QString created = outcome.response->createdAskIds.first();
        PanelAskEntry *entry = f.coordinator.entry(f.researchTab, created, QString());
        // The test has called neither start nor acceptOutcome at this point: the coordinator
        // starts the created Ask on its own through the workspace it was given.
        QVERIFY(f.until([&] { return f.askRequests(QStringLiteral("/turns")).size() == 1; }));
        QCOMPARE(entry->question(), QStringLiteral("Will rates fall?"));
        QVERIFY(f.until(
            [entry] { return entry->turn() && entry->turn()->at("status") == "completed"; }));
        // The outcome was already handled, so handing it in again must not start a second turn.
        f.coordinator.acceptOutcome(outcome);
        // A request that must not happen can only be checked after giving it some time to arrive.
        QTest::qWait(50);
        QCOMPARE(f.askRequests(QStringLiteral("/turns")).size(), 1u);

        // The same widget in two panels: nothing starts.
        boost::json::object answer = f.server().state();
        boost::json::array &tabs = answer["tabs"].as_array();
        // The last widget of the fourth panel is copied into the first one, so its id occurs in
        // two panels and no single owner can be found.
        const boost::json::value copy = tabs.at(3).at("document").at("widgets").as_array().back();
        tabs.at(0).as_object()["document"].as_object()["widgets"].as_array().push_back(copy);
        auto twice = std::make_shared<PanelCommandResponse>(
            PanelCommandResponse::fromJson(std::make_shared<const boost::json::object>(
                boost::json::object {{"state", answer}, {"status", "applied"},
                    {"command_id", "other-command"}, {"created_ask_ids", {copy.at("id")}}})));
        PanelCommandOutcome duplicated = outcome;
        duplicated.response = twice;
        f.coordinator.acceptOutcome(duplicated);
        // The error is read from the coordinator and not from an entry, as the Ask could not be
        // tied to one panel.
        QCOMPARE(apiFailureMessage(f.coordinator.error()),
            QStringLiteral(
                "Could not locate created Ask in the returned panels. Reload the workspace "
                "before starting research."));
        QTest::qWait(50);
        QCOMPARE(f.askRequests(QStringLiteral("/turns")).size(), 1u);
    }

    void changingThePanelClearsTheSelection()
    {
        CoordinatorFixture f;
        f.workspace->selectTab(f.researchTab);
        f.coordinator.select(f.researchTab, f.askWidget, QStringLiteral("Q"));
        QVERIFY(f.coordinator.selected());
        f.workspace->selectTab(f.tabId(0));
        QVERIFY(!f.coordinator.selected());
    }

    void previewsArePlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("stock link") << "Buy [[stock:BRK.B]] now"
                                    << "Buy BRK.B now";
        QTest::newRow("image") << "See ![the chart](https://example.com/c.png)."
                               << "See the chart.";
        QTest::newRow("blocks") << "# Title\n\n**Bold** and *soft*\n\n- one\n- two"
                                << "Title\nBold and soft\none\ntwo";
        // Paragraphs of one list item and separate items are both parted by a single line break,
        // with no blank lines left.
        QTest::newRow("list items with paragraphs")
            << "- Backlog up 14%.\n\n  Rates flat.\n- Inventories normal."
            << "Backlog up 14%.\nRates flat.\nInventories normal.";
        // All cells of a table run together on one line, parted by spaces, and the rule under the
        // header is dropped.
        QTest::newRow("table") << "| A | B |\n|---|---|\n| 1 | 2 |"
                               << "A B 1 2";
        QTest::newRow("raw html") << "<b>kept</b> as text"
                                  << "<b>kept</b> as text";
        // 3,498 letters, the space and the X make 3,500 characters, so "YZ" is cut and no ellipsis
        // is added.
        QTest::newRow("cut at 3,500") << QString(3498, u'a') + QStringLiteral(" XYZ")
                                      << QString(3498, u'a') + QStringLiteral(" X");
    }
    void previewsArePlainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        QCOMPARE(panelAskPreview(text), preview);
    }
};

ORVEX_TEST_MAIN(TestPanelAskCoordinator)
#include "tst_panel_ask_coordinator.moc"
