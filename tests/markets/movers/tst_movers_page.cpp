/*
 * Checks the movers page from its sorting and label helpers up to a real window over the sample
 * backend. The first two tests call free functions on rows built by hand; the others open a
 * MoversPage, drive its controller or the mouse, and read back what the backend was asked and what
 * the widgets show. Two clocks take part: the manual clock moves the page's timers, while the
 * sample's market clock decides whether the market is open. Answers arrive asynchronously, so
 * expected results are polled for with the QTRY macros, and an absent request is checked after a
 * fixed wait.
 */
#include "app/core/market_status_source.h"
#include "app/markets/movers/movers_screen.h"
#include "app/ui/display_mode.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "sample_backend/market_routes.h"
#include "sample_backend/movers_board.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace orvex;
using namespace orvex::test;

namespace {

const QString kMoversPath = QStringLiteral("/api/v1/movers");
// The backend counts this route as a whole, whichever symbol was asked for, so its count can be
// compared with the number of visible symbols.
const QString kIntradayPath = QStringLiteral("/api/v1/stocks/{symbol}/chart/intraday");
// A Monday at 10:00 in New York, inside regular trading hours.
const QDateTime kOpenMorning(QDate(2026, 12, 14), QTime(15, 0), Qt::UTC);

// Pass std::nullopt for a price or change that is not known; fields not set here keep their
// defaults.
MoverStock mover(const QString &symbol, std::optional<double> price, std::optional<double> change)
{
    MoverStock row;
    row.symbol = symbol;
    row.name = symbol.toLower() + QStringLiteral(" inc");
    row.price = price;
    row.changePercent = change;
    return row;
}

// Walks the sections in key order and keeps the first occurrence of each symbol, so the size is
// the number of distinct stocks on screen. A plain row count would be too high to compare with the
// sparkline requests, because a stock shown in two sections is fetched once.
QStringList visibleSymbols(const MoversController &controller)
{
    QStringList visible;
    for (const QString &key : moverSectionKeys())
        for (const MoverStock &row : controller.shownRows(key))
            if (!visible.contains(row.symbol))
                visible.append(row.symbol);
    return visible;
}

QStringList symbolsOf(const QList<MoverStock> &rows)
{
    QStringList symbols;
    for (const MoverStock &row : rows)
        symbols.append(row.symbol);
    return symbols;
}

// A movers page in a window over the sample backend, whose market clock the test may set first.
struct MoversPage {
    // The prepare callback runs before the screen exists, so what it sets on the backend already
    // holds for the page's first request. Leave timersAllowed false unless the test advances the
    // clock to trigger polls.
    explicit MoversPage(bool timersAllowed = false,
        const std::function<void(sample::SampleBackend &)> &prepare = {})
    {
        if (prepare)
            prepare(session.backend);
        window->resize(1280, 900);
        page = new MoversScreen(pageContext.context,
            {.polling = {.timersAllowed = timersAllowed},
                .openStock = [this](const Stock &stock) { opened.append(stock.symbol()); }});
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the page to the window's layout makes the window its parent, so deleting the
        // window deletes the page too.
        layout->addWidget(page);
        window->show();
    }
    // The destructor body runs before the members are destroyed, so the page goes while the
    // session, preferences and context it was built from still exist.
    ~MoversPage() { delete window.data(); }

    MoversController &controller() { return page->controller(); }
    int intradayRequests() const { return session.backend.requestCount(kIntradayPath); }
    // Waits for the rows first, because the rows decide which sparklines are needed; checked the
    // other way round, the sparkline flag could still be false simply because nothing had been
    // asked for yet.
    void waitForLoad()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!controller().loading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller().sparklinesLoading(), 10000);
    }

    // Declaration order matters from here on: the session is built from the clock, the preferences
    // from the directory, and the page context from the session and the preferences. The start
    // time is a Friday at 16:42 in New York, after the regular close.
    ManualClock clock {QDateTime(QDate(2026, 12, 11), QTime(21, 42, 10), Qt::UTC)};
    SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    PageContextFixture pageContext {*session.api, preferences};
    QPointer<QWidget> window = new QWidget;
    MoversScreen *page = nullptr;
    QStringList opened;
};

} // namespace

