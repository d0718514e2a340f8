/*
 * Runs the whole indices page in a real window against an in-process sample backend with a clock
 * set by hand. Each test builds its own IndicesPage, which starts a first load by itself, waits
 * for it, and then clicks buttons, polls, changes the backend's time or injects faults. Results
 * are read from widgets found by object name and from the number of requests the backend has
 * counted. That count separates what needs new data from what the page redraws out of the snapshot
 * it holds. Timers are off unless a test asks for them, so requests come at known moments.
 */
#include "app/core/market_status_source.h"
#include "app/markets/indices/indices_screen.h"
#include "app/markets/indices/indices_window_card.h"
#include "app/ui/display_mode.h"
#include "app/ui/notice.h"
#include "app/ui/styled_text.h"
#include "sample_backend/index_board.h"
#include "sample_backend/market_routes.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace orvex;
using namespace orvex::test;

namespace {

// Both the request count and the injected faults go by this path. If it differed from what the
// page asks for, counts would stay at zero and no fault would strike.
const QString kIndicesPath = QStringLiteral("/api/v1/market-indices");
// A Monday morning in New York: the sample market is open.
const QDateTime kMarketOpen(QDate(2026, 12, 14), QTime(15, 0), Qt::UTC);

// An indices page in a window over the sample backend.
struct IndicesPage {
    // With timers off, the page polls only when a test calls poll() itself.
    explicit IndicesPage(bool timersAllowed = false, int width = 1440, int height = 900,
        const std::function<void(sample::SampleBackend &)> &prepare = {})
    {
        // Has to run before the page is made, because making the page starts the first load. A
        // fault set later could miss that request.
        if (prepare)
            prepare(session.backend);
        window->resize(width, height);
        // Requests to open a card in a window of its own are only noted in a list, so no further
        // window appears.
        page = new IndicesScreen(pageContext.context,
            {.polling = {.timersAllowed = timersAllowed},
                .openWindow = [this](DetailCardKind kind) { opened.append(kind); }});
        auto *layout = new QVBoxLayout(window);
        // Without margins the page is exactly as wide as the window, so the widths given by the
        // tests are those the grid works with.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window->show();
    }
    // Takes the page down with its window before any member goes, since the page still uses the
    // session, the preferences and the context. The QPointer is null if the window is already
    // gone, and deleting null does nothing.
    ~IndicesPage() { delete window.data(); }

    IndicesController &controller() { return page->controller(); }
    int requests() const { return session.backend.requestCount(kIndicesPath); }
    // Relies on loading() being true as soon as a load has been started; otherwise it would return
    // at once. On a timeout the macro leaves only this helper: the test is marked as failed but
    // runs on.
    void waitForLoad() { QTRY_VERIFY_WITH_TIMEOUT(!controller().loading(), 10000); }
    // A missing widget gives a visible marker, so that a failed comparison tells it apart from an
    // empty text.
    QString textOf(const QString &key) const
    {
        auto *text = page->findChild<StyledText *>(key);
        return text ? text->text() : QStringLiteral("<none>");
    }

    // A Friday, 16:42 in New York, so the market has closed for the week. Members are built in the
    // order written here, and each one is handed to those after it: clock, session, then
    // preferences and context.
    ManualClock clock {QDateTime(QDate(2026, 12, 11), QTime(21, 42, 10), Qt::UTC)};
    SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    PageContextFixture pageContext {*session.api, preferences};
    QPointer<QWidget> window = new QWidget;
    IndicesScreen *page = nullptr;
    // The kinds of card the page asked to open, in the order of the clicks.
    QList<DetailCardKind> opened;
};

} // namespace

class IndicesPageTest : public QObject {
    Q_OBJECT
private slots:
    void theSnapshotFillsTheSevenCardsOfTheGrid()
    {
        IndicesPage indices;
        indices.waitForLoad();
        QVERIFY(!indices.controller().error());
        for (const char *key : {"indices-card-pulse", "indices-card-heatmap",
                 "indices-card-volatility", "indices-card-distance", "indices-card-curve",
                 "indices-card-fx", "indices-card-table"})
            QVERIFY2(indices.page->findChild<QWidget *>(QLatin1String(key)), key);
        // One or more parts from inside the cards: a card could exist and still be empty, so the
        // frames alone would prove little.
        for (const char *key :
            {"hero-^GSPC", "hero-DX-Y.NYB", "indices-vix-marker", "indices-vol-^MOVE",
                "indices-fx-EURUSD", "indices-row-^OX500", "indices-spread-10y3m",
                "indices-note-distance", "indices-dxy-caption", "indices-ladder-above-^IXIC"})
            QVERIFY2(indices.page->findChild<QWidget *>(QLatin1String(key)), key);
        // The dollar index shows in its strip only, not among the pairs.
        QVERIFY(!indices.page->findChild<QWidget *>(QStringLiteral("indices-fx-DX-Y.NYB")));
        // Heat map and volatility share the second row at 1440 pixels.
        QWidget *heat = indices.page->grid()->card(IndicesCardSlot::heatmap);
        QWidget *volatility = indices.page->grid()->card(IndicesCardSlot::volatility);
        QCOMPARE(heat->y(), volatility->y());
        QVERIFY(heat->width() > volatility->width());
    }

