/*
 * Drives the Favorites page as a user would, by clicking widgets found by their object names, over
 * the sample backend. The fixture shows the page and waits for its first load, so a test starts
 * from a filled page. Effects are read from outside the page: the stored preference, the stocks
 * passed to the navigator and the command that opens the mini view. Loads that fail or are
 * repeated are started through the page's controller.
 */
#include "app/core/orvex_api.h"
#include "app/favorites/favorites_screen.h"
#include "app/favorites/favorites_screen_controller.h"
#include "app/ui/styled_text.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvex;

namespace {

// The page over the sample backend's ordinary user, its first load shown.
struct Fixture {
    explicit Fixture(bool listView, bool withMiniView = true)
    {
        // Written before the page is built, so the page opens in this view without a click.
        preferences.setFavoritesListView(listView);
        page = std::make_unique<FavoritesScreen>(
            pageContext.context, FavoritesScreenOptions {.offersMiniView = withMiniView});
        page->resize(940, 680);
        page->show();
        QTRY_VERIFY(!page->controller().loading());
    }
    template<class W = QWidget>
    W *find(const QString &key) const
    {
        return page->findChild<W *>(key);
    }

    // Reads the preferences instead of the page, to show that a choice was stored and not merely
    // displayed.
    bool storedListView() const { return preferences.getFavoritesListView(); }

    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    test::PageContextFixture pageContext {*session.api, preferences};
    // A reference to the navigator's own list, so stocks opened later show up here. It has to be
    // declared after pageContext, which must exist when it is bound.
    const QStringList &opened = pageContext.navigator.stocks;
    // Connected before the page exists, so no request to open the mini view can be missed.
    QSignalSpy miniViews {&pageContext.commands, &ShellCommands::openMiniFavorites};
    std::unique_ptr<FavoritesScreen> page;
};

} // namespace

class FavoritesScreenTest : public QObject {
    Q_OBJECT
private slots:
    void listRowsCarryTheirKeysAndOpenTheStock()
    {
        Fixture f(true);
        QVERIFY(f.find("favorites-list"));
        const QString symbol = f.page->controller().sortedStocks().first().symbol();
        QWidget *row = f.find("stock-" + symbol);
        QVERIFY(row);
        QVERIFY(f.find("fav-spark-" + symbol));
        auto *star = f.find<QAbstractButton>("fav-star-" + symbol);
        QCOMPARE(star->toolTip(), "Remove " + symbol + " from Favorites");
        // The click is sent to the row itself, near its corner, and not to its star button.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.opened, QStringList {symbol});
        f.find<QAbstractButton>("open-mini-favorites")->click();
        QCOMPARE(f.miniViews.count(), 1);
        // One flag only: the row click opened a stock marked as coming from Favorites, and the
        // mini view button opened none.
        QCOMPARE(f.pageContext.navigator.fromFavoritesFlags, QList<bool> {true});
    }

    void theViewToggleSwitchesAndStoresTheChoice()
    {
        Fixture f(false);
        QVERIFY(!f.find("favorites-list"));
        // The grid is already showing, so choosing it again must leave the stored choice as it is.
        f.find<QAbstractButton>("favorites-view-grid")->click();
        QVERIFY(!f.storedListView());
        f.find<QAbstractButton>("favorites-view-list")->click();
        QVERIFY(f.storedListView());
        QVERIFY(f.page->listView());
        QVERIFY(f.find("favorites-list"));
    }

    void aFailedLoadShowsOnlyTheFailurePanel()
    {
        Fixture f(true, false);
        QVERIFY(!f.find("open-mini-favorites"));
        // Set after the first load has succeeded, so the list is on screen and the failure has to
        // take it away.
        f.session.backend.injectFault("/api/v1/favorites", {.sentence = "Favorites are resting."});
        f.page->controller().load();
        QTRY_VERIFY(f.find("favorites-failure"));
        QVERIFY(!f.find("favorites-list"));
        f.session.backend.clearFaults();
        f.page->controller().load();
        // A later good load brings the list back without a new page.
        QTRY_VERIFY(f.find("favorites-list"));
    }

    void anUnstarredRowStaysWithAnEmptyStar()
    {
        Fixture f(true);
        const Stock stock = f.page->controller().sortedStocks().first();
        f.find<QAbstractButton>("fav-star-" + stock.symbol())->click();
        // The button is looked up again on each try, because the page may have replaced it since
        // the click. A kept pointer could be stale.
        QTRY_COMPARE(f.find<QAbstractButton>("fav-star-" + stock.symbol())->toolTip(),
            "Add " + stock.symbol() + " to Favorites");
        QVERIFY(f.find("stock-" + stock.symbol()));
        // The sample user has six favourites. The row of the un-starred one stays, but the count
        // goes down to five.
        QCOMPARE(f.find<StyledText>("favorites-following")->text(), "5");
    }
};

ORVEX_TEST_MAIN(FavoritesScreenTest)
#include "tst_favorites_screen.moc"
