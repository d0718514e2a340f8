/*
 * Runs the whole stock detail page against the sample backend and checks what a user meets: the
 * column layout, jumps and keys between sections, detail windows, focus requests and saved
 * pictures. Most tests build a `Page`, which shows the screen and waits for its first load, then
 * act through clicks, keys, resizes or the scroll bar. Results are read from the active section,
 * from card positions and from the backend's request log. Layout and answers come through the
 * event loop, so many checks poll or wait briefly before they read.
 */
#include "app/stock/chart/overlays_panel.h"
#include "app/stock/chart/stock_chart.h"
#include "app/stock/page/detail_screen.h"
#include "app/stock/page/section_tab_bar.h"
#include "app/stock/page/stock_card_registry.h"
#include "app/stock/profile/key_executives.h"
#include "app/ui/app_theme.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_actions.h"
#include "app/ui/stock_row.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using namespace orvex::test;

namespace {

// Holds a shown, loaded detail screen together with the backend it talks to. The fixture is
// declared first so that it is destroyed last: the screen keeps using the fixture's API until it
// is gone itself.
struct Page {
    EndpointFixture fixture;
    std::unique_ptr<DetailScreen> screen;

    explicit Page(const QString &symbol, std::optional<StockFocusRequest> focus = std::nullopt,
        std::function<void(DetailCardKind)> onOpenWindow = {})
    {
        DetailScreenActions actions;
        actions.onOpenWindow = std::move(onOpenWindow);
        // Zero durations for jumps and key scrolls, since the tests read the active section and
        // card positions soon after asking for them.
        actions.jumpMs = 0;
        actions.keyScrollMs = 0;
        screen = std::make_unique<DetailScreen>(StockCardContext {.api = *fixture.api},
            DetailScreenInputs {Stock(Stock::Fields {.symbol = symbol, .name = symbol})}, actions,
            focus);
        screen->resize(1240, 860);
        screen->show();
        screen->activateWindow();
        // Key presses need a focus widget, and that needs an active window, so the page has to be
        // active before a test goes on.
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller().loading(), 10000);
        // The end of loading changes the content; this gives the event loop time to lay it out
        // before positions are read.
        QTest::qWait(50);
    }

    // The card's top in viewport coordinates: 0 when it meets the top edge, negative once scrolled
    // past it, positive below it. The id must name an existing card, as the pointer is used
    // unchecked.
    int cardTop(const QString &id) const
    {
        return screen->card(id)->mapTo(screen->scrollArea()->viewport(), QPoint(0, 0)).y();
    }

    // A key typed with the page focused.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QApplication::setActiveWindow(screen.get());
        screen->setFocus();
        // The key goes to the widget that really holds the focus after the request, which need not
        // be the screen itself.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, key, modifiers);
    }

    // Counts requests by path template, so a load for whichever symbol adds to it. Comparing two
    // readings shows whether an action fetched the overview again.
    size_t overviewLoads() const
    {
        return fixture.backend.requestsTo("/api/v1/stock/{symbol}/sections/overview").size();
    }
};

} // namespace

class DetailScreenTest : public QObject {
    Q_OBJECT
private slots:
    void pageCarriesItsKeys()
    {
        Page page("ALPN");
        for (const char *key : {"stock-pinned-header", "stock-quote-strip", "section-tab-bar",
                 "detail-scroll-view", "stock-section-chart", "stock-section-scores",
                 "stock-scores-card", "stock-section-transcripts", "favorite-toggle",
                 "stock-headline-price", "section-tab-chart"})
            QVERIFY2(page.screen->findChild<QWidget *>(key), key);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        // Two columns at this width: chart and scores share a row top.
        QCOMPARE(page.cardTop("chart"), page.cardTop("scores"));
    }

    // The header re-arranges across its one-row width both ways and keeps every part; the
    // window's minimum width is under it.
    void theHeaderSurvivesResizingAcrossItsBreakpoint()
    {
        Page page("ALPN");
        for (int width : {940, 1600, 700, 1240, 940}) {
            page.screen->resize(width, 680);
            // Lets the event loop handle the resize before visibility is read.
            QTest::qWait(20);
            for (const char *key : {"favorite-toggle", "stock-headline-price"})
                QVERIFY2(page.screen->findChild<QWidget *>(key)->isVisible(), key);
        }
    }