    void theFilterAndRangeLiveInThePageAndRebuildWithoutARequest()
    {
        IndicesPage indices;
        indices.waitForLoad();
        // Taken after the first load, so that request is not counted against the clicks.
        const int before = indices.requests();
        indices.page->findChild<QAbstractButton *>(QStringLiteral("indices-filter-vol"))->click();
        QTRY_COMPARE(indices.page->filter(), IndicesFilter::vol);
        // The filter value alone may change before the table does. The row that no longer belongs
        // has to disappear as well.
        QTRY_VERIFY(!indices.page->findChild<QWidget *>(QStringLiteral("indices-row-^GSPC")));
        QVERIFY(indices.page->findChild<QWidget *>(QStringLiteral("indices-row-^VIX")));
        indices.page->findChild<QAbstractButton *>(QStringLiteral("indices-pulse-range-1y"))
            ->click();
        QTRY_COMPARE(indices.page->pulseRange(), PulseRange::y1);
        QCOMPARE(indices.requests(), before);
        // A reload keeps both.
        indices.controller().load();
        indices.waitForLoad();
        QCOMPARE(indices.page->filter(), IndicesFilter::vol);
        // Both choices belong to the page, not to the snapshot, so new data leaves them as they
        // were.
        QCOMPARE(indices.page->pulseRange(), PulseRange::y1);
    }

    void emptyCategoriesShowTheEmptyState()
    {
        IndicesPage indices;
        // The page's first load may still be under way. The flag is set first, and the load
        // started after it then gets an answer without categories.
        sample::SampleIndexBoard::of(indices.session.backend).emptyCategories = true;
        indices.controller().load();
        indices.waitForLoad();
        QVERIFY(!indices.controller().hasCategories());
        QVERIFY(indices.page->findChild<QWidget *>(QStringLiteral("indices-empty")));
    }

    void aPollAfterAFailedLoadClearsTheFailure()
    {
        IndicesPage indices;
        // The fault keeps answering until clearFaults(), so the load below fails as a whole and
        // the failure panel takes the page.
        indices.session.backend.injectFault(kIndicesPath, sample::Fault {.status = 503});
        indices.controller().load();
        indices.waitForLoad();
        QVERIFY(indices.controller().error());
        QVERIFY(indices.page->findChild<FailurePanel *>());
        indices.session.backend.clearFaults();
        // An inactive page ignores poll(), so without this line no request would go out and the
        // failure would stay.
        indices.controller().setActive(true);
        indices.controller().poll();
        QTRY_VERIFY(!indices.controller().error());
        QVERIFY(indices.controller().hasCategories());
        QTRY_VERIFY(indices.page->findChild<QWidget *>(QStringLiteral("indices-card-pulse")));
    }

    void aFailedPollKeepsTheSnapshotAndAnInactivePageDoesNotPoll()
    {
        IndicesPage indices;
        indices.waitForLoad();
        // The page was never made active, so this call must send nothing. The wait gives a wrongly
        // sent request time to be counted.
        indices.controller().poll();
        QTest::qWait(100);
        QCOMPARE(indices.requests(), 1);
        indices.controller().setActive(true);
        // The closed market's board is the same again: nothing is drawn anew.
        QSignalSpy changes(&indices.controller(), &IndicesController::changed);
        indices.controller().poll();
        // One request from the first load and one from this poll.
        QTRY_COMPARE(indices.requests(), 2);
        QTest::qWait(100);
        // The request was made and answered, but an equal snapshot must not be announced, or the
        // cards would be redrawn for nothing.
        QCOMPARE(changes.size(), 0);
        indices.session.backend.injectFault(kIndicesPath, sample::Fault {.status = 500});
        // Asked again until the last poll has ended: polls never overlap.
        QTRY_VERIFY((indices.controller().poll(), indices.requests() == 3));
        // The count rises when the request arrives. This leaves time for the failing answer to
        // come back before the state is checked.
        QTest::qWait(100);
        QVERIFY(indices.controller().hasCategories());
        // Unlike a failed load, a failed poll is not shown: the earlier snapshot stays in use and
        // no error is set.
        QVERIFY(!indices.controller().error());
        QVERIFY(indices.page->findChild<QWidget *>(QStringLiteral("indices-card-pulse")));
    }

