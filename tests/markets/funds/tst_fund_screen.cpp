/*
 * Runs a fund page in a real window against the sample backend, along with the plain functions
 * that supply its weight strip, texts and column counts. Most page tests build a FundPage, whose
 * constructor returns after the first load, and then act through the controller, clicks or keys.
 * Answers arrive through the event loop, so their effects are awaited with the QTRY macros, while
 * plain checks right after a call demand an immediate effect. Faults injected into the backend
 * produce failed and late answers, and its request log shows what was asked.
 */
#include "app/core/market_aware_poller.h"
#include "app/core/market_status_source.h"
#include "app/markets/funds/fund_card_column.h"
#include "app/markets/funds/fund_cards.h"
#include "app/markets/funds/fund_screen.h"
#include "app/models/number_format.h"
#include "app/stock/page/stock_card_context.h"
#include "app/ui/app_theme.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace orvex;
using namespace orvex::test;

namespace {

// The request log is searched by this route pattern, whereas faults are injected on the path with
// the real symbol.
const QString kHoldingsRoute = QStringLiteral("/api/v1/fund/{symbol}/holdings");

// A fund page in a window of its own over the sample backend.
struct FundPage {
    // Builds the page, shows it and waits until the first load has ended. The callback captures
    // this and writes to opened, so the object has to stay where it was built. Scroll durations of
    // zero let the tests check positions without waiting for an animation.
    explicit FundPage(const QString &symbol, bool initialFavorite = false, int width = 1240)
    {
        screen = std::make_unique<FundScreen>(StockCardContext {.api = *fixture.api},
            MarketStatusSource::of(*fixture.api),
            FundScreenInputs {.stock
                = Stock(Stock::Fields {.symbol = symbol, .name = symbol, .kind = StockKind::etf}),
                .initialFavorite = initialFavorite},
            FundScreenOptions {.onOpenSymbol = [this](const QString &s) { opened.append(s); },
                .jumpMs = 0,
                .keyScrollMs = 0});
        screen->resize(width, 860);
        screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller().loading(), 10000);
        // Runs the event loop a little longer so that layout work posted at the end of the load is
        // done before a test measures anything.
        QTest::qWait(30);
    }

    FundScreenController &controller() const { return screen->controller(); }
    KitButton *showMore() const { return screen->findChild<KitButton *>("fund-show-more"); }
    int cardTop(const QString &id) const
    {
        // The result is relative to the visible area: 0 means the card touches its top edge, and a
        // negative value means it has scrolled above it.
        return screen->column()->section(id)->mapTo(screen->scrollArea()->viewport(), QPoint()).y();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // Without an active window and a focused widget, focusWidget() may be null and the key
        // would have no receiver.
        QApplication::setActiveWindow(screen.get());
        screen->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // The screen works on the fixture's api, so the fixture is declared first: members are
    // destroyed in reverse order, and the screen goes before the backend it uses.
    EndpointFixture fixture;
    QStringList opened;
    std::unique_ptr<FundScreen> screen;
};

FundHolding weighted(const QString &asset, std::optional<double> weight)
{
    return {asset, std::nullopt, weight, std::nullopt};
}

} // namespace

class FundScreenTest : public QObject {
    Q_OBJECT
private slots:
    void stripShowsOnlyPositiveWeightsAndTheRest()
    {
        // 60 and 45 already exceed 100, so no remainder is added; the zero and the missing weight
        // get no segment. Blend runs from 0 for the first to 1 for the last, and the last has no
        // gap after it.
        const QList<FundHolding> whole {
            weighted("A", 60), weighted("B", 0), weighted("C", std::nullopt), weighted("D", 45)};
        const QList<FundStripSegment> full = fundStripSegments(whole);
        QCOMPARE(full.size(), 2);
        QCOMPARE(full[0].blend, 0.0);
        QCOMPARE(full[1].blend, 1.0);
        QVERIFY(full[0].gapAfter && !full[1].gapAfter);
        QCOMPARE(fundStripLegend(whole),
            std::pair(QStringLiteral("Top 2 holdings"), QStringLiteral("Entire fund shown")));

        const QList<FundStripSegment> part = fundStripSegments({weighted("TINY", 0.004)});
        QCOMPARE(part.size(), 2);
        // The flex is the weight times 100, which is 0.4 here and is raised to 1 so the segment
        // does not vanish. The remainder of 99.996 becomes 10000 and prints as 100.00%.
        QCOMPARE(part[0].flex, 1);
        // With one holding there is no last step to blend towards, so the value has to be a plain
        // 0.
        QCOMPARE(part[0].blend, 0.0);
        QVERIFY(part[0].gapAfter);
        // The remainder has no blend of its own, which sets it apart from a holding.
        QCOMPARE(part[1].blend, std::nullopt);
        QCOMPARE(part[1].flex, 10000);
        QCOMPARE(part[1].tooltip, QStringLiteral("Everything else  100.00%"));
        QCOMPARE(
            fundStripLegend({weighted("TINY", 0.004)}).second, QStringLiteral("Everything else"));
    }

