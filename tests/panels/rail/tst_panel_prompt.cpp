/*
 * Drives the prompt bar as a user would, with key events into a visible window, and checks what it
 * suggests and sends. Ticker searches start only when the test moves the clock forward, and each
 * one waits on a promise that the test answers in the order it wants. Mentions, the length limit
 * and clarification chips are read back from the bar and its child widgets, while sent prompts are
 * read from the backend's recorded requests.
 */
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/rail/panel_prompt.h"
#include "app/ui/styled_text.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

#include <QFuture>
#include <QPlainTextEdit>
#include <QPromise>
#include <qcoro/qcorofuture.h>

using namespace orvex;

namespace {

// The bar over the sample workspace, with a ticker search that answers when the test says.
struct PromptFixture : test::PanelsWorkspaceFixture {
    PromptFixture()
    {
        load();
        conversation
            = std::make_unique<PanelConversationController>(*session.api, *workspace, clock);
        window.resize(900, 500);
        bar = new PanelPromptBar(
            *workspace, *conversation,
            [this](QString query) -> QCoro::Task<QList<PanelTickerMatch>> {
                // The query and its promise are appended together, so the same index finds both.
                // The promise is shared because QPromise can only be moved, while the list and
                // this coroutine both need it.
                searches.append(query);
                auto promise = std::make_shared<QPromise<QList<PanelTickerMatch>>>();
                promise->start();
                answers.append(promise);
                QFuture<QList<PanelTickerMatch>> future = promise->future();
                co_return co_await future;
            },
            clock, &window);
        bar->setGeometry(0, 300, 900, 200);
        // Focus and key events depend on a window that is really shown, so exposure is awaited
        // before the field is focused.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        bar->focusField();
        QCoreApplication::processEvents();
    }
    ~PromptFixture()
    {
        // Searches still open are given an empty answer first, so no unfinished promise is left
        // behind and the bar still exists at that moment.
        for (const auto &answer : answers)
            if (!answer->future().isFinished()) {
                answer->addResult(QList<PanelTickerMatch> {});
                answer->finish();
            }
        // The bar refers to the conversation, so it must go first. Left to its parent window it
        // would be deleted too late, because the window is declared before the conversation and is
        // destroyed after it.
        delete bar;
        conversation.reset();
    }
    void type(const QString &text) { QTest::keyClicks(bar->field(), text); }
    // The index is the order in which the searches were made, and each promise can be answered
    // once. The short wait lets the event loop resume the suspended search.
    void answer(int index, QList<PanelTickerMatch> matches)
    {
        answers[index]->addResult(std::move(matches));
        answers[index]->finish();
        QTest::qWait(5);
    }

    QWidget window;
    std::unique_ptr<PanelConversationController> conversation;
    PanelPromptBar *bar = nullptr;
    QStringList searches;
    QList<std::shared_ptr<QPromise<QList<PanelTickerMatch>>>> answers;
};

} // namespace

class PanelPromptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchesWaitForTypingAndDropSupersededAnswers()
    {
        PromptFixture f;
        f.type("add $");
        QCOMPARE(f.bar->suggestionNote(), "Type a ticker after $, for example $MSF.");
        f.type("al");
        f.clock.advance(Millis(100));
        f.type("p");
        // The pause needed is 180 ms and each key starts it again: 279 ms have passed since "al"
        // but only 179 since "p", so nothing has been sent. The next millisecond completes the
        // pause.
        f.clock.advance(Millis(179));
        QVERIFY(f.searches.isEmpty());
        QCOMPARE(f.bar->suggestionNote(), "Looking up tickers…");
        f.clock.advance(Millis(1));
        // The query is raised to capitals before the search, and the three letters lead to a
        // single request.
        QCOMPARE(f.searches, QStringList {"ALP"});
        f.type("n");
        f.clock.advance(Millis(180));
        QCOMPARE(f.searches, (QStringList {"ALP", "ALPN"}));
        // The newer search is answered first while the older one is still open, the order in which
        // a late answer could overwrite a good list.
        f.answer(1, {{"ALPN", "Alpine", "stock"}});
        // The older answer arrives last and is dropped.
        f.answer(0, {{"ALPX", "Other", "stock"}});
        QCOMPARE(f.bar->suggestions(),
            (QList<MentionSuggestion> {{QStringLiteral("ALPN"), QStringLiteral("Alpine")}}));
    }

    void enterChoosesAndControlEnterSends()
    {
        PromptFixture f;
        f.type("add $alp");
        f.clock.advance(Millis(180));
        f.answer(0, {{"ALPN", "Alpine", "stock"}});
        QVERIFY(f.window.findChild<QWidget *>("panel-prompt-suggestion-0"));
        // While the list is open, Enter takes the first suggestion and sends nothing. The inserted
        // blank ends the word, so no mention is left at the caret.
        QTest::keyClick(f.bar->field(), Qt::Key_Return);
        QCOMPARE(f.bar->field()->toPlainText(), "add $ALPN ");
        QCOMPARE(f.count("commands"), 0);
        QCOMPARE(f.bar->currentMention(), std::nullopt);
        // Without a list Enter types a new line; Escape closes a list without touching the text.
        f.type("#");
        QVERIFY(f.bar->currentMention());
        QTest::keyClick(f.bar->field(), Qt::Key_Escape);
        QCOMPARE(f.bar->currentMention(), std::nullopt);
        QCOMPARE(f.bar->field()->toPlainText(), "add $ALPN #");
        // Removes the # and then the blank that the insertion had added, which leaves "add $ALPN"
        // as the prompt to be sent.
        QTest::keyClick(f.bar->field(), Qt::Key_Backspace);
        QTest::keyClick(f.bar->field(), Qt::Key_Backspace);
        QTest::keyClick(f.bar->field(), Qt::Key_Return, Qt::ControlModifier);
        // The field is emptied at once on sending, before the request is seen at the backend.
        QVERIFY(f.bar->field()->toPlainText().isEmpty());
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        QCOMPARE(f.body("commands", 0).at("prompt"), "add $ALPN");
    }

    void theCounterShowsPastThreeThousandAndTheFieldStopsAtFourThousand()
    {
        PromptFixture f;
        // Exactly 3000 characters still show the send hint; the counter takes its place from 3001
        // on.
        f.bar->field()->setPlainText(QString(3000, u'a'));
        auto *counter = f.window.findChild<StyledText *>("panel-prompt-counter");
        QCOMPARE(counter->text(), "Ctrl+↩ to send");
        f.bar->field()->setPlainText(QString(3001, u'a'));
        QCOMPARE(counter->text(), "3001 / 4000");
        // The text is set in one step instead of typed, so the limit has to act on the content and
        // not only on key presses: 4100 characters become 4000.
        f.bar->field()->setPlainText(QString(4100, u'a'));
        QCOMPARE(f.bar->field()->toPlainText().size(), 4000);
        QVERIFY(f.bar->holdsText());
    }

    void aClarificationShowsItsChipsAndChoosingOneSends()
    {
        PromptFixture f;
        // The sample history ends with a question from the assistant, so loading it is enough to
        // bring up the reply area. The bar may update a little later, hence the polling below.
        test::await(f.conversation->load(*f.workspace->activeTabId()));
        QTRY_VERIFY(f.window.findChild<QWidget *>("panel-prompt-reply"));
        QCOMPARE(f.bar->field()->placeholderText(), "Reply here, or choose an option above");
        auto *chip = f.window.findChild<QAbstractButton *>("panel-prompt-chip-0");
        QVERIFY(chip);
        // A click sends the chip's full prompt straight away; the test never types into the field.
        chip->click();
        QVERIFY(f.until([&f] { return f.count("commands") == 1; }));
        QCOMPARE(f.body("commands", 0).at("prompt"), "sort by Price");
    }
};

ORVEX_TEST_MAIN(PanelPromptTest)

#include "tst_panel_prompt.moc"