    void leavingStopsThePollerAndReturningRestartsItWithoutAReload()
    {
        // The one test with timers allowed. They follow the manual clock, so a minute passes at
        // once.
        IndicesPage indices(true);
        indices.waitForLoad();
        indices.page->setActive(true);
        QVERIFY(indices.controller().polling());
        indices.clock.advance(std::chrono::seconds(60));
        // The first load and one poll after 60 seconds.
        QTRY_COMPARE(indices.requests(), 2);
        indices.page->setActive(false);
        QVERIFY(!indices.controller().polling());
        // Longer than the wait that led to a poll above, so a poller still running would show in
        // the count.
        indices.clock.advance(std::chrono::seconds(120));
        QTest::qWait(100);
        QCOMPARE(indices.requests(), 2);
        indices.page->setActive(true);
        QTest::qWait(100);
        // Two minutes have passed while the page was away, yet coming back only starts the poller
        // again. The next request waits for its turn.
        QCOMPARE(indices.requests(), 2);
        QVERIFY(indices.controller().polling());
    }

    void aSecondRefreshWhileTheFirstRunsIsTheOnlyOneApplied()
    {
        // Slows the answers by 300 ms, so that the first load is still running when the refresh
        // button is clicked.
        IndicesPage indices(false, 1440, 900, [](sample::SampleBackend &backend) {
            backend.injectFault(
                kIndicesPath, sample::Fault {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        });
        int applied = 0;
        // The signal is also sent when a load begins. Only those sent with loading over are
        // counted, since they stand for an applied answer.
        QObject::connect(&indices.controller(), &IndicesController::changed, indices.page,
            [&] { applied += indices.controller().loading() ? 0 : 1; });
        indices.page->findChild<QAbstractButton *>(QStringLiteral("indices-refresh"))->click();
        indices.waitForLoad();
        // Well beyond the delay of 300 ms, so a late answer to the load that was replaced would
        // have arrived and been counted.
        QTest::qWait(500);
        QCOMPARE(applied, 1);
        QVERIFY(indices.controller().hasCategories());
    }

    void aPollUpdatesTheCardsInPlaceAndAFilterRebuildsOnlyItsCard()
    {
        IndicesPage indices;
        indices.waitForLoad();
        auto &market = sample::SampleMarketClock::of(indices.session.backend);
        // 15:00 UTC is 10:00 in New York. Prices move only with an open market, and the load below
        // makes this moment the starting point.
        market.setNow(kMarketOpen);
        indices.controller().load();
        indices.waitForLoad();
        // Lists the card widgets in the order of kIndicesCardSlots, so that two lists can be
        // compared place by place.
        const auto cards = [&] {
            QList<QWidget *> shown;
            for (IndicesCardSlot slot : kIndicesCardSlots)
                shown.append(indices.page->grid()->card(slot));
            return shown;
        };
        const QList<QWidget *> built = cards();
        // The names are copied now, because a card that is replaced later can no longer be asked
        // for its name.
        QStringList names;
        for (QWidget *card : built)
            names.append(card->objectName());
        // The text showing a symbol's price of the latest poll inside the keyed widget.
        const auto priceText = [&](const char *key, const QString &symbol) -> StyledText * {
            // The expected text is worked out from the controller's current book, so the label is
            // found by what it shows. After a poll the same call looks for the new price.
            const QString price
                = formatIndexValue(symbol, (*indices.controller().book())[symbol]->price);
            auto *owner = indices.page->findChild<QWidget *>(QLatin1String(key));
            for (StyledText *text : owner->findChildren<StyledText *>())
                if (text->text() == price)
                    return text;
            return nullptr;
        };
        // One price from each of four cards: the strip, the volatility card, the currency pairs
        // and the table.
        const std::pair<const char *, QString> shownPrices[] {
            {"hero-^GSPC", QStringLiteral("^GSPC")}, {"indices-vol-^MOVE", QStringLiteral("^MOVE")},
            {"indices-fx-EURUSD", QStringLiteral("EURUSD")},
            {"indices-row-^OX500", QStringLiteral("^OX500")}};
        QList<StyledText *> texts;
        for (const auto &[key, symbol] : shownPrices) {
            texts.append(priceText(key, symbol));
            QVERIFY2(texts.back(), key);
        }
        // Copied as a value, since the book is read again after the poll to see whether the price
        // has moved.
        const std::optional<double> before
            = (*indices.controller().book())[QStringLiteral("^GSPC")]->price;
        auto *scroll = indices.page->findChild<QScrollArea *>(QStringLiteral("indices-scroll"));
        // A position away from the top, because content built anew would be likely to lose it.
        scroll->verticalScrollBar()->setValue(300);

        // One second later is enough for the open sample market to give other prices.
        market.setNow(kMarketOpen.addSecs(1));
        // Needed before poll(), which does nothing on an inactive page.
        indices.controller().setActive(true);
        indices.controller().poll();
        QTRY_VERIFY((*indices.controller().book())[QStringLiteral("^GSPC")]->price != before);
        const QList<QWidget *> polled = cards();
        // The distance card is built anew when its rows change order or a mark changes side.
        for (qsizetype i = 0; i < built.size(); ++i)
            if (kIndicesCardSlots[i] != IndicesCardSlot::distance)
                QVERIFY2(polled[i] == built[i], qPrintable(names[i]));
        // The label that shows the new price must be the very object that showed the old one, so
        // its text was changed in place.
        for (qsizetype i = 0; i < texts.size(); ++i)
            QCOMPARE(priceText(shownPrices[i].first, shownPrices[i].second), texts[i]);
        QCOMPARE(scroll->verticalScrollBar()->value(), 300);

        // Another filter is another set of rows: only the table is built anew.
        indices.page->findChild<QAbstractButton *>(QStringLiteral("indices-filter-fx"))->click();
        QTRY_VERIFY(!indices.page->findChild<QWidget *>(QStringLiteral("indices-row-^GSPC")));
        const QList<QWidget *> after = cards();
        // Widgets are compared by address. The table is the last slot and must be new.
        QVERIFY(after.back() != built.back());
        // Slots 0 to 2 here and 4 to 5 below must be the same widgets as at the start. Slot 3 is
        // left out, because the poll may have rebuilt the distance card.
        QVERIFY(after.first(3) == built.first(3));
        QVERIFY(after.mid(4, 2) == built.mid(4, 2));
    }

    void aMarketStatusChangeRebuildsTheChipsWithoutARequest()
    {
        IndicesPage indices;
        indices.waitForLoad();
        // The chip depends on the market status, which arrives apart from the index snapshot, so
        // it may appear a little after the load.
        QTRY_COMPARE(
            indices.textOf(QStringLiteral("indices-session-us")), QStringLiteral("Fri close"));
        const int before = indices.requests();
        // Only the backend's time moves here. The page learns of it through the refresh of the
        // status source that belongs to the same session.
        sample::SampleMarketClock::of(indices.session.backend).setNow(kMarketOpen);
        MarketStatusSource::of(*indices.session.api).refresh();
        QTRY_COMPARE(indices.textOf(QStringLiteral("indices-session-us")), QStringLiteral("Open"));
        // The count covers the index path only, so the status request does not show in it.
        QCOMPARE(indices.requests(), before);
    }

    void theMarketCardsTearOutAndTheWindowCardHasNoOpener()
    {
        IndicesPage indices;
        indices.waitForLoad();
        indices.page->findChild<QAbstractButton *>(QStringLiteral("detail-window-open-marketpulse"))
            ->click();
        indices.page
            ->findChild<QAbstractButton *>(QStringLiteral("detail-window-open-equityheatmap"))
            ->click();
        // Compares the order too: the pulse was clicked first, then the heat map.
        QCOMPARE(indices.opened,
            QList<DetailCardKind>({DetailCardKind::marketPulse, DetailCardKind::equityHeatmap}));

        // The card stands alone, without the page around it, but gets its data through the same
        // session.
        IndicesWindowCard card(*indices.session.api, DetailCardKind::marketPulse,
            std::chrono::seconds(1), std::chrono::seconds(60), false);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY(card.findChild<QWidget *>(QStringLiteral("indices-card-pulse")));
        // A card already in its own window must not offer to open one.
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("detail-window-open-marketpulse")));
        card.findChild<QAbstractButton *>(QStringLiteral("indices-pulse-range-1m"))->click();
        QTRY_COMPARE(card.pulseRange(), PulseRange::m1);
        // The range is kept by each window. The page was not touched and stays at the six months
        // it starts with.
        QCOMPARE(indices.page->pulseRange(), PulseRange::m6);
        IndicesWindowCard heat(*indices.session.api, DetailCardKind::equityHeatmap,
            std::chrono::seconds(1), std::chrono::seconds(60), false);
        // The card is built without the window ever being shown. The kind decides the content, so
        // no pulse card may be inside.
        QTRY_VERIFY(heat.findChild<QWidget *>(QStringLiteral("indices-card-heatmap")));
        QVERIFY(!heat.findChild<QWidget *>(QStringLiteral("indices-card-pulse")));
    }

