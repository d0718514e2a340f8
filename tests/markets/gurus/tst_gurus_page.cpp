/*
 * Checks the gurus page from its plain rules up to the shown screen. The first slots call the
 * layout, filter, sort and text functions with small inline documents. The others build a
 * GurusPage, which waits for the first load, and then select managers, go back, reload and filter,
 * looking at controller state and widgets together. Injected faults and delays put answers in an
 * awkward order, and the request log shows when the cache was used.
 */
#include "app/markets/gurus/guru_cards.h"
#include "app/markets/gurus/gurus_controller.h"
#include "app/markets/gurus/gurus_rules.h"
#include "app/markets/gurus/gurus_screen.h"
#include "app/ui/app_theme.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/models/json_fixture.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace orvex;
using namespace orvex::test;

namespace {

Guru guruOf(const QString &document)
{
    return Guru::fromJson(jsonObject(document));
}

QStringList slugs(const QList<Guru> &gurus)
{
    QStringList names;
    for (const Guru &guru : gurus)
        names.append(guru.slug());
    return names;
}

// The gurus page over the sample backend, shown.
struct GurusPage {
    GurusPage()
    {
        // The callback records only the symbol and ignores its second argument. It captures this,
        // so the object must not move after construction.
        screen = std::make_unique<GurusScreen>(*fixture.api,
            [this](const QString &symbol, const QString &) { opened.append(symbol); });
        screen->resize(1240, 860);
        screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller().loading(), 10000);
    }
    GurusController &controller() const { return screen->controller(); }
    // Counts the detail requests sent for one manager, which is how the tests tell a cached
    // opening from a fetched one.
    size_t detailRequests(const QString &slug) const
    {
        return fixture.backend.requestsTo("/api/v1/gurus/" + slug + "/page").size();
    }

    // Declared before the screen, and therefore destroyed after it, because the screen holds on to
    // the fixture's api.
    EndpointFixture fixture;
    QStringList opened;
    std::unique_ptr<GurusScreen> screen;
};

} // namespace