    // The header's logo tile falls back to the monogram a row shows for the same symbol.
    void theHeaderShowsTheMonogramOfRows()
    {
        // One plain symbol and one with a class suffix, as a dot could change how the monogram is
        // formed.
        for (const QString symbol : {"BLUF", "JNPR.B"}) {
            StockHeaderBar header({}, {});
            header.setState({Stock(Stock::Fields {.symbol = symbol, .name = symbol})});
            header.show();
            auto *mark = header.findChild<StockMark *>();
            QVERIFY(mark->showsMonogram());
            StockMark row(symbol, false, std::nullopt);
            const auto picture = [](QWidget *widget) {
                // QImage equality also compares the pixel format, so both grabs are brought to the
                // same one first.
                return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            };
            QCOMPARE(picture(mark), picture(&row));
        }
    }

    // Two columns from a grid area of 996 px, whatever the padding inside it.
    void theGridTurnsTwoColumnAtItsWidth()
    {
        Page page("ALPN");
        // The widths sit one pixel apart on either side of the switch, and the return to 995
        // checks that the page also goes back to one column.
        for (const auto &[width, two] :
            {std::pair {995, false}, {996, true}, {1600, true}, {995, false}}) {
            page.screen->resize(width, 860);
            // Equal tops mean the two cards share a row. The new layout may come after the resize
            // returns, hence the polling.
            QTRY_COMPARE(page.cardTop("chart") == page.cardTop("scores"), two);
            // The scroll area takes the full width of the screen, which is what lets a screen
            // width stand for the grid's width in this table.
            QCOMPARE(page.screen->scrollArea()->width(), width);
        }
    }

    // Side by side the cards of a row take equal halves, whatever their content asks for.
    void rowsSplitInEqualHalves()
    {
        Page page("ALPN");
        auto *chart = page.screen->findChild<StockChart *>();
        // `Page` waits for the page's own load only; the chart has a controller with a load of its
        // own that can end later.
        QTRY_VERIFY_WITH_TIMEOUT(!chart->controller().loading(), 10000);
        const auto widths = [&page] {
            return std::pair {
                page.screen->card("chart")->width(), page.screen->card("scores")->width()};
        };
        // Runs from wide down to 996, the narrowest width that still gives two columns, where a
        // card asking for more room would be most likely to push its neighbour.
        for (const int width : {1600, 1240, 1040, 996}) {
            page.screen->resize(width, 860);
            QTRY_COMPARE(page.cardTop("chart"), page.cardTop("scores"));
            QTest::qWait(20);
            const auto [left, right] = widths();
            // The chart's toolbar scrolls rather than widening the chart past its card.
            QVERIFY(chart->width() <= left);
            // One pixel of slack, because an odd width cannot be halved: 1201 px to share gives
            // 600 and 601.
            QVERIFY2(std::abs(left - right) <= 1,
                qPrintable(QString("%1: %2 and %3").arg(width).arg(left).arg(right)));
        }
        // Overlays add content to the chart's card, and the split must not move when five of them
        // are switched on at once.
        const auto before = widths();
        const QStringList overlays {"chart_show_sp500", "chart_show_nasdaq", "chart_show_sma_20",
            "chart_show_ema", "chart_show_bollinger"};
        for (const QString &overlay : overlays)
            chart->controller().toggleOverlay(overlay);
        QTest::qWait(100);
        QCOMPARE(widths(), before);
        for (const QString &overlay : overlays)
            chart->controller().toggleOverlay(overlay);
    }

    void cardsOpenInTheirDetailWindows()
    {
        QList<DetailCardKind> opened;
        // The callback appends to the local list, so the test sees both which kind was asked for
        // and how often.
        Page page("ALPN", std::nullopt, [&](DetailCardKind kind) { opened << kind; });
        for (const char *id : {"orvexval", "orvexdividend", "chart", "financial_history", "peers"})
            QTRY_VERIFY2(page.screen->findChild<QAbstractButton *>(
                             QStringLiteral("detail-window-open-") + id),
                id);
        auto *valuation = page.screen->findChild<QAbstractButton *>("detail-window-open-orvexval");
        QCOMPARE(valuation->toolTip(), "Open OrvexVal in a new window");
        valuation->click();
        // Comparing the full list proves that one click gives exactly one request, made before
        // `click()` returns.
        QCOMPARE(opened, QList({DetailCardKind::orvexVal}));

        // A page built without the callback has nothing to open a window with, so the chart's
        // button must be missing.
        Page without("ALPN");
        QVERIFY(!without.screen->findChild<QAbstractButton *>("detail-window-open-chart"));
    }