    void theInfoButtonsOpenTheExplainerAndBothButtonsCloseIt()
    {
        IndicesPage indices;
        indices.waitForLoad();
        // Each symbol is paired with a different button, so the two rounds cover both ways of
        // closing the dialog.
        for (const auto &[symbol, button] : {std::pair {"^VIX", "index-explainer-close"},
                 std::pair {"DX-Y.NYB", "index-explainer-got-it"}}) {
            QString title;
            // Stays at -1 until the dialog has been looked into, which tells "not yet" apart from
            // a dialog without facts.
            int facts = -1;
            // Set up before the click, so that the dialog is examined and closed even if click()
            // does not return while it is open.
            QTimer::singleShot(200, indices.page, [&, button = QLatin1String(button)] {
                auto *dialog
                    = indices.page->findChild<QDialog *>(QStringLiteral("index-explainer"));
                // A failure here leaves only the lambda. The count then stays at -1, and the wait
                // further down fails as well.
                QVERIFY(dialog);
                title = dialog->findChild<StyledText *>(QStringLiteral("index-explainer-title"))
                            ->text();
                facts = int(dialog->findChild<QWidget *>(QStringLiteral("index-explainer-facts"))
                                ->findChildren<StyledText *>()
                                .size());
                dialog->findChild<QAbstractButton *>(button)->click();
            });
            indices.page
                ->findChild<QAbstractButton *>(QStringLiteral("explainer-") + QLatin1String(symbol))
                ->click();
            QTRY_VERIFY(facts >= 0);
            // The dialog must be destroyed, not just hidden, or the next round could find the old
            // one under the same name.
            QTRY_VERIFY(!indices.page->findChild<QDialog *>(QStringLiteral("index-explainer")));
            if (QLatin1String(symbol) == QLatin1String("^VIX")) {
                QCOMPARE(title, QStringLiteral("CBOE Volatility Index"));
                // Every row of the explainer gives two texts, a range and its meaning, so the five
                // rows for ^VIX make 10. The three rows of the dollar index make 6.
                QCOMPARE(facts, 10);
            } else {
                QCOMPARE(title, QStringLiteral("U.S. Dollar Index (DXY)"));
                QCOMPARE(facts, 6);
            }
        }
    }

