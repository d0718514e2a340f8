/*
 * Checks how the dashboard's market cards turn loosely typed JSON into text, colours, tiles and
 * click targets. The data tables feed payloads to the view helpers, while the widget tests build a
 * card through its builder and read back object names, visible texts and child widgets. Clicks are
 * sent to those widgets, and what they open is collected in a ScopeCalls recorder. Malformed
 * entries sit beside good ones in many payloads, so the tests also fix what is dropped and what is
 * kept with a placeholder.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/market_cards_view.h"
#include "app/shared/wall_cards.h"
#include "app/ui/mini_sparkline.h"
#include "tests/dashboard/payload_card.h"
#include "tests/support/test_main.h"

#include <memory>

using namespace orvex;
using namespace orvex::test;

namespace {

// Malformed text makes the parser throw, so a typo in a payload fails the test instead of passing
// as an empty object. Returning by value lets the object outlive the parsed value it comes from.
json::Object objectOf(const char *text)
{
    return boost::json::parse(text).as_object();
}

// The builder gets no parent, so the returned pointer is the sole owner of the widget. Callers
// declare the recorder before the widget, which means it is destroyed after it.
std::unique_ptr<QWidget> built(
    DashboardCardBuilder builder, const DashboardCard &card, ScopeCalls &opens)
{
    return std::unique_ptr<QWidget>(builder(card, opens.scope(), nullptr));
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for the
// slot of the same name, which then runs once per row.
class MarketCardsTest : public QObject {
    Q_OBJECT
private slots:
    // An empty yield or status cell means that the helper returns no value. A missing market and
    // an empty one differ: the first shows no status, the second counts as closed.
    void pulseHeader_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing") << "{}"
                                 << ""
                                 << "";
        QTest::newRow("yield 4.2") << R"({"ten_year": {"yield": 4.2}})"
                                   << "10Y 4.20"
                                   << "";
        // Numeric text is accepted and its leading space ignored, so " 4.2" gives the same two
        // decimals as the number 4.2.
        QTest::newRow("yield as text") << R"({"ten_year": {"yield": " 4.2"}})"
                                       << "10Y 4.20"
                                       << "";
        QTest::newRow("null yield") << R"({"ten_year": {"yield": null}})"
                                    << ""
                                    << "";
        QTest::newRow("ten_year not an object") << R"({"ten_year": 4.2})"
                                                << ""
                                                << "";
        QTest::newRow("empty market") << R"({"market": {}})"
                                      << ""
                                      << "Closed";
        QTest::newRow("open") << R"({"market": {"is_open": true}})"
                              << ""
                              << "Open";
        // Unlike the yield, the flag is not read from text: the string "true" leaves the market
        // closed.
        QTest::newRow("open as text") << R"({"market": {"is_open": "true"}})"
                                      << ""
                                      << "Closed";
        QTest::newRow("market not an object") << R"({"market": true})"
                                              << ""
                                              << "";
    }
    // An absent yield is flattened to an empty string so that it can be compared with the table
    // cell.
    void pulseHeader()
    {
        QFETCH(QString, payload);
        QFETCH(QString, yield);
        QFETCH(QString, status);
        const json::Object read = objectOf(payload.toUtf8());
        QCOMPARE(tenYearYieldText(read).value_or(QString()), yield);
        // There are three outcomes: no value for an unusable market, otherwise open or closed.
        // Testing the optional first keeps "unknown" apart from "closed".
        const std::optional<bool> open = marketIsOpen(read);
        QCOMPARE(open ? (*open ? "Open" : "Closed") : "", status);
    }

    void pulseWithNothingShowsOnlyItsLabel()
    {
        ScopeCalls opens;
        const auto pulse = built(&buildMarketPulse, payloadCard("market_pulse"), opens);
        QCOMPARE(pulse->objectName(), "dashboard-market-pulse");
        QCOMPARE(shownTexts(*pulse), QStringList {"MARKET PULSE"});
        QVERIFY(pulse->findChildren<QuoteCard *>().isEmpty());
    }

    // Two of the four index entries become tiles. The first falls back from its null label to SPX
    // and the second uses the number 100 as its label, while the plain string and the row with
    // only a name are dropped.
    void pulseTilesAndStatusDot()
    {
        ScopeCalls opens;
        auto card = payloadCard("market_pulse",
            R"({"indices": [{"label": null, "symbol": "SPX", "price": 5000},
                            {"label": 100}, "not a row", {"name": "no label"}],
                "market": {"is_open": true}})");
        card.link = "/markets";
        const auto pulse = built(&buildMarketPulse, card, opens);
        QCOMPARE(pulse->findChildren<QuoteCard *>().size(), 2);
        QVERIFY(shownTexts(*pulse).contains("Open"));
        const auto dots = pulse->findChildren<IconGlyph *>();
        QCOMPARE(dots.size(), 1);

        // The event goes straight to the card widget, not to a tile inside it, so this exercises
        // the card's own link.
        QTest::mouseClick(pulse.get(), Qt::LeftButton);
        QCOMPARE(opens.opened.size(), 1);
        QCOMPARE(opens.opened[0].first, "/markets");
    }

    // The label is preferred to the symbol, a null label counts as missing, and a number is turned
    // into text. The name is not used as a fallback, so a row holding only that has no label.
    void indexLabels_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("label") << R"({"label": "S&P 500", "symbol": "SPX"})"
                               << "S&P 500";
        QTest::newRow("null label") << R"({"label": null, "symbol": "SPX"})"
                                    << "SPX";
        QTest::newRow("number") << R"({"symbol": 500})"
                                << "500";
        QTest::newRow("neither") << R"({"name": "x"})"
                                 << "";
    }
    void indexLabels()
    {
        QFETCH(QString, row);
        QFETCH(QString, label);
        QCOMPARE(indexTileLabel(objectOf(row.toUtf8().constData())).value_or(QString()), label);
    }

    // A missing change and a zero change must stay distinct: the first is a muted dash, the second
    // a signed +0.00% in the positive colour. The points column is the number of sparkline values
    // that survive parsing.
    void favoriteChips_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("points");
        QTest::newRow("zero change") << R"({"symbol": "A", "change_percent": 0})"
                                     << "+0.00%" << positive() << 0;
        QTest::newRow("missing change") << R"({"symbol": "A"})"
                                        << "\u2014" << muted() << 0;
        // Text is read as a number and rounded to two decimals, so "-1.235" becomes -1.24%.
        QTest::newRow("fall as text") << R"({"symbol": "A", "change_percent": "-1.235"})"
                                      << "-1.24%" << negative() << 0;
        // The word is skipped without discarding its neighbours: three entries leave two points.
        QTest::newRow("a word among the points") << R"({"symbol": "A", "sparkline": [1, "x", 2]})"
                                                 << "\u2014" << muted() << 2;
        QTest::newRow("sparkline not a list") << R"({"symbol": "A", "sparkline": 3})"
                                              << "\u2014" << muted() << 0;
    }
    void favoriteChips()
    {
        QFETCH(QString, row);
        QFETCH(QString, change);
        QFETCH(QColor, color);
        QFETCH(int, points);
        const FavoriteChipView view = favoriteChipView(objectOf(row.toUtf8().constData()));
        QCOMPARE(view.change, change);
        QCOMPARE(view.changeColor(), color);
        QCOMPARE(view.sparkline.size(), points);
    }

    // Each item gets a chip, even the one without a symbol, but that one cannot be tapped. A
    // sparkline is drawn for the chip with two points and left out for the empty list.
    void favoritesStripChips()
    {
        ScopeCalls opens;
        auto card = payloadCard("favorites_strip",
            R"({"items": [{"symbol": "AAPL", "sparkline": [1, 2], "previous_close": 1},
                          {"symbol": "MSFT", "sparkline": []}, {"change_percent": 1}]})");
        card.link = "/favorites";
        const auto strip = built(&buildFavoritesStrip, card, opens);
        QCOMPARE(strip->objectName(), "dashboard-favorites-strip");
        auto *apple = strip->findChild<DashboardInkArea *>("dashboard-favorite-AAPL");
        auto *microsoft = strip->findChild<DashboardInkArea *>("dashboard-favorite-MSFT");
        // With no symbol to append, the object name ends at the bare prefix, which is how the
        // third chip is found.
        auto *nameless = strip->findChild<DashboardInkArea *>("dashboard-favorite-");
        QVERIFY(apple && microsoft && nameless);
        QCOMPARE(apple->findChildren<MiniSparkline *>().size(), 1);
        QVERIFY(microsoft->findChildren<MiniSparkline *>().isEmpty());
        QVERIFY(!nameless->isTappable());

        // A count of one also shows that the click did not go on to open the card's own /favorites
        // link.
        QTest::mouseClick(apple, Qt::LeftButton);
        QCOMPARE(opens.opened.size(), 1);
        QCOMPARE(opens.opened[0].first, "/stock/AAPL");
        QCOMPARE(opens.opened[0].second, std::nullopt);
    }

    // The same card is built twice with only the symbol changed, so the symbol alone decides
    // between quote and body text.
    void bigMoveShowsTheQuoteOverTheBody()
    {
        ScopeCalls opens;
        auto card = payloadCard("favorite_big_move", R"({"price": 10, "change": -2})", "m1");
        card.body = "Body text";
        card.symbol = "TSLA";
        const auto withSymbol = built(&buildFavoriteBigMove, card, opens);
        QCOMPARE(withSymbol->objectName(), "dashboard-big-move-m1");
        QCOMPARE(withSymbol->findChildren<QuoteCard *>().size(), 1);
        QVERIFY(!shownTexts(*withSymbol).contains("Body text"));

        // An empty symbol counts as none, even though the payload still holds a price.
        card.symbol = "";
        const auto withoutSymbol = built(&buildFavoriteBigMove, card, opens);
        QVERIFY(withoutSymbol->findChildren<QuoteCard *>().isEmpty());
        QVERIFY(shownTexts(*withoutSymbol).contains("Body text"));
    }

    // The rows at 711 and 712 pin the exact boundary: names appear from 712 upwards.
    void moverNamesFromWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("700") << 700 << false;
        QTest::newRow("711") << 711 << false;
        QTest::newRow("712") << 712 << true;
    }
    // The width rule is checked on its own first, then through a real widget, so the two cannot
    // drift apart.
    void moverNamesFromWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        QCOMPARE(moverNamesShown(width), shown);

        ScopeCalls opens;
        const auto movers = built(&buildMarketMovers,
            payloadCard("market_movers",
                R"({"gainers": [{"symbol": "NVDA", "name": "Nvidia", "change_percent": 3.1}]})"),
            opens);
        // Qt holds back the resize event of a hidden widget until it is shown. The test therefore
        // waits for exposure before reading which names are visible.
        movers->resize(width, 200);
        movers->show();
        QVERIFY(QTest::qWaitForWindowExposed(movers.get()));
        QCOMPARE(shownTexts(*movers).contains("Nvidia"), shown);
    }

    // A row needs a symbol to be kept, so three gainers give two views, and the numeric symbol 7
    // becomes the text "7". An empty column and one that is not a list look alike: heading plus
    // dash.
    void moverColumnsAndRows()
    {
        const char *payload = R"({"gainers": [{"symbol": "NVDA", "change_percent": 3.1},
                                              {"name": "no symbol"},
                                              {"symbol": 7, "change_percent": -1}],
                                  "losers": [], "most_active": "not a list"})";
        const std::vector<MoverRowView> gainers = moverRows(objectOf(payload), "gainers");
        QCOMPARE(gainers.size(), 2u);
        QCOMPARE(gainers[0].change, "+3.10%");
        QCOMPARE(gainers[1].symbol, "7");
        QCOMPARE(gainers[1].change, "-1.00%");

        ScopeCalls opens;
        const auto movers = built(&buildMarketMovers, payloadCard("market_movers", payload), opens);
        QCOMPARE(shownTexts(*movers->findChild<QWidget *>("dashboard-movers-losers")),
            (QStringList {"LOSERS", "\u2014"}));
        QCOMPARE(shownTexts(*movers->findChild<QWidget *>("dashboard-movers-most_active")),
            (QStringList {"MOST ACTIVE", "\u2014"}));
        QVERIFY(movers->findChild<DashboardInkArea *>("dashboard-mover-gainers-7"));

        // Row names carry both the column key and the symbol, so a stock listed in two columns
        // would still have two distinct names.
        auto *row = movers->findChild<DashboardInkArea *>("dashboard-mover-gainers-NVDA");
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(opens.opened.size(), 1);
        QCOMPARE(opens.opened[0].first, "/stock/NVDA");
    }

    void changeColors_data()
    {
        QTest::addColumn<std::optional<double>>("change");
        QTest::addColumn<QColor>("color");
        QTest::newRow("none") << std::optional<double>() << muted();
        QTest::newRow("zero") << std::optional<double>(0.0) << positive();
        QTest::newRow("below zero") << std::optional<double>(-0.01) << negative();
    }
    // changeColor returns a callable rather than a colour, hence the second pair of parentheses
    // before the comparison.
    void changeColors()
    {
        QFETCH(std::optional<double>, change);
        QFETCH(QColor, color);
        QCOMPARE(changeColor(change)(), color);
    }
};

// The class is declared in a source file, so the moc output has to be included here; without it
// the code behind Q_OBJECT would be missing at link time.
ORVEX_TEST_MAIN(MarketCardsTest)
#include "tst_market_cards.moc"
