/*
 * Runs the Inspect view and the call ledger view as real widgets, fed by a fixture or by a small
 * page source, and checks which controls show in each state. Widgets are found by object name and
 * clicked in code. Loads finish on later turns of the event loop, so the tests wait for the
 * controller's status first and then let the view catch up. The controllers are declared before
 * the window that shows their view, so the window is destroyed first and the view does not outlive
 * what it refers to.
 */
#include "app/research/inspect/orvex_research_call_ledger_view.h"
#include "app/research/inspect/orvex_research_inspect_view.h"
#include "app/ui/display_mode.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "tests/research/inspect/inspect_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using orvex::test::await;
using orvex::test::InspectFixture;

namespace {

// A window that scrolls `content` on the palette's canvas.
struct InspectWindow {
    // The content must be a heap widget without another owner, because the scroll area takes it
    // over and deletes it. The canvas colour is set on the content itself too, so that a picture
    // of the content alone still has its background.
    explicit InspectWindow(QWidget *content, QSize size = {900, 900})
    {
        QPalette colours = scroll.palette();
        colours.setColor(QPalette::Window, canvas());
        scroll.setPalette(colours);
        scroll.setAutoFillBackground(true);
        scroll.viewport()->setPalette(colours);
        scroll.setFrameShape(QFrame::NoFrame);
        scroll.setWidgetResizable(true);
        content->setContentsMargins(16, 16, 16, 16);
        content->setAutoFillBackground(true);
        content->setPalette(colours);
        scroll.setWidget(content);
        scroll.resize(size);
        scroll.show();
    }
    // Searches all descendants of the content by object name and gives null when there is none of
    // that type. Hidden widgets are found too.
    template<typename Widget = QWidget>
    Widget *part(const QString &key) const
    {
        return scroll.widget()->findChild<Widget *>(key);
    }
    // Visibility is judged relative to the content: a hidden parent in between counts as hidden,
    // but being scrolled out of view does not.
    bool shows(const QString &key) const
    {
        const QWidget *found = part(key);
        return found && found->isVisibleTo(scroll.widget());
    }
    // The lookup ignores visibility, so a test that cares whether a button is offered must check
    // shows() as well. A failed check here leaves only this function; the calling test runs on.
    void click(const QString &key) const
    {
        auto *button = part<QAbstractButton>(key);
        QVERIFY2(button, qPrintable(key));
        button->click();
    }
    void settle() const
    {
        // Handling one event can post others, such as layout requests, so a single turn may not be
        // enough. The count is fixed and nothing here waits for a reply; that takes a QTRY check
        // or await.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    QScrollArea scroll;
};

// Pages of one call each, each with a next cursor: the page limit within 20 calls.
QCoro::Task<OrvexResearchCallPage> oneCallPage(QString, std::optional<QString> cursor, int)
{
    OrvexResearchCallPage page;
    // The first load has no cursor and gets call-0 with next cursor "1"; cursor "1" gives call-1
    // with "2". The source never runs out, so only the ledger's own limit can end the loading.
    const int index = cursor ? cursor->toInt() : 0;
    page.calls.append(OrvexResearchCallRecord {});
    page.calls.last().id = QStringLiteral("call-%1").arg(index);
    page.nextCursor = QString::number(index + 1);
    co_return page;
}

// Gives the object name of a call's tile. The index must be below the number of loaded calls.
QString callKey(const OrvexResearchCallLedgerController &ledger, int index)
{
    return QStringLiteral("orvex-research-call-") + ledger.calls()[index].id;
}

} // namespace

// The Inspect layer and the call ledger on screen: the automatic first load, the controls of
// each ledger state, tiles kept across pages, and pictures in both palettes.
class ResearchInspectViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheDiagnosticsOfAFailedRun()
    {
        InspectFixture f;
        f.inspect->setRun(f.runOf("failed"));
        // The run is set before the view is built, and the view then loads it without a click.
        InspectWindow w(new OrvexResearchInspectView(f.inspect.get()));
        QTRY_COMPARE(f.inspect->status(), OrvexResearchInspectStatus::loaded);
        // The status turns to loaded before the view has rebuilt itself, so the widgets are
        // checked only after these turns.
        w.settle();
        for (const char *key : {"orvex-research-inspect-readiness",
                 "orvex-research-inspect-failures", "orvex-research-failure-provider_timeout",
                 "orvex-research-inspect-stages", "orvex-research-inspect-spend",
                 "orvex-research-inspect-quarantined", "orvex-research-inspect-policy-changed",
                 "orvex-research-inspect-sizing", "orvex-research-inspect-attempts",
                 "orvex-research-inspect-calls", "orvex-research-ledger-load"})
            QVERIFY2(w.shows(QLatin1String(key)), key);
        QVERIFY(!w.shows(QStringLiteral("orvex-research-inspect-no-paid-call")));
        QCOMPARE(w.part<QLabel>(QStringLiteral("orvex-research-inspect-activity"))->text(),
            QStringLiteral("Run has ended"));