    void picturesInBothPalettes()
    {
        // The slash is added here because the file names are simply appended.
        const QString folder = outputPath(QStringLiteral("indices")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Made before the pages and, being declared first, destroyed after them, so the mode
            // holds for as long as they are drawn.
            PictureDisplayMode palette(mode);
            const QString name
                = mode == DisplayMode::light ? QStringLiteral("light") : QStringLiteral("dark");
            IndicesPage wide;
            wide.waitForLoad();
            // The session chip comes with the market status, which can be later than the snapshot.
            // Without this wait the picture might lack it.
            QTRY_VERIFY(wide.page->findChild<QWidget *>(QStringLiteral("indices-session-us")));
            // A short pause for pending layout and paint work before the window is grabbed.
            QTest::qWait(50);
            QVERIFY(wide.window->grab().save(folder + name + QStringLiteral("-1440.png")));
            auto *scroll = wide.page->findChild<QScrollArea *>(QStringLiteral("indices-scroll"));
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QVERIFY(wide.window->grab().save(folder + name + QStringLiteral("-1440-bottom.png")));
            // 940 pixels is below the 996 at which the cards sit side by side, so this picture
            // shows them stacked.
            IndicesPage narrow(false, 940, 680);
            narrow.waitForLoad();
            QTest::qWait(50);
            QVERIFY(narrow.window->grab().save(folder + name + QStringLiteral("-940.png")));
            // Uses the session of the wide page, so it has to be declared after it: locals are
            // destroyed in reverse order and this window goes first.
            IndicesWindowCard torn(*wide.session.api, DetailCardKind::marketPulse,
                std::chrono::seconds(1), std::chrono::seconds(60), false);
            torn.resize(900, 330);
            torn.show();
            QTRY_VERIFY(torn.findChild<QWidget *>(QStringLiteral("indices-card-pulse")));
            QTest::qWait(50);
            QVERIFY(torn.grab().save(folder + name + QStringLiteral("-pulse-window.png")));
        }
    }
};

ORVEX_TEST_MAIN(IndicesPageTest)
#include "tst_indices_page.moc"