class GurusPageTest : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowTheWidth()
    {
        QCOMPARE(gurus::cardColumns(1000), 3);
        // Three columns have two gaps between them: (1000 - 2 * 14) / 3 = 324. A single column has
        // no gap and keeps its full width.
        QCOMPARE(gurus::itemWidth(1000, 3, 14), 324.0);
        QCOMPARE(gurus::cardColumns(560), 2);
        QCOMPARE(gurus::cardColumns(250), 1);
        QCOMPARE(gurus::itemWidth(250, 1, 14), 250.0);
        QCOMPARE(gurus::tileColumns(459), 1);
        QCOMPARE(gurus::tileColumns(460), 2);
        QCOMPARE(gurus::tileColumns(700), 4);
    }

    void filterAndSort()
    {
        const QList<Guru> all {
            guruOf(R"({"slug":"a","name":"Alpha Capital","aum_approx":5,"top5_weight_pct":40})"),
            guruOf(R"({"slug":"b","name":"beta partners","short_name":"Bea","aum_approx":9})"),
            guruOf(R"({"slug":"c","name":"Gamma","description":"Deep value capital ",
                       "aum_approx":5,"top5_weight_pct":70})"),
        };
        // The filter ignores case and also searches the description: a matches by name, c by
        // description. Both have assets of 5, so they stay in input order.
        QCOMPARE(slugs(gurus::filteredAndSorted(all, "CAPITAL", "aum")), QStringList({"a", "c"}));
        // Trailing blanks are part of the filter.
        QCOMPARE(slugs(gurus::filteredAndSorted(all, "capital ", "aum")), QStringList {"c"});
        // Equal assets keep the server's order.
        QCOMPARE(slugs(gurus::filteredAndSorted(all, "", "aum")), QStringList({"b", "a", "c"}));
        // The manager without a concentration figure goes last.
        QCOMPARE(slugs(gurus::filteredAndSorted(all, "", "concentration")),
            QStringList({"c", "a", "b"}));
        // A case-sensitive order by name would put the lowercase "beta partners" behind "Gamma".
        QCOMPARE(slugs(gurus::filteredAndSorted(all, "", "name")), QStringList({"a", "b", "c"}));
    }

    void figures()
    {
        // A year without a quarter is not enough, so the general text is used.
        QCOMPARE(gurus::latestFilingQuarter(std::nullopt, {guruOf(R"({"latest_year":2024})")}),
            QStringLiteral("13F Season"));
        // The empty consensus and the first manager offer no quarter, so the second manager
        // supplies it.
        QCOMPARE(gurus::latestFilingQuarter(ConsensusPayload::empty(),
                     {guruOf(R"({"latest_year":2024})"),
                         guruOf(R"({"latest_year":2025,"latest_quarter":2})")}),
            QStringLiteral("Q2 2025"));
        // Four names are written out and the other two are only counted.
        QCOMPARE(gurus::topHolders({"A", "B", "C", "D", "E", "F"}),
            QStringLiteral("A, B, C, D, +2 more"));
        // 24 repeated entries, each with its own comma, plus a final one without make 25 holdings
        // and a valid array.
        const QString holdings
            = R"("holdings":[)" + QString(R"({"symbol":"X"},)").repeated(24) + R"({"symbol":"Y"}])";
        // A total of 0 is replaced by the number of holdings present; a real total such as 120 is
        // shown as given.
        QCOMPARE(gurus::holdingsCountBadge(guruOf("{" + holdings + R"(,"holdings_total":0})")),
            QStringLiteral("25 OF 25"));
        QCOMPARE(gurus::holdingsCountBadge(guruOf("{" + holdings + R"(,"holdings_total":120})")),
            QStringLiteral("25 OF 120"));
        QCOMPARE(gurus::actionTone(QStringLiteral("new")), gurus::ActionTone::positive);
        QCOMPARE(gurus::actionTone(QStringLiteral("Sold")), gurus::ActionTone::negative);
        QCOMPARE(gurus::actionTone(QStringLiteral("hold")), gurus::ActionTone::muted);
        // An empty action has no tone at all, which differs from the muted tone of "hold".
        QCOMPARE(gurus::actionTone(QString()), gurus::ActionTone::none);
    }

    void overlappingRefreshesLandOnce()
    {
        GurusPage page;
        QCOMPARE(page.controller().gurus().size(), 12);
        // Two loads are started before either can finish. Afterwards the list must still hold 12
        // managers, not 24, and loading must have ended for both.
        page.controller().load();
        page.controller().load();
        QVERIFY(page.controller().loading());
        QTRY_VERIFY(!page.controller().loading());
        QCOMPARE(page.controller().gurus().size(), 12);
        QVERIFY(!page.controller().error());
    }

    void aFailedConsensusLeavesTheManagers()
    {
        GurusPage page;
        // A default fault is enough to make the request fail.
        page.fixture.backend.injectFault("/api/v1/gurus/consensus", {});
        page.controller().load();
        QTRY_VERIFY(!page.controller().loading());
        QCOMPARE(page.controller().gurus().size(), 12);
        // After the failure the consensus is present but empty, so it can be read without an error
        // state.
        QVERIFY(page.controller().consensus()->consensusStocks().isEmpty());
        // The consensus fault is still in place; what changes is that the manager list now fails
        // too. Only this second failure reaches the page as an error, with the backend's sentence
        // unchanged.
        page.fixture.backend.injectFault("/api/v1/gurus", {.sentence = "Gurus are resting."});
        page.controller().load();
        QTRY_VERIFY(!page.controller().loading());
        QCOMPARE(page.controller().error(), QStringLiteral("Gurus are resting."));
        QVERIFY(page.screen->findChild<QAbstractButton *>("gurus-try-again")->isVisible());
    }

    void filteringShowsAndHidesTheSameCards()
    {
        GurusPage page;
        QWidget *card = page.screen->findChild<QWidget *>("guru-card-harlan-voss");
        QVERIFY(card && card->isVisible());
        QTest::keyClicks(page.screen->filterField(), "arkwright");
        QVERIFY(!card->isVisible());
        // The same pointer is found again, so filtering hides the card and does not destroy it.
        QCOMPARE(page.screen->findChild<QWidget *>("guru-card-harlan-voss"), card);
        // setText emits textChanged but not textEdited, so the filter must also react to text that
        // was not typed.
        page.screen->filterField()->setText("zzz");
        QCOMPARE(page.screen->findChild<StyledText *>("gurus-empty")->text(),
            QStringLiteral("No managers match \"zzz\""));
    }

    void aManagerOpensFromTheCacheTheSecondTime()
    {
        GurusPage page;
        // A copy is taken, so the manager stays valid whatever happens to the controller's list.
        const Guru first = page.controller().gurus().first();
        page.controller().selectGuru(first);
        QVERIFY(page.controller().detailLoading());
        QTRY_VERIFY(!page.controller().detailLoading());
        QVERIFY(page.screen->findChild<QWidget *>("guru-detail"));
        QVERIFY(!page.controller().selected()->trades().isEmpty());
        page.controller().back();
        page.controller().selectGuru(first);
        // There is no waiting here: the second opening must be complete when selectGuru returns.
        // The request count below confirms that nothing was fetched again.
        QVERIFY(!page.controller().detailLoading());
        QCOMPARE(page.detailRequests(first.slug()), size_t(1));
        // A holding opens its stock.
        const QString symbol = page.controller().selected()->holdings().first().symbol();
        QTest::mouseClick(
            page.screen->findChild<QWidget *>("holding-row-" + symbol), Qt::LeftButton);
        QCOMPARE(page.opened, QStringList {symbol});
    }

    void backDuringALoadReturnsAtOnce()
    {
        GurusPage page;
        // The delay keeps the detail request open while the back button is pressed. The path names
        // the manager that the sample backend lists first, so the two must stay in step.
        page.fixture.backend.injectFault(
            "/api/v1/gurus/harlan-voss/page", {.kind = sample::Fault::Kind::Delay, .delayMs = 300});
        const Guru first = page.controller().gurus().first();
        page.controller().selectGuru(first);
        page.screen->findChild<QAbstractButton *>("guru-back-button")->click();
        // Both checks run without a wait, so going back must not depend on the pending answer.
        QVERIFY(!page.controller().selected());
        QVERIFY(page.screen->findChild<QWidget *>("guru-card-harlan-voss")->isVisible());
        // The late answer is still stored in the cache, but it must not reopen the manager that
        // was left.
        QTRY_VERIFY(page.controller().cached("harlan-voss"));
        QVERIFY(!page.controller().selected());
    }

    // A manager left behind fails its fetch: the one now shown keeps loading.
    void anEarlierFailureLeavesTheCurrentSpinner()
    {
        GurusPage page;
        page.fixture.backend.injectFault("/api/v1/gurus/harlan-voss/page", {});
        page.fixture.backend.injectFault("/api/v1/gurus/selma-arkwright/page",
            {.kind = sample::Fault::Kind::Delay, .delayMs = 600});
        QList<Guru> all = page.controller().gurus();
        // The first manager's request fails, and the second one's takes 600 ms. Selecting them
        // back to back leaves the failing request running for a manager no longer shown.
        page.controller().selectGuru(all[0]);
        page.controller().selectGuru(all[1]);
        QTRY_COMPARE(page.detailRequests("harlan-voss"), size_t(1));
        // 150 ms gives the failure time to be handled but stays below the 600 ms delay, so the
        // spinner must still belong to the second manager.
        QTest::qWait(150);
        QVERIFY(page.controller().detailLoading());
        QTRY_VERIFY(!page.controller().detailLoading());
        QCOMPARE(page.controller().selected()->slug(), QStringLiteral("selma-arkwright"));
    }

    void pictures()
    {
        const QString folder = qEnvironmentVariable("ORVEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORVEX_SCREENSHOT_DIR is not set");
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The palette is shared by the whole process, so it is chosen before the page is built
            // and returned to light at the end.
            setCurrentPalette(brightness);
            const QString suffix = brightness == Brightness::dark ? "dark" : "light";
            GurusPage page;
            const AppTheme theme = buildAppTheme(brightness);
            page.screen->setPalette(theme.palette);
            page.screen->setFont(theme.font);
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/gurus-cards-" + suffix + ".png"));
            page.controller().setTab(GurusController::Tab::consensus);
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/gurus-consensus-" + suffix + ".png"));
            // The previous picture left the consensus tab open, so the page goes back to the
            // managers before one is selected.
            page.controller().setTab(GurusController::Tab::managers);
            page.controller().selectGuru(page.controller().gurus().first());
            // The picture is meant to show the loaded details, not the spinner.
            QTRY_VERIFY(!page.controller().detailLoading());
            QTest::qWait(200);
            QVERIFY(page.screen->grab().save(folder + "/gurus-manager-" + suffix + ".png"));
        }
        setCurrentPalette(Brightness::light);
    }
};

ORVEX_TEST_MAIN(GurusPageTest)
#include "tst_gurus_page.moc"