    void cardTextsAndColumns()
    {
        QCOMPARE(fundShowMoreLabel(475), QStringLiteral("Show more (475 remaining)"));
        // An unknown total of 0 falls back to the general wording.
        QCOMPARE(fundHoldingsSubtitle(0, {weighted("A", 10)}), QStringLiteral("By weight"));
        // The weights add up to 12.25, which rounds up to 12.3.
        QCOMPARE(fundHoldingsSubtitle(500, {weighted("A", 10), weighted("B", 2.25)}),
            QStringLiteral("500 positions · the top 2 are 12.3% of the fund"));
        QCOMPARE(fundHoldingsSubtitle(500, {}), QString());
        QCOMPARE(fundFactsColumns(899), 3);
        QCOMPARE(fundFactsColumns(900), 6);
        QCOMPARE(fundFactsColumns(599), 2);
        // Neither entry has a positive weight, and the shares must come out as 0.0 rather than
        // NaN.
        FundAllocationList empty({{"Tech", std::nullopt}, {"Energy", 0.0}});
        QCOMPARE(empty.shares(), QList<double>({0.0, 0.0}));
    }

    // Both pages open as favorites, so a flag that ends up false can only have been cleared by the
    // answer.
    void favoriteFollowsOnlyAnAnswerThatCarriesIt()
    {
        // The dividend fund's answer has no "favorited": the shell's flag stays.
        FundPage silent("ODIV", true);
        QVERIFY(silent.controller().favorite());
        // The total market fund's says false, which clears a starred opening.
        FundPage says("OTMF", true);
        QVERIFY(!says.controller().favorite());
    }

    void firstQuoteWarningShowsUntilAPollSucceeds()
    {
        FundPage page("OTEC");
        // No fault is injected here: the sample backend itself fails the first quote for this
        // symbol.
        QTRY_VERIFY(page.controller().quoteWarning().has_value());
        QCOMPARE(page.screen->findChild<QWidget *>("stock-refresh")->toolTip(),
            QStringLiteral("Quote unavailable. Refresh to retry."));
        page.controller().pollQuote();
        QTRY_VERIFY(!page.controller().quoteWarning());
        QVERIFY(page.controller().stock().price());
        // Texts are compared with formatted controller values, so the test does not depend on the
        // sample figures.
        QCOMPARE(page.screen->findChild<StyledText *>("fund-price")->text(),
            money(page.controller().stock().price()));
        QCOMPARE(page.screen->findChild<StyledText *>("fund-name")->text(),
            page.controller().stock().name());
        QVERIFY(page.screen->findChild<StyledText *>("fund-eyebrow")->text().startsWith("ETF"));
        QWidget *volume = page.screen->findChild<QWidget *>("stock-volume-pill");
        QVERIFY(volume->isVisible());
        QCOMPARE(volume->toolTip(),
            QStringLiteral("Volume: ") + formatVolume(page.controller().stock().volume()));
        // The same quote again changes nothing on screen.
        QSignalSpy changes(&page.controller(), &FundScreenController::changed);
        page.controller().pollQuote();
        // The three requests are the one from opening, the retry above and this repeat.
        QTRY_COMPARE(
            page.fixture.backend.requestsTo("/api/v1/stocks/{symbol}/quote").size(), size_t(3));
        // The request is logged before its answer has been handled, so a count of 0 checked at
        // once would prove nothing.
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
    }

    void showMorePagesByTheLoadedCount()
    {
        FundPage page("OTMF");
        QCOMPARE(page.controller().holdings().size(), 10);
        QCOMPARE(page.controller().holdingsCount(), 500);
        QCOMPARE(page.showMore()->text(), QStringLiteral("Show more (490 remaining)"));
        page.showMore()->click();
        // These checks run before the event loop does, so the click itself must change the label
        // and disable the button. That keeps a second click from asking for the same rows again.
        QCOMPARE(page.showMore()->text(), QStringLiteral("Loading…"));
        QVERIFY(!page.showMore()->isEnabled());
        QTRY_COMPARE(page.controller().holdings().size(), 20);
        // The offset is the number of rows already loaded.
        QCOMPARE(page.fixture.lastTo(kHoldingsRoute).query, QStringLiteral("offset=10&limit=10"));
        QCOMPARE(page.showMore()->text(), QStringLiteral("Show more (480 remaining)"));
        QCOMPARE(page.screen->column()->holdingsTable()->rowCount(), 20);
        // A holding opens its own page.
        QTest::mouseClick(page.screen->findChild<QWidget *>("fund-holding-ORCD"), Qt::LeftButton);
        QCOMPARE(page.opened, QStringList {"ORCD"});
    }