        // Another run while shown: no load by itself, the button offers one.
        f.inspect->setRun(f.runOf("queued"));
        w.settle();
        QVERIFY(w.shows(QStringLiteral("orvex-research-inspect-load")));
        // The report of the previous run must be gone as well, or its figures would stand under
        // the new run.
        QVERIFY(!w.shows(QStringLiteral("orvex-research-inspect")));
        w.click(QStringLiteral("orvex-research-inspect-load"));
        QTRY_COMPARE(f.inspect->status(), OrvexResearchInspectStatus::loaded);
        QCOMPARE(w.part<QLabel>(QStringLiteral("orvex-research-inspect-waiting"))->text(),
            QStringLiteral("Waiting for 3m 05s"));
        QVERIFY(w.shows(QStringLiteral("orvex-research-inspect-no-paid-call")));

        // This id does not come from the fixture's runs, and loading it ends in the failed state.
        f.inspect->setRun(QStringLiteral("6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        w.click(QStringLiteral("orvex-research-inspect-load"));
        QTRY_COMPARE(f.inspect->status(), OrvexResearchInspectStatus::failed);
        // The view follows the status on a later turn of the loop.
        QTRY_VERIFY(w.shows(QStringLiteral("orvex-research-inspect-error")));
        QVERIFY(w.shows(QStringLiteral("orvex-research-inspect-retry")));
    }

    // Tiles stay the same widgets as pages arrive; Stop returns to what was offered before.
    void ledgerControls()
    {
        InspectFixture f;
        const QString run = f.runOf("succeeded");
        f.inspect->setRun(run);
        OrvexResearchCallLedgerController &ledger = f.ledger();
        InspectWindow w(new OrvexResearchCallLedgerView(ledger));

        // Unlike the Inspect view, the ledger waits for a click. No event turn runs between these
        // clicks and checks, so the controls have to switch within the click itself.
        w.click(QStringLiteral("orvex-research-ledger-load"));
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-cancel")));
        w.click(QStringLiteral("orvex-research-ledger-cancel"));
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-load")));
        QVERIFY(!w.shows(QStringLiteral("orvex-research-ledger-cancel")));
        // The abandoned page is still served; only its answer is ignored.
        QTRY_COMPARE(f.callRequests(), 1);

        // The first page and the one after it each fail once and succeed on the retry. This is set
        // only after the abandoned request has been counted, so that request cannot use up the
        // first failure.
        f.callFaults(run).failOnce = {QString(), QStringLiteral("k50")};
        w.click(QStringLiteral("orvex-research-ledger-load"));
        QTRY_COMPARE(ledger.status(), OrvexResearchLedgerStatus::failed);
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-retry")));
        // After a failed first page there is nothing to continue from, so only the retry is
        // offered. When a later page fails, both buttons show.
        QVERIFY(!w.shows(QStringLiteral("orvex-research-ledger-more")));
        w.click(QStringLiteral("orvex-research-ledger-retry"));
        QTRY_COMPARE(ledger.status(), OrvexResearchLedgerStatus::loaded);
        QCOMPARE(ledger.calls().size(), 50);
        // This pointer turns null when the tile is deleted, so it can show both that the tile
        // survives the next page and that a reset removes it.
        QPointer<QWidget> firstTile = w.part(callKey(ledger, 0));
        QVERIFY(firstTile);

        w.click(QStringLiteral("orvex-research-ledger-more"));
        QTRY_COMPARE(ledger.status(), OrvexResearchLedgerStatus::failed);
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-retry")));
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-more")));
        w.click(QStringLiteral("orvex-research-ledger-retry"));
        // The second page brings the total from 50 to 99, so the last valid index is 98.
        QTRY_COMPARE(ledger.calls().size(), 99);
        QCOMPARE(w.part(callKey(ledger, 0)), firstTile.data());
        QVERIFY(w.part(callKey(ledger, 98)));

        // Cancelling a later page keeps the calls already loaded and offers the same step again.
        w.click(QStringLiteral("orvex-research-ledger-more"));
        w.click(QStringLiteral("orvex-research-ledger-cancel"));
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-more")));
        QCOMPARE(ledger.calls().size(), 99);

        f.inspect->reset();
        // No event turn has run since the reset, so the tiles must be deleted at once; a deferred
        // deletion would fail here.
        QVERIFY(!firstTile);
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-load")));
    }

    void theLimitLineNamesTheCallsShown()
    {
        OrvexResearchCallLedgerController ledger(&oneCallPage);
        ledger.setRun(QStringLiteral("6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        InspectWindow w(new OrvexResearchCallLedgerView(ledger));
        await(ledger.loadFirst());
        // More is offered after each page below the limit. The loop ends only if every loadMore
        // adds a page, and it starts from one page because the first load came before it.
        while (ledger.pagesLoaded() < OrvexResearchCallLedgerController::kPageLimit) {
            QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-more")));
            QVERIFY(!w.shows(QStringLiteral("orvex-research-ledger-limit")));
            await(ledger.loadMore());
        }
        // The last page still carries a next cursor, so it is the limit that hides the button, not
        // the end of the data.
        QVERIFY(!w.shows(QStringLiteral("orvex-research-ledger-more")));
        QVERIFY(w.shows(QStringLiteral("orvex-research-ledger-limit")));
        QCOMPARE(w.part<QLabel>(QStringLiteral("orvex-research-ledger-limit"))->text(),
            QStringLiteral(
                "Showing the first 20 calls. More are recorded but are not loaded here."));
    }

    // Not a check: pictures of a failed run, a waiting run and the ledger after three pages, in
    // both palettes, for the eye.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-inspect")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // The palette must be in place before any widget is built, since the window reads the
            // canvas colour in its constructor. It stays in force until the end of this pass.
            const test::PictureDisplayMode palette(mode);
            // A failed save ends only this lambda, so the remaining pictures are still attempted.
            const auto save = [&](QWidget &shot, const QString &name) {
                QVERIFY(shot.grab().save(
                    folder + name + QStringLiteral("-%1.png").arg(displayModeName(mode))));
            };
            InspectFixture f;
            for (const char *status : {"failed", "queued"}) {
                f.inspect->setRun(f.runOf(status));
                // A new view for each run starts the load by itself, so no click is needed.
                auto *view = new OrvexResearchInspectView(f.inspect.get());
                InspectWindow w(view, {900, 700});
                QTRY_COMPARE(f.inspect->status(), OrvexResearchInspectStatus::loaded);
                w.settle();
                // heightForWidth gives -1 when the layout's height does not depend on its width;
                // the size hint is used then.
                const QSize whole(900,
                    view->heightForWidth(900) > 0 ? view->heightForWidth(900)
                                                  : view->sizeHint().height() + 32);
                // The window grows to the full content, up to 4000 pixels, so that the picture
                // holds the whole report rather than one screen of it.
                w.scroll.resize(whole.width(), std::min(whole.height(), 4000));
                w.settle();
                save(*w.scroll.widget(), QStringLiteral("1-inspect-") + QLatin1String(status));
            }

            f.inspect->setRun(f.runOf("succeeded"));
            OrvexResearchCallLedgerController &ledger = f.ledger();
            InspectWindow w(new OrvexResearchCallLedgerView(ledger), {900, 1100});
            // The first page needs loadFirst and the others loadMore; each is awaited because the
            // next one starts from its cursor.
            for (int page = 0; page < 3; ++page)
                await(page == 0 ? ledger.loadFirst() : ledger.loadMore());
            w.settle();
            // The fourth call ran on a fallback model; its identifiers are open.
            const QWidget *fallback = w.part(callKey(ledger, 3));
            w.click(QStringLiteral("orvex-research-call-ids-") + ledger.calls()[3].id);
            // The position is taken relative to the content, which is what the scroll bar counts
            // in, and leaves 16 pixels above the tile. It is right only once the layout has
            // settled, as it did before the click.
            w.scroll.verticalScrollBar()->setValue(
                fallback->mapTo(w.scroll.widget(), QPoint()).y() - 16);
            w.settle();
            save(w.scroll, QStringLiteral("2-ledger-fallback"));
            // The maximum is read after another settle, because opening the identifiers makes the
            // content taller and moves the end.
            w.scroll.verticalScrollBar()->setValue(w.scroll.verticalScrollBar()->maximum());
            w.settle();
            save(w.scroll, QStringLiteral("3-ledger-end"));
        }
    }
};

ORVEX_TEST_MAIN(ResearchInspectViewTest)
#include "tst_research_inspect_view.moc"