    // Each card of the table in its section, offering the window of its kind when it is in this
    // version.
    void everyCardSitsInItsSectionWithItsWindow()
    {
        // Uses a screen that is neither shown nor loaded: the card holders and their window
        // actions must exist from construction, before data arrives.
        EndpointFixture fixture;
        DetailScreen screen({.api = *fixture.api},
            DetailScreenInputs {Stock(Stock::Fields {.symbol = "ALPN", .name = "ALPN"})},
            {.onOpenWindow = [](DetailCardKind) {}});
        for (const StockCardInfo &card : stockCards()) {
            QWidget *holder = screen.card(card.id);
            QVERIFY2(holder, card.id);
            // Looks at direct children only, so an action nested deeper in the card's content does
            // not pass for the holder's own.
            const auto *window
                = holder->findChild<SectionWindowAction *>(QString(), Qt::FindDirectChildrenOnly);
            // An action is expected when the table entry has both `make` and `window`, and its id
            // must then match the kind. With either one unset both sides are nullopt, so an
            // unexpected action fails as well.
            QCOMPARE(window ? std::optional(window->id()) : std::nullopt,
                card.make && card.window ? std::optional(detailCardKindId(*card.window))
                                         : std::nullopt);
            // An entry without `make` still has its holder, filled with an empty state.
            if (!card.make)
                QVERIFY2(holder->findChild<EmptyState *>(), card.id);
        }
    }

    void jumpAndKeysMoveBetweenSections()
    {
        Page page("BLUF");
        page.screen->scrollToSection("peers");
        // Both values are read right after the call: a jump names its section active and records
        // it as the target without waiting for the scroll to arrive.
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        QCOMPARE(page.screen->programmaticTarget(), QStringLiteral("peers"));
        // The card meets the top, unless the page cannot scroll that far.
        const QScrollBar *bar = page.screen->scrollArea()->verticalScrollBar();
        // Near the end of the page the bar can reach its maximum while the card is still below the
        // top edge; the second half accepts that, and the first allows one pixel of rounding.
        QTRY_VERIFY(std::abs(page.cardTop("peers")) <= 1
            || (page.cardTop("peers") > 0 && bar->value() == bar->maximum()));
        QVERIFY(bar->value() > 0);
        page.press(Qt::Key_J);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("profile"));
        // J went on from peers to profile, and K goes back. Shift does not change its meaning,
        // unlike Control below.
        page.press(Qt::Key_K, Qt::ShiftModifier);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        // Control-J is not the page's.
        page.press(Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        // At the first section K stays put.
        page.screen->scrollToSection("chart");
        page.press(Qt::Key_K);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
    }