class MoversPageTest : public QObject {
    Q_OBJECT
private slots:
    // The rows hold one missing price, one lower-case symbol and three equal changes, so each sort
    // below exercises one of these cases.
    void sortingFlipsAndKeepsTiesInServerOrder()
    {
        const QList<MoverStock> rows {mover(QStringLiteral("bbb"), 5, 1),
            mover(QStringLiteral("AAA"), std::nullopt, 2), mover(QStringLiteral("CCC"), 9, 1),
            mover(QStringLiteral("DDD"), 7, 1)};
        // A first sort by price runs from high to low: 9, 7, 5, then the missing price.
        MoverSectionSortState sort = nextMoverSort({}, MoverSortColumn::price);
        QVERIFY(!sort.ascending);
        QCOMPARE(symbolsOf(sortedMoverRows(rows, sort)), QStringList({"CCC", "DDD", "bbb", "AAA"}));
        // Choosing the same column again flips the direction. The missing price now comes first,
        // so it ranks below every number instead of being pinned to the end.
        sort = nextMoverSort(sort, MoverSortColumn::price);
        QCOMPARE(symbolsOf(sortedMoverRows(rows, sort)), QStringList({"AAA", "bbb", "DDD", "CCC"}));
        // A newly chosen symbol column starts from A. Case is ignored, otherwise "bbb" would come
        // after "DDD".
        sort = nextMoverSort(sort, MoverSortColumn::symbol);
        QVERIFY(sort.ascending);
        QCOMPARE(symbolsOf(sortedMoverRows(rows, sort)), QStringList({"AAA", "bbb", "CCC", "DDD"}));
        // Equal changes keep their order whichever way the column runs.
        sort = nextMoverSort({}, MoverSortColumn::changePercent);
        QCOMPARE(symbolsOf(sortedMoverRows(rows, sort)), QStringList({"AAA", "bbb", "CCC", "DDD"}));
        // Ascending is not the descending list reversed: AAA with 2 moves to the end, but the
        // three rows with 1 stay in the order bbb, CCC, DDD.
        QCOMPARE(symbolsOf(sortedMoverRows(rows, sort.copyWith(true))),
            QStringList({"bbb", "CCC", "DDD", "AAA"}));
    }

    void toggleLabelsSavedStateAndCadence()
    {
        // Four rows fit the collapsed section, so there is nothing to expand and the label is
        // empty; the fifth row brings the toggle.
        QCOMPARE(moverToggleLabel(false, 4), QString());
        QCOMPARE(moverToggleLabel(false, 5), QStringLiteral("Show Full Top 5"));
        QCOMPARE(moverToggleLabel(true, 20), QStringLiteral("Show Top 4"));
        MoversData data;
        // With no saved state all three sections open, while a saved but empty state means that
        // the user closed them all. The flag alone tells the two apart, as the set is empty in
        // both cases.
        QCOMPARE(initialExpandedSections(data).size(), 3);
        data.hasSavedExpandedState = true;
        QVERIFY(initialExpandedSections(data).isEmpty());
        data.expandedSections = {QStringLiteral("losers")};
        QCOMPARE(initialExpandedSections(data), QSet<QString>({"losers"}));
        QCOMPARE(expandedSectionsValue({}), QString());
        // QSet has no fixed order, so the saved text must put the keys in an order of its own to
        // be the same every time.
        QCOMPARE(expandedSectionsValue({QStringLiteral("most_active"), QStringLiteral("gainers")}),
            QStringLiteral("gainers,most_active"));
        using std::chrono::seconds;
        // The result counts polls per full sparkline refresh: a poll each second gives 60, a poll
        // each minute gives 1. A zero interval also gives 1, which avoids a division by zero.
        QCOMPARE(ticksPerSparklineRefresh(seconds(1), seconds(60)), 60);
        QCOMPARE(ticksPerSparklineRefresh(seconds(60), seconds(60)), 1);
        QCOMPARE(ticksPerSparklineRefresh(seconds(0), seconds(60)), 1);
        // A symbol in two sections is listed once.
        data.gainers = {mover(QStringLiteral("A"), 1, 1), mover(QStringLiteral("B"), 1, 1)};
        data.mostActive = {mover(QStringLiteral("B"), 1, 1), mover(QStringLiteral("C"), 1, 1)};
        QCOMPARE(visibleMoverSymbols(data, {}, {}), QStringList({"A", "B", "C"}));
    }

