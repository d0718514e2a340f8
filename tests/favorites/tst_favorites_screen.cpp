#include "app/core/orvex_api.h"
#include "app/favorites/favorites_screen.h"
#include "app/favorites/favorites_screen_controller.h"
#include "app/ui/styled_text.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;

namespace {

// The page over the sample backend's ordinary user, its first load shown.
struct Fixture {
    explicit Fixture(bool listView, bool withMiniView = true)
    {
        page = std::make_unique<FavoritesScreen>(FavoritesScreenInputs {
            .api = *session.api,
            .onOpenStock = [this](const Stock &stock) { opened << stock.symbol(); },
            .onOpenMiniView = withMiniView ? std::function<void()>([this] { ++miniViews; })
                                           : std::function<void()>(),
            .listView = listView,
            .storeListView = [this](bool list) { stored << list; },
        });
        page->resize(940, 680);
        page->show();
        QTRY_VERIFY(!page->controller().loading());
    }
    template<class W = QWidget>
    W *find(const QString &key) const
    {
        return page->findChild<W *>(key);
    }

    ManualClock clock;
    test::SampleSession session {clock};
    std::unique_ptr<FavoritesScreen> page;
    QStringList opened;
    QList<bool> stored;
    int miniViews = 0;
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
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.opened, QStringList {symbol});
        f.find<QAbstractButton>("open-mini-favorites")->click();
        QCOMPARE(f.miniViews, 1);
    }

    void theViewToggleSwitchesAndStoresTheChoice()
    {
        Fixture f(false);
        QVERIFY(!f.find("favorites-list"));
        f.find<QAbstractButton>("favorites-view-grid")->click();
        QVERIFY(f.stored.isEmpty());
        f.find<QAbstractButton>("favorites-view-list")->click();
        QCOMPARE(f.stored, QList<bool> {true});
        QVERIFY(f.page->listView());
        QVERIFY(f.find("favorites-list"));
    }

    void aFailedLoadShowsOnlyTheFailurePanel()
    {
        Fixture f(true, false);
        QVERIFY(!f.find("open-mini-favorites"));
        f.session.backend.injectFault("/api/v1/favorites", {.sentence = "Favorites are resting."});
        f.page->controller().load();
        QTRY_VERIFY(f.find("favorites-failure"));
        QVERIFY(!f.find("favorites-list"));
        f.session.backend.clearFaults();
        f.page->controller().load();
        QTRY_VERIFY(f.find("favorites-list"));
    }

    void anUnstarredRowStaysWithAnEmptyStar()
    {
        Fixture f(true);
        const Stock stock = f.page->controller().sortedStocks().first();
        f.find<QAbstractButton>("fav-star-" + stock.symbol())->click();
        QTRY_COMPARE(f.find<QAbstractButton>("fav-star-" + stock.symbol())->toolTip(),
            "Add " + stock.symbol() + " to Favorites");
        QVERIFY(f.find("stock-" + stock.symbol()));
        QCOMPARE(f.find<StyledText>("favorites-following")->text(), "5");
    }
};

ORVEX_TEST_MAIN(FavoritesScreenTest)
#include "tst_favorites_screen.moc"