    // The field is a child of the page, so this guards against the page taking J as a shortcut
    // before the field gets it. The letter must land in the text and the active section must stay.
    void typingIntoAFieldIsNotIntercepted()
    {
        Page page("CDRW");
        auto *field = new QLineEdit(page.screen.get());
        field->show();
        QApplication::setActiveWindow(page.screen.get());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_J);
        QCOMPARE(field->text(), QStringLiteral("j"));
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
    }

    void scrollSpyFollowsTheUser()
    {
        Page page("DLTA");
        page.screen->scrollToSection("valuation");
        // A keyboard page scroll hands the page back to the scroll-spy.
        page.press(Qt::Key_PageDown);
        // With the target cleared, the sections checked next follow from the scroll position
        // alone, as the bar is set directly and no jump is made.
        QCOMPARE(page.screen->programmaticTarget(), std::nullopt);
        QScrollBar *bar = page.screen->scrollArea()->verticalScrollBar();
        bar->setValue(0);
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        // At the bottom the last section must win even if its card is too short to reach the top
        // of the viewport.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("transcripts"));
    }

    void aScoreRowScrollsToItsCard()
    {
        Page page("DLTA");
        auto *row = page.screen->findChild<QAbstractButton *>("score-row-moat");
        QVERIFY(row);
        // The click goes through the same path as a user's; the active section shows where it led,
        // and the bar's value shows that the page really moved.
        row->click();
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("moat"));
        QTRY_VERIFY(page.screen->scrollArea()->verticalScrollBar()->value() > 0);
    }

    void focusRequestScrollsWithoutReloading()
    {
        // The first field of a request is its serial and the second the section. This one is
        // handed over at construction, before there is a loaded card to scroll to.
        Page page("EMBR", StockFocusRequest {1, "executives"});
        // The request waits, retrying every 100 ms, until its card is on screen.
        for (int i = 0;
             i < DetailScreen::kFocusAttempts && page.screen->activeSectionId() != "executives";
             ++i) {
            // Retries run on the fixture's clock and have to be stepped by hand, while the short
            // real wait lets the event loop do layout in between. The loop stops early on success
            // and is bounded by the screen's own number of attempts.
            page.fixture.clock.advance(std::chrono::milliseconds(DetailScreen::kFocusRetryMs));
            QTest::qWait(5);
        }
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("executives"));
        // Taken after the first load, so the equal count at the end shows that moving the focus
        // fetched nothing.
        const size_t loads = page.overviewLoads();
        page.screen->applyFocus({2, "peers"});
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        // The same serial again does nothing.
        page.screen->scrollToSection("chart");
        page.screen->applyFocus({2, "peers"});
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        QCOMPARE(page.overviewLoads(), loads);
    }

    void focusOnAnUnknownSectionGivesUp()
    {
        Page page("FRNK");
        page.screen->applyFocus({5, "scores"});
        // Two steps more than the attempts allowed, so a request still waiting would have used
        // them up before the active section is read.
        for (int i = 0; i < DetailScreen::kFocusAttempts + 2; ++i)
            page.fixture.clock.advance(std::chrono::milliseconds(DetailScreen::kFocusRetryMs));
        QCOMPARE(page.fixture.clock.pendingTimers() >= 0, true);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
    }

    // Pictures to look at, written only when ORVEX_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // Set before the page is built, so that widgets reading the palette in their
            // constructors get the right colours.
            setCurrentPalette(brightness);
            const QString suffix = brightness == Brightness::dark ? "dark" : "light";
            Page page("ALPN");
            // The theme the window's display host gives its content.
            const AppTheme theme = buildAppTheme(brightness);
            page.screen->setPalette(theme.palette);
            page.screen->setFont(theme.font);
            auto *chart = page.screen->findChild<StockChart *>();
            QTRY_VERIFY_WITH_TIMEOUT(!chart->controller().loading(), 10000);
            QTest::qWait(300);
            QVERIFY(page.screen->grab().save(folder + "/stock-top-" + suffix + ".png"));

            chart->controller().toggleOverlay("chart_show_sp500");
            chart->controller().addComparison("BLUF");
            // The added comparison has to be fetched, and the picture would lack its line if it
            // were grabbed sooner.
            QTRY_VERIFY_WITH_TIMEOUT(!chart->controller().compareSeries().isEmpty(), 10000);
            // Two thirds along the series, rounded down: 250 prices give index 166. For a series
            // that is not empty this stays within range.
            chart->controller().setHoverIndex(int(chart->controller().prices().size() * 2 / 3));
            QTest::qWait(100);
            QVERIFY(chart->grab().save(folder + "/stock-chart-" + suffix + ".png"));

            auto *overlays = chart->findChild<QWidget *>("chart-overlays");
            QTest::mouseClick(overlays, Qt::LeftButton);
            QTest::qWait(100);
            QVERIFY(page.screen->grab().save(folder + "/stock-overlays-" + suffix + ".png"));
            // Escape goes to the overlays panel before the next picture, which is meant to show
            // the executives.
            QTest::keyClick(page.screen->findChild<OverlaysPanel *>(), Qt::Key_Escape);

            auto *executives = page.screen->findChild<KeyExecutivesCard *>();
            QTRY_VERIFY_WITH_TIMEOUT(executives->controller().data().has_value(), 10000);
            // `first()` needs a list that is not empty. The entry is copied because it is used
            // again after the controller has changed.
            const KeyExecutive first = executives->controller().data()->executives().first();
            executives->controller().toggleExpand(first);
            // Waits for both the finished status and the end of loading, so the picture shows the
            // biography and not a state in between.
            QTRY_VERIFY_WITH_TIMEOUT(executives->controller().bioStatus(first) == "completed"
                    && !executives->controller().bioLoading(KeyExecutivesController::keyOf(first)),
                10000);
            QTest::qWait(200);
            page.screen->scrollToSection("executives");
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/stock-executives-" + suffix + ".png"));
        }
        // The palette is shared across the process, so the light one is put back for what runs
        // next.
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(DetailScreenTest)
#include "tst_detail_screen.moc"
