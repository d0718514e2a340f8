/*
 * Drives the transcript analysis pane as a user would, through its widgets and its controller,
 * against a sample backend that runs in the test. init() builds a new session for each test, and
 * the pane under test borrows that session's api, so a pane must be gone before the session is. A
 * test opens a pane, waits until its first read is over, starts a run, waits for the stream to be
 * "Live" and then moves the run on by hand with advance(). Conditions are polled with a running
 * event loop, because answers and stream events reach the pane through it. The last test only
 * writes pictures.
 */
#include "app/core/orvex_api.h"
#include "app/stock/transcripts/research/earnings_coverage.h"
#include "app/stock/transcripts/research/earnings_coverage_header.h"
#include "app/stock/transcripts/research/research_discussion.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_report_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/transcript_analysis_pane.h"
#include "app/stock/transcripts/research/transcript_research_controller.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "sample_backend/transcript_research_routes.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace orvex;
namespace tr = orvex::transcript_research;

namespace {

// Collects texts in the order findChildren() gives them. isVisibleTo(root) asks whether a text
// would show if root were shown, so the result leaves out hidden branches yet does not depend on
// root being on screen.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (auto *text : root->findChildren<StyledText *>())
        if (text->isVisibleTo(root))
            texts << text->text();
    return texts;
}

} // namespace

class TranscriptAnalysisPaneTest : public QObject {
    Q_OBJECT
private:
    // Declared before the session, which is built with it, so the clock is destroyed after the
    // session.
    ManualClock _clock;
    std::unique_ptr<test::SampleSession> _session;

    sample::SampleTranscriptResearch &runs()
    {
        return sample::SampleTranscriptResearch::of(_session->backend);
    }
    // Returns a shown pane whose first read has ended, so callers can look at its widgets at once.
    // The caller owns the pane and must drop it before cleanup() resets the session.
    std::unique_ptr<TranscriptAnalysisPane> paneOf(int width, int height = 760)
    {
        auto pane = std::make_unique<TranscriptAnalysisPane>(
            *_session->api, QStringLiteral("ALPN"), 2026, 3);
        pane->resize(width, height);
        pane->show();
        // QVERIFY leaves its function with a plain return, which a function returning a pointer
        // cannot contain; the lambda gives it a void function. A timeout is recorded as a failure,
        // but the pane is still returned.
        [&] { QVERIFY(QTest::qWaitFor([&] { return !pane->controller().loading(); }, 5000)); }();
        return pane;
    }
    // Starts a run and plays it to completion. Live comes first, since the events are meant to
    // arrive over the open stream; 40 steps are enough for the sample run to complete. A failed
    // QVERIFY leaves only this helper, not the calling test.
    void runToEnd(TranscriptAnalysisPane &pane)
    {
        pane.controller().start();
        QVERIFY(
            QTest::qWaitFor([&] { return pane.controller().connectionStatus() == u"Live"; }, 5000));
        runs().advance(tr::text(*pane.controller().run(), "id"), 40);
        QVERIFY(QTest::qWaitFor([&] { return tr::isCompleted(pane.controller().run()); }, 5000));
    }

private slots:
    void init()
    {
        _session = std::make_unique<test::SampleSession>(_clock);
        // With no interval between steps the tests set the pace themselves through advance().
        runs().setStepInterval(0);
        // The account's AI flag, as the signed-in user answer carries it.
        json::Object user = *_session->api->user();
        // The user is copied, changed and handed back as a whole through replaceUser(), so this
        // must come before any pane is built in the test.
        user["llm_features_enabled"] = true;
        _session->api->replaceUser(user);
    }
    void cleanup() { _session.reset(); }