    void theSavedSectionsComeBackAndCollapsingEverySectionSavesTheEmptyText()
    {
        MoversPage movers;
        movers.waitForLoad();
        QCOMPARE(movers.controller().expanded().size(), 3);
        QCOMPARE(movers.controller().shownRows(QStringLiteral("gainers")).size(), 20);
        QCOMPARE(movers.page->findChild<KitButton *>(QStringLiteral("toggle-gainers"))->text(),
            QStringLiteral("Show Top 4"));
        for (const QString &key : moverSectionKeys())
            movers.controller().toggleSection(key);
        // Each toggle sends its own save, so three sections make three requests, and only the last
        // one carries the empty text.
        QTRY_COMPARE(
            movers.session.backend.requestsTo(QStringLiteral("/api/v1/preferences")).size(),
            std::size_t(3));
        QCOMPARE(
            movers.session.backend.requestsTo(QStringLiteral("/api/v1/preferences")).back().body,
            QByteArray(R"({"name":"movers_expanded_sections","value":""})"));
        QCOMPARE(movers.controller().shownRows(QStringLiteral("losers")).size(), 4);
        QTRY_COMPARE(movers.page->findChild<KitButton *>(QStringLiteral("toggle-losers"))->text(),
            QStringLiteral("Show Full Top 20"));
    }

    void variantsThatCannotPersistSaveNothing()
    {
        MoversPage movers(false, [](sample::SampleBackend &backend) {
            sample::SampleMovers::of(backend).savedState
                = sample::SampleMovers::SavedState::cannotPersist;
        });
        movers.waitForLoad();
        movers.controller().toggleSection(QStringLiteral("gainers"));
        // A request that must not happen cannot be waited for, so a wrong one gets 200 ms to reach
        // the backend.
        QTest::qWait(200);
        QCOMPARE(movers.session.backend.requestCount(QStringLiteral("/api/v1/preferences")), 0);
    }

    void sparklinesAreFetchedOncePerVisibleSymbol()
    {
        // Without a saved state every section is open, and many stocks show in two of them.
        MoversPage movers;
        movers.waitForLoad();
        const QStringList visible = visibleSymbols(movers.controller());
        // Three open sections of 20 rows make 60, so fewer distinct symbols proves that some stock
        // is in two sections; without that the next check could not show that repeats are fetched
        // once.
        QVERIFY(visible.size() < 60);
        QCOMPARE(movers.intradayRequests(), int(visible.size()));
        // The sample's companies and its smaller listings all have the day's line.
        QTRY_COMPARE(movers.controller().sparklines().size(), visible.size());
        const QString drawn = movers.controller().sparklines().keys().constFirst();
        QTRY_VERIFY(movers.page->findChild<QWidget *>(QStringLiteral("mover-spark-") + drawn));
        // A sort that brings nothing new asks for nothing more.
        movers.controller().changeSort(QStringLiteral("gainers"), MoverSortColumn::rank);
        QTest::qWait(200);
        QCOMPARE(movers.intradayRequests(), int(visible.size()));
    }

