/*
 * Checks that a star set in one place shows in the other. A Favorites page and a stock page's
 * controller run over one client and one sample backend, with no direct link between them in the
 * test. A change made through either must reach the other, both when the backend accepts it and
 * when it refuses. The backend's request counter tells a reload from a purely local change.
 */
#include "app/favorites/favorites_screen.h"
#include "app/favorites/favorites_screen_controller.h"
#include "app/stock/page/detail_screen_controller.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;

namespace {

const QString kFavoritesListPath = "/api/v1/favorites";

// The Favorites page, loaded, and a stock page's state over the same client, for a company that
// is no favourite yet.
struct FollowFixture {
    FollowFixture()
    {
        page = std::make_unique<FavoritesScreen>(pageContext.context);
        page->resize(940, 680);
        page->show();
        QTRY_VERIFY(!page->controller().loading());
        // Takes the first of the four candidates that isn't listed yet, so the fixture doesn't
        // rely on the exact sample favourites. If all four were listed, the symbol would stay
        // empty and the check below would fail.
        const QStringList listed = stockSymbols(page->controller().stocks());
        for (const char *candidate : {"KSTL", "LMNR", "MRDN", "NRTH"}) {
            if (!listed.contains(candidate)) {
                symbol = candidate;
                break;
            }
        }
        QVERIFY(!symbol.isEmpty());
        // Only the symbol is filled in; start() loads the rest, including whether the stock is a
        // favourite.
        stockPage = std::make_unique<DetailScreenController>(
            *session.api, DetailScreenInputs {Stock(Stock::Fields {.symbol = symbol})});
        stockPage->start();
        QTRY_VERIFY(!stockPage->loading());
        QVERIFY(!stockPage->favorite());
    }
    bool rowShown() const { return page->findChild<QWidget *>("stock-" + symbol) != nullptr; }
    int favoritesLoads() const { return session.backend.requestCount(kFavoritesListPath); }

    // The order matters: the session uses the clock, and the page context uses the session and the
    // preferences. The page and the stock page come after them and so are destroyed before what
    // they use.
    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    test::PageContextFixture pageContext {*session.api, preferences};
    std::unique_ptr<FavoritesScreen> page;
    QString symbol;
    std::unique_ptr<DetailScreenController> stockPage;
};

} // namespace

class FavoritesFollowTest : public QObject {
    Q_OBJECT
private slots:
    void anAddOnAStockPageReachesTheFavoritesPage()
    {
        FollowFixture f;
        QVERIFY(!f.rowShown());
        // Taken before the click, so a higher count later proves a reload that the add brought
        // about.
        const int loads = f.favoritesLoads();
        f.stockPage->toggleFavorite();
        // Listed while it is sent, then loaded from the server with its quote.
        QVERIFY(f.rowShown());
        QTRY_VERIFY(f.stockPage->favorite() && !f.stockPage->favoriteSaving());
        // The count rises when the backend gets the request, which is before the answer is shown,
        // so the end of loading is awaited as well.
        QTRY_VERIFY(f.favoritesLoads() > loads && !f.page->controller().loading());
        QVERIFY(stockSymbols(f.page->controller().stocks()).contains(f.symbol));
        QVERIFY(f.page->controller().isStarred(f.symbol));
        QVERIFY(f.rowShown());

        // Removed on the Favorites page: the stock page's star follows.
        const QList<Stock> &listed = f.page->controller().stocks();
        // The symbol was just found in this list, so indexOf can't return -1 here.
        f.page->controller().toggleStar(listed.at(stockSymbols(listed).indexOf(f.symbol)));
        QTRY_VERIFY(!f.stockPage->favorite());
    }

    void aRefusedAddRollsBackEverywhere()
    {
        FollowFixture f;
        // Only the add request fails; loading the list would still work, so the load count below
        // stays meaningful.
        f.session.backend.injectFault("/api/v1/favorites/add",
            {.kind = sample::Fault::Kind::Fail, .status = 503, .sentence = "Try again soon."});
        QSignalSpy messages(f.stockPage.get(), &DetailScreenController::message);
        const int loads = f.favoritesLoads();
        f.stockPage->toggleFavorite();
        // The row appears at once, before the backend has refused, so there is something to roll
        // back.
        QVERIFY(f.rowShown());
        QTRY_VERIFY(!f.stockPage->favoriteSaving());
        QVERIFY(!f.stockPage->favorite());
        QVERIFY(!f.rowShown());
        QVERIFY(!f.page->controller().isStarred(f.symbol));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), "Try again soon.");
        // The rollback is local: a refused add doesn't load the list again.
        QCOMPARE(f.favoritesLoads(), loads);
    }
};

ORVEX_TEST_MAIN(FavoritesFollowTest)
#include "tst_favorites_follow.moc"