    void beforeARunOnlyOffersOne()
    {
        auto pane = paneOf(1240);
        const QStringList texts = shownTexts(pane.get());
        QVERIFY2(texts.contains("Review this call in context"), qPrintable(texts.join(u'|')));
        QCOMPARE(
            pane->findChild<KitButton *>("research-run")->text(), QStringLiteral("Run analysis"));
        // The chips come from the coverage answer, which is separate from the read that paneOf()
        // waited for, so they need their own wait.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !pane->findChildren<QWidget *>(QRegularExpression("^coverage-chip-"))
                            .isEmpty();
            },
            5000));
        // The sample's third quarter holds a filing that is not indexed yet.
        QVERIFY(pane->findChild<QWidget *>("coverage-chip-filing"));
        QTRY_VERIFY(shownTexts(pane.get()).contains("Periodic filing: Filing not parsed yet"));
    }

    // The header is built for quarter 2 and moved to quarter 3 before the event loop runs again,
    // so the answer for quarter 2 can only come after the move. Coverage must end up as quarter 3.
    void staleCoverageAnswerIsDropped()
    {
        EarningsCoverageHeader header(*_session->api, QStringLiteral("ALPN"), 2026, 2);
        header.setEvent(QStringLiteral("ALPN"), 2026, 3);
        QVERIFY(QTest::qWaitFor([&] { return !header.loader().loading(); }, 5000));
        // Gives a late answer for the first quarter time to arrive after loading has ended;
        // without the wait a wrong overwrite could go unseen.
        QTest::qWait(50);
        QCOMPARE(tr::integer(*header.loader().coverage(), "quarter"), 3);
        QVERIFY(header.findChild<StyledText *>("coverage-alignment")->text().contains(u"agree"));
    }

    void liveGraphExpandsWithTheKeyboard()
    {
        auto pane = paneOf(1240);
        pane->controller().start();
        QVERIFY(QTest::qWaitFor(
            [&] { return pane->controller().connectionStatus() == u"Live"; }, 5000));
        runs().advance(tr::text(*pane->controller().run(), "id"), 3);
        // The events pass through the event loop, so the graph has the three steps only once the
        // controller has counted them.
        QVERIFY(QTest::qWaitFor([&] { return pane->controller().taskRevision() >= 3; }, 5000));
        ResearchProgressGraph *graph = pane->progressGraph();
        QVERIFY(graph->isWideLayout());
        QVERIFY(graph->findChild<QWidget *>("research-source-missing-2025-4"));
        QWidget *row = graph->findChild<QWidget *>("research-source-call-selected");
        // The key goes to the row itself, which shows that a source opens without the mouse; its
        // chunk tasks become widgets of the graph.
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Space);
        QVERIFY(graph->isExpanded("call-selected"));
        QVERIFY(graph->findChild<QWidget *>("research-task-chunk-0-0"));
        // A missing quarter cannot be expanded.
        QWidget *missing = graph->findChild<QWidget *>("research-source-missing-2025-4");
        QVERIFY(!missing->isEnabled());
    }

    // Checks both sides of the layout limit: at 1060 px the report and the chat stand side by side
    // with a divider, at 1059 px the divider is gone and a button opens the chat as a drawer 440
    // px wide.
    void completedRunSplitsOrDrawsTheChat()
    {
        auto pane = paneOf(1060);
        runToEnd(*pane);
        QVERIFY(pane->findChild<QWidget *>("research-chat-divider"));
        QVERIFY(pane->findChild<QWidget *>("earnings-review"));
        QVERIFY(pane->findChild<QWidget *>("research-chat"));
        pane->resize(1059, 760);
        // The wait lets the pane rebuild its layout after the resize, before the missing divider
        // is checked.
        QVERIFY(QTest::qWaitFor(
            [&] { return pane->findChild<QWidget *>("research-open-chat"); }, 2000));
        QVERIFY(!pane->findChild<QWidget *>("research-chat-divider"));
        QVERIFY(!pane->discussion()->isVisibleTo(pane.get()));
        pane->findChild<KitButton *>("research-open-chat")->click();
        QVERIFY(pane->discussion()->isVisibleTo(pane.get()));
        QCOMPARE(pane->discussion()->width(), 440);
        static_cast<QAbstractButton *>(pane->findChild<QWidget *>("research-chat-close"))->click();
        QVERIFY(!pane->discussion()->isVisibleTo(pane.get()));
    }

    void sourceDialogOpensOnlyForFrozenSources()
    {
        auto pane = paneOf(1240);
        runToEnd(*pane);
        const json::Array sources = tr::objects(*pane->controller().run(), "sources");
        // An id that is not among the run's sources gives a null dialog, so nothing opens.
        QVERIFY(!openSourceDialog(pane.get(), sources, json::Object {{"source_id", "nowhere"}}));
        QDialog *dialog
            = openSourceDialog(pane.get(), sources, json::Object {{"source_id", "call-selected"}});
        QVERIFY(dialog);
        // The expected date is read from the first source, so the check counts on that entry
        // carrying the selected call's date.
        QVERIFY(shownTexts(dialog).contains(
            QStringLiteral("Frozen source · ") + tr::text(sources[0].as_object(), "date")));
        dialog->close();
    }

    // Not a check: pictures of the pane for the eye, light and dark.
    void picturesInBothPalettes()
    {
        const QString folder = test::outputPath(QStringLiteral("transcript-research")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared outside the inner block so that the palette outlives the host that uses its
            // display.
            test::PictureDisplayMode palette(mode);
            const QString suffix = u'-' + displayModeName(mode) + QStringLiteral(".png");
            // Events are handled and 50 ms pass before the grab, so that pending layout and
            // painting are in the picture. A failed save ends only the lambda, and the remaining
            // pictures are still tried.
            const auto snap = [&](QWidget &host, const QString &name) {
                QCoreApplication::processEvents();
                QTest::qWait(50);
                QVERIFY(host.grab().save(folder + name + suffix));
            };
            // The test runner has called init() once already; calling it per mode gives the second
            // palette a session without the first one's run. The inner block ends the host before
            // the next pass replaces the session.
            init();
            {
                DisplayModeHost host(palette.display, nullptr);
                auto *pane
                    = new TranscriptAnalysisPane(*_session->api, QStringLiteral("ALPN"), 2026, 3);
                host.setContent(pane);
                host.resize(1240, 760);
                host.show();
                QVERIFY(QTest::qWaitFor([&] { return !pane->controller().loading(); }, 5000));
                QTest::qWait(200);
                snap(host, QStringLiteral("before-run"));
                pane->controller().start();
                QVERIFY(QTest::qWaitFor(
                    [&] { return pane->controller().connectionStatus() == u"Live"; }, 5000));
                runs().advance(tr::text(*pane->controller().run(), "id"), 4);
                QVERIFY(
                    QTest::qWaitFor([&] { return pane->controller().taskRevision() >= 4; }, 5000));
                pane->progressGraph()->toggleSource(QStringLiteral("call-2"));
                snap(host, QStringLiteral("mid-run"));
                runs().advance(tr::text(*pane->controller().run(), "id"), 40);
                QVERIFY(QTest::qWaitFor(
                    [&] { return tr::isCompleted(pane->controller().run()); }, 5000));
                pane->controller().send(QStringLiteral("What drove the margin?"));
                runs().advance(tr::text(*pane->controller().run(), "id"), 6);
                QTest::qWait(200);
                _clock.advance(std::chrono::milliseconds(500)); // the reply's next frame
                QTest::qWait(100);
                snap(host, QStringLiteral("report-and-discussion"));
                // At 940 px the host is below the 1060 px that the split needs, so the chat has to
                // be opened to be in the picture.
                host.resize(940, 680);
                pane->setChatOpen(true);
                runs().advance(tr::text(*pane->controller().run(), "id"), 3);
                QTest::qWait(200);
                // The reply's frames follow the manual clock, so real waiting alone would not draw
                // the newly streamed text.
                _clock.advance(std::chrono::milliseconds(500));
                QTest::qWait(100);
                snap(host, QStringLiteral("drawer-streaming"));
            }
        }
    }
};

ORVEX_TEST_MAIN(TranscriptAnalysisPaneTest)
#include "tst_transcript_analysis_pane.moc"