    void aFailedPageKeepsTheRowsAndTheButton()
    {
        FundPage page("OTMF");
        // The fault is set after the page has loaded, so it hits only the request for more rows.
        page.fixture.backend.injectFault(QStringLiteral("/api/v1/fund/OTMF/holdings"),
            {.status = 503, .code = "unavailable", .sentence = "Holdings are being refreshed."});
        page.showMore()->click();
        QTRY_VERIFY(page.controller().holdingsError().has_value());
        auto *error = page.screen->findChild<QWidget *>("fund-holdings-error");
        QVERIFY(error->isVisible());
        QVERIFY(page.showMore()->isVisible() && page.showMore()->isEnabled());
        QCOMPARE(page.controller().holdings().size(), 10);
        page.fixture.backend.clearFaults();
        // The failure left ten rows, so the retry asks for the same offset and ends at twenty. The
        // error widget found earlier is kept and only hidden.
        page.showMore()->click();
        QTRY_COMPARE(page.controller().holdings().size(), 20);
        QVERIFY(!error->isVisible());
    }

    void aPageOfAnOlderLoadIsDropped()
    {
        FundPage page("OTMF");
        page.fixture.backend.injectFault(QStringLiteral("/api/v1/fund/OTMF/holdings"),
            {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        // The order matters: the request for more rows belongs to the load that the next line
        // replaces. Its late answer must not add ten rows to the new list.
        page.controller().loadMoreHoldings();
        page.controller().load();
        QTRY_VERIFY(!page.controller().loading());
        QTRY_COMPARE(page.fixture.backend.requestsTo(kHoldingsRoute).size(), size_t(1));
        // 400 ms outlasts the delay of 300 ms, so the old answer has had time to arrive.
        QTest::qWait(400);
        QCOMPARE(page.controller().holdings().size(), 10);
        // The new load must also end the loading state of the dropped request, or the button would
        // stay blocked.
        QVERIFY(!page.controller().loadingMore());
    }

    void theQuotePollsOnlyWhileThePageIsActive()
    {
        FundPage page("OTMF");
        // Showing the page does not start polling; only setActive does.
        QVERIFY(!page.controller().poller().isRunning());
        page.screen->setActive(true);
        QVERIFY(page.controller().poller().isRunning());
        page.screen->setActive(false);
        QVERIFY(!page.controller().poller().isRunning());
    }

    void sectorsAndCountriesSitSideBySideFrom996()
    {
        FundPage page("OTMF", false, 1100);
        // The column sits inside the scroll view's padding and bar.
        for (const auto &[width, side] : {std::pair(995, false), std::pair(996, true)}) {
            page.screen->column()->resize(width, page.screen->column()->height());
            // The column is resized directly, and the arrangement must follow before the event
            // loop runs again.
            QCOMPARE(page.screen->column()->sideBySide(), side);
        }
    }

    void tabsJumpAndStayGluedWhileCardsAboveGrow()
    {
        FundPage page("OTMF");
        page.screen->scrollToSection("holdings");
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("holdings"));
        // The section id changes at once, but the position may need a layout pass, so it is
        // awaited with one pixel of tolerance.
        QTRY_VERIFY(std::abs(page.cardTop("holdings")) <= 1);
        // The about card grows: the holdings card stays at the top.
        page.screen->column()->section("about")->setMinimumHeight(900);
        QTRY_VERIFY(std::abs(page.cardTop("holdings")) <= 1);
        // The jump target outlives the scroll itself, which lets the page return to that card when
        // the layout above it changes.
        QCOMPARE(page.screen->programmaticTarget(), QStringLiteral("holdings"));

        page.screen->scrollToSection("countries");
        // J on the last section and K on the first have nowhere to go and must not wrap around.
        page.press(Qt::Key_J);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("countries"));
        page.screen->scrollToSection("chart");
        page.press(Qt::Key_K);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        page.press(Qt::Key_J);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("facts"));

        // A focused text field takes the letter for itself: it shows "j" and the section does not
        // move.
        auto *field = new QLineEdit(page.screen.get());
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_J);
        QCOMPARE(field->text(), QStringLiteral("j"));
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("facts"));
    }

    void scrollSpyReachesTheLastSectionInTheEndZone()
    {
        FundPage page("OTMF");
        QScrollBar *bar = page.screen->scrollArea()->verticalScrollBar();
        // Without enough scroll range, the positions 20 and 60 before the end would not be
        // separate cases.
        QVERIFY(bar->maximum() > 100);
        bar->setValue(20);
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        // The last card may be too short to reach the top of the view, so it has to become active
        // already 60 pixels before the end.
        bar->setValue(bar->maximum() - 60);
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("countries"));
    }

    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The palette is global, so it is set before the page is built and put back to light
            // after the loop.
            setCurrentPalette(brightness);
            const QString suffix = brightness == Brightness::dark ? "dark" : "light";
            FundPage page("OTMF");
            const AppTheme theme = buildAppTheme(brightness);
            page.screen->setPalette(theme.palette);
            page.screen->setFont(theme.font);
            page.showMore()->click();
            QTRY_COMPARE(page.controller().holdings().size(), 20);
            QTest::qWait(1500);
            // save() returns false when it cannot write, so the folder has to exist beforehand.
            QVERIFY(page.screen->grab().save(folder + "/fund-top-" + suffix + ".png"));
            page.screen->scrollToSection("holdings");
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/fund-holdings-" + suffix + ".png"));
            page.screen->scrollToSection("countries");
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/fund-allocations-" + suffix + ".png"));
        }
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(FundScreenTest)
#include "tst_fund_screen.moc"
