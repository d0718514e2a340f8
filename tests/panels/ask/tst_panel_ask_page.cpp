/*
 * Drives the Panels page in a shown window against the sample backend, from an Ask card to its
 * open thread, an evidence detail and an answer board. The fixture brings up the research panel;
 * each test then waits for the data it needs before it clicks, since the widgets appear as their
 * replies arrive. Widgets are found by object name through part and text, so a renamed widget has
 * to be renamed here as well. The last test saves pictures for people to look at and compares
 * nothing with them.
 */
#include "app/ask/ask_thread.h"
#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/page/panels_screen.h"
#include "app/ui/display_mode.h"
#include "app/ui/styled_text.h"
#include "tests/ask/ask_backend_fixture.h"
#include "tests/panels/panels_screen_window.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>

using namespace orvex;

namespace {

// The Panels page on the "EMBR research" panel, in a window of its own.
struct AskPageFixture : test::PanelsScreenWindow<test::AskBackendFixture> {
    AskPageFixture() : PanelsScreenWindow({1240, 900})
    {
        workspace->selectTab(researchTab);
        window.show();
        screen->setActive(true);
        settle();
    }
    void scrollTo(const QString &key)
    {
        auto *rows = part<QScrollArea>(QStringLiteral("panels-rows-") + researchTab);
        // The widget must already exist, as the result of part is passed on without a check. The
        // 20 is a vertical margin in pixels that keeps it off the edge of the view.
        rows->ensureWidgetVisible(part(key), 0, 20);
        settle();
    }
};

} // namespace

class TestPanelAskPage : public QObject {
    Q_OBJECT

private slots:
    void aCardOpensItsThreadAndAnswersThere()
    {
        AskPageFixture f;
        const QString card = QStringLiteral("panel-ask-card-") + f.askWidget;
        // The card can be there before its Ask has been read, so its status is awaited too.
        QVERIFY(
            f.until([&] { return f.part(card) && f.text("panel-ask-card-status") == u"pending"; }));
        QTest::mouseClick(f.part(card), Qt::LeftButton);
        f.settle();
        auto *send = f.part<QAbstractButton>(QStringLiteral("panel-ask-send"));
        QVERIFY(send);
        QCOMPARE(send->text(), QStringLiteral("Start answer"));
        // Nothing is typed before the click: the card's question is pending, and an empty send
        // starts it.
        send->click();
        // The whole answer streams first: on a loaded machine that takes more than a moment.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return f.part<StyledText>(QStringLiteral("ask-thread-status"))->text() == u"Saved";
            },
            20000));
        // The card behind the thread shows the same answer as plain text, so its preview must have
        // followed the stream.
        QVERIFY(
            f.text("panel-ask-card-preview").startsWith(u"Short answer: the evidence leans yes"));
        QVERIFY(f.text("panel-ask-card-preview").contains(u"ALPN"));
        QVERIFY(f.part(QStringLiteral("ask-evidence-chip-0")));
        // The turn's status is awaited separately, because the thread can read "Saved" before the
        // completed turn has been read back.
        QVERIFY(f.until([&] { return f.text("ask-thread-turn-status") == u"Go turn: completed"; }));
    }

    void answerBoardsShowTheirSavedNarrativeAndCells()
    {
        AskPageFixture f;
        QVERIFY(f.until([&] {
            // The narrative may be missing on the first polls, so the pointer is tested before its
            // text is read.
            auto *narrative = f.part<ResearchMarkdown>(QStringLiteral("answer-board-narrative"));
            return narrative && narrative->renderedData().contains(u"Short answer");
        }));
        // The note exists as a widget but stays hidden, since a saved answer is not a preview.
        QVERIFY(!f.part(QStringLiteral("answer-board-preview-note"))->isVisible());
        QCOMPARE(f.window.findChildren<QWidget *>(QStringLiteral("answer-board-cell")).size(), 2);
    }

    // Not a check: an Ask card while it streams and its thread, a finished answer with an
    // evidence detail, and an answer board, in both palettes.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("panel-ask")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared before the fixture, so the window is both built and destroyed while this
            // display mode is in force.
            const test::PictureDisplayMode palette(mode);
            const QString suffix = QStringLiteral("-%1.png").arg(displayModeName(mode));
            AskPageFixture f;
            // Slows the answer to 60 ms a token, so that the first picture can be taken while it
            // is still streaming. It has to be set before the send.
            sample::SampleAsk::of(f.session.backend).setTokenPaceMs(60);
            const QString card = QStringLiteral("panel-ask-card-") + f.askWidget;
            QVERIFY(f.until(
                [&] { return f.part(card) && f.text("panel-ask-card-status") == u"pending"; }));
            QVERIFY(f.until([&] { return f.part(QStringLiteral("answer-board-cell")); }));
            f.settle();
            QTest::mouseClick(f.part(card), Qt::LeftButton);
            f.settle();
            f.part<QAbstractButton>(QStringLiteral("panel-ask-send"))->click();
            // More than 80 characters give the picture some text to show, while the slow pace
            // keeps the answer unfinished.
            QVERIFY(f.until([&] { return f.text("panel-ask-card-preview").size() > 80; }));
            f.clock.advance(Millis(500));
            f.settle();
            QVERIFY(f.window.grab().save(folder + QStringLiteral("1-streaming") + suffix));
            // The limit is 30 seconds here, against 20 in the test above, because the tokens come
            // at the slower pace set earlier.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return f.part<StyledText>(QStringLiteral("ask-thread-status"))->text()
                        == u"Saved";
                },
                30000));
            f.settle();
            QVERIFY(f.window.grab().save(folder + QStringLiteral("2-saved") + suffix));
            f.part<QAbstractButton>(QStringLiteral("ask-evidence-chip-0"))->click();
            f.settle();
            QVERIFY(f.window.grab().save(folder + QStringLiteral("3-evidence-detail") + suffix));
            // The detail is closed first and then the sheet, so that the page itself is in view
            // when the board is scrolled to and pictured.
            f.part<QAbstractButton>(QStringLiteral("ask-evidence-close"))->click();
            f.settle();
            f.part<QAbstractButton>(QStringLiteral("panel-ask-sheet-close"))->click();
            f.settle();
            f.scrollTo(QStringLiteral("answer-board-narrative"));
            QVERIFY(f.window.grab().save(folder + QStringLiteral("4-answer-board") + suffix));
        }
    }
};

ORVEX_TEST_MAIN(TestPanelAskPage)
#include "tst_panel_ask_page.moc"