    void closedMarketPollsRefetchSparklinesEveryTimeOpenMarketEverySixtieth()
    {
        MoversPage movers(true, [](sample::SampleBackend &backend) {
            sample::SampleMovers::of(backend).savedState
                = sample::SampleMovers::SavedState::savedEmpty;
        });
        movers.waitForLoad();
        QVERIFY(movers.controller().expanded().isEmpty());
        // Polling needs the page to be active, and its interval depends on the market status, so
        // the status has to arrive before the clock is moved.
        movers.page->setActive(true);
        QTRY_VERIFY(movers.pageContext.context.marketStatus.status());
        const int first = movers.intradayRequests();
        movers.clock.advance(std::chrono::seconds(60));
        // One closed-market poll falls due after 60 seconds and fetches every visible line again,
        // which doubles the count.
        QTRY_COMPARE(movers.intradayRequests(), 2 * first);
        QTRY_VERIFY(!movers.controller().sparklinesLoading());

        sample::SampleMarketClock::of(movers.session.backend).setNow(kOpenMorning);
        // Changing the sample's clock tells the page nothing by itself; the refresh fetches the
        // new status.
        MarketStatusSource::of(*movers.session.api).refresh();
        QTRY_VERIFY(movers.pageContext.context.marketStatus.status()->isOpen());
        QTRY_VERIFY(!movers.controller().sparklinesLoading());
        // A poll or fetch still running would blur the counts taken next, so both must have
        // settled.
        QTRY_VERIFY(!movers.controller().pollInFlight());
        // The market's opening polls at once; each poll after it is waited for, and the 60th
        // refetches every visible line.
        int polls = movers.session.backend.requestCount(kMoversPath);
        // The opening poll is number 1 and these 58 ticks are numbers 2 to 59, which leaves number
        // 60 for the advance after the loop.
        for (int tick = 1; tick < 59; ++tick) {
            const int fetched = movers.intradayRequests();
            movers.clock.advance(std::chrono::seconds(1));
            QTRY_VERIFY(movers.session.backend.requestCount(kMoversPath) > polls);
            polls = movers.session.backend.requestCount(kMoversPath);
            // Each answer must be in before the next second passes, or one advance would no longer
            // stand for one poll.
            QTRY_VERIFY(!movers.controller().pollInFlight());
            QTRY_VERIFY(!movers.controller().sparklinesLoading());
            // Only symbols new to the screen are fetched between full refreshes.
            if (tick > 1)
                QVERIFY2(movers.intradayRequests() - fetched
                        < visibleSymbols(movers.controller()).size(),
                    qPrintable(QStringLiteral("tick %1: %2 more")
                                   .arg(tick)
                                   .arg(movers.intradayRequests() - fetched)));
        }
        const int before = movers.intradayRequests();
        const int shown = int(visibleSymbols(movers.controller()).size());
        movers.clock.advance(std::chrono::seconds(1));
        // At least, not exactly: the poll may also bring symbols that were not shown when the
        // count was taken.
        QTRY_VERIFY(movers.intradayRequests() >= before + shown);
    }

    void anUnchangedPollIsSkippedAndAPollClearsAFailedLoad()
    {
        MoversPage movers;
        movers.session.backend.injectFault(kMoversPath, sample::Fault {.status = 503});
        movers.controller().load();
        QTRY_VERIFY(movers.controller().error());
        QVERIFY(movers.page->findChild<FailurePanel *>());
        movers.session.backend.clearFaults();
        movers.controller().setActive(true);
        int changes = 0;
        // Connected only after the failed load, so the counter sees nothing but the polls.
        QObject::connect(
            &movers.controller(), &MoversController::changed, movers.page, [&] { ++changes; });
        movers.controller().poll();
        QTRY_COMPARE(changes, 1);
        QVERIFY(!movers.controller().error());
        QVERIFY(movers.controller().data());
        // The same answer again: nothing is redrawn.
        const int requests = movers.session.backend.requestCount(kMoversPath);
        movers.controller().poll();
        QTRY_COMPARE(movers.session.backend.requestCount(kMoversPath), requests + 1);
        // The backend counts a request before the page has handled its answer, so the answer needs
        // time to arrive before the signal count means anything.
        QTest::qWait(100);
        QCOMPARE(changes, 1);
    }

    void aRowOpensItsStock()
    {
        MoversPage movers;
        movers.waitForLoad();
        const MoverStock first = movers.controller().shownRows(QStringLiteral("losers")).at(0);
        // The object name holds the symbol but not the section, so if the stock is shown twice,
        // either row will do.
        QWidget *row = movers.page->findChild<QWidget *>(QStringLiteral("mover-") + first.symbol);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(movers.opened, QStringList {first.symbol});
    }

    void picturesInBothPalettes()
    {
        const QString folder = outputPath(QStringLiteral("movers")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Declared before the page, so the palette is in place when the widgets are built and
            // is restored only after they are gone.
            PictureDisplayMode palette(mode);
            MoversPage movers(false, [](sample::SampleBackend &backend) {
                sample::SampleMovers::of(backend).savedState
                    = sample::SampleMovers::SavedState::savedEmpty;
            });
            movers.waitForLoad();
            movers.controller().toggleSection(QStringLiteral("gainers"));
            movers.controller().changeSort(
                QStringLiteral("gainers"), MoverSortColumn::changePercent);
            // Opening the gainers brings rows beyond the first four, whose sparklines have to
            // arrive before the picture is taken.
            movers.waitForLoad();
            QTest::qWait(100);
            QVERIFY(movers.window->grab().save(folder
                + (mode == DisplayMode::light ? QStringLiteral("light") : QStringLiteral("dark"))
                + QStringLiteral(".png")));
        }
    }
};

ORVEX_TEST_MAIN(MoversPageTest)
#include "tst_movers_page.moc"
