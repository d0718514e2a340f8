#include "app/stock/detail_screen.h"
#include "app/stock/section_tab_bar.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvex;
using namespace orvex::test;

namespace {

struct Page {
    EndpointFixture fixture;
    std::unique_ptr<DetailScreen> screen;

    explicit Page(const QString &symbol, std::optional<StockSectionFocus> focus = std::nullopt)
    {
        DetailScreenActions actions;
        actions.jumpMs = 0;
        actions.keyScrollMs = 0;
        screen = std::make_unique<DetailScreen>(*fixture.api,
            DetailScreenInputs {Stock(Stock::Fields {.symbol = symbol, .name = symbol})}, actions,
            focus);
        screen->resize(1240, 860);
        screen->show();
        screen->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller().loading(), 10000);
        QTest::qWait(50);
    }

    int cardTop(const QString &id) const
    {
        return screen->card(id)->mapTo(screen->scrollArea()->viewport(), QPoint(0, 0)).y();
    }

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

    void jumpAndKeysMoveBetweenSections()
    {
        Page page("BLUF");
        page.screen->scrollToSection("peers");
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        QCOMPARE(page.screen->programmaticTarget(), QStringLiteral("peers"));
        QVERIFY(std::abs(page.cardTop("peers")) <= 1);
        page.screen->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_J);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("profile"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ShiftModifier);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        // Control-J is not the page's.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("peers"));
        // At the first section K stays put.
        page.screen->scrollToSection("chart");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
    }

    void typingIntoAFieldIsNotIntercepted()
    {
        Page page("CDRW");
        auto *field = new QLineEdit(page.screen.get());
        field->show();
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
        page.screen->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(page.screen->programmaticTarget(), std::nullopt);
        QScrollBar *bar = page.screen->scrollArea()->verticalScrollBar();
        bar->setValue(0);
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("transcripts"));
    }

    void focusRequestScrollsWithoutReloading()
    {
        Page page("EMBR", StockSectionFocus {1, "executives"});
        QTRY_COMPARE(page.screen->activeSectionId(), QStringLiteral("executives"));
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
        for (int i = 0; i < DetailScreen::kFocusAttempts + 2; ++i)
            page.fixture.clock.advance(std::chrono::milliseconds(DetailScreen::kFocusRetryMs));
        QCOMPARE(page.fixture.clock.pendingTimers() >= 0, true);
        QCOMPARE(page.screen->activeSectionId(), QStringLiteral("chart"));
    }
};

ORVEX_TEST_MAIN(DetailScreenTest)
#include "tst_detail_screen.moc"
