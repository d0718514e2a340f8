/*
 * Checks the texts the stock overview page derives from loosely typed JSON: price range, market
 * cap tier, company facts, quote cells and the logo address. The helpers flatten a list of facts
 * or cells into one line, so a single comparison covers order, labels and values together. Slots
 * ending in _data feed rows to the slot of the same name, and the others carry their inputs
 * inline. Nothing here needs a window, a backend or a particular order of slots.
 */
#include "app/stock/page/detail_screen_view.h"
#include "app/stock/page/stock_header.h"
#include "app/stock/page/stock_overview_cards.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

QString factsText(const QList<CompanyFact> &facts)
{
    QStringList lines;
    for (const CompanyFact &fact : facts)
        lines.append(fact.label + "=" + fact.value.value_or("<none>"));
    return lines.join(" | ");
}

QString cellsText(const QList<QuoteCell> &cells)
{
    QStringList lines;
    for (const QuoteCell &cell : cells)
        lines.append(cell.id + "=" + cell.value);
    return lines.join(" | ");
}

} // namespace

class StockOverviewViewTest : public QObject {
    Q_OBJECT
private slots:
    void priceRange_data()
    {
        // Both bounds are text so that a row can state a missing side as "-", which a plain number
        // column could not do.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("plain") << "164.08 - 199.62"
                               << "164.08"
                               << "199.62";
        // Dollar signs and thousands commas are dropped before reading, and the dash needs no
        // spaces around it.
        QTest::newRow("money signs") << "$1,234.50-$2,000"
                                     << "1234.5"
                                     << "2000";
        // Two dashes leave it unclear which part is a bound, so neither side is filled.
        QTest::newRow("three parts") << "1-2-3"
                                     << "-"
                                     << "-";
        QTest::newRow("empty") << ""
                               << "-"
                               << "-";
        // The sides are read separately: one that is not a number does not cost the other its
        // value.
        QTest::newRow("unreadable side") << "abc - 5"
                                         << "-"
                                         << "5";
    }
    void priceRange()
    {
        QFETCH(QString, text);
        QFETCH(QString, low);
        QFETCH(QString, high);
        const auto [l, h] = parsePriceRange(text);
        // QString::number keeps six significant digits by default, so 1234.5 compares cleanly; a
        // row with a longer number would be rounded here.
        QCOMPARE(l ? QString::number(*l) : "-", low);
        QCOMPARE(h ? QString::number(*h) : "-", high);
    }

    void marketCapTiers()
    {
        // The round figures must already belong to the tier named below, so 2e9 is mid and not
        // small. The text "5e9" is read as a number, while "many" has no tier.
        const json::Value mega(200e9), large(10e9), mid(2e9), small(300e6), micro(1.0), text("5e9"),
            word("many");
        QCOMPARE(marketCapCategory(&mega), QStringLiteral("Mega-cap"));
        QCOMPARE(marketCapCategory(&large), QStringLiteral("Large-cap"));
        QCOMPARE(marketCapCategory(&mid), QStringLiteral("Mid-cap"));
        QCOMPARE(marketCapCategory(&small), QStringLiteral("Small-cap"));
        QCOMPARE(marketCapCategory(&micro), QStringLiteral("Micro-cap"));
        QCOMPARE(marketCapCategory(&text), QStringLiteral("Mid-cap"));
        QCOMPARE(marketCapCategory(&word), std::nullopt);
        // The argument is a pointer so that a key missing from the overview can be passed as null.
        QCOMPARE(marketCapCategory(nullptr), std::nullopt);
        QCOMPARE(betaCaption(0.79), QStringLiteral("Low market volatility"));
        // 1.2 still counts as moderate and 1.21 is already high, so the upper end belongs to the
        // middle band.
        QCOMPARE(betaCaption(1.2), QStringLiteral("Moderate market volatility"));
        QCOMPARE(betaCaption(1.21), QStringLiteral("High market volatility"));
    }

    void profileFactsAndMetaLine()
    {
        // Each value tests a rule: the blank website yields no fact, the city that is a number is
        // left out of the headquarters, and 12500 is shortened to 12.50K. The CEO and IPO date are
        // missing, yet they keep their place without a value.
        const json::Object data {{"website", "   "}, {"industry", "Robotics"}, {"city", 12},
            {"state", "CA"}, {"country", "US"}, {"full_time_employees", 12500}};
        QCOMPARE(factsText(companyProfileFacts(data)),
            QStringLiteral("Industry=Robotics | CEO=<none> | Headquarters=CA, US | "
                           "Employees=12.50K | IPO date=<none>"));
        // The address given separately fills in for the missing website: it is trimmed and put
        // first.
        QCOMPARE(factsText(
                     effectiveFacts(companyProfileFacts(data), QStringLiteral(" alpine.example "))),
            QStringLiteral("Website=alpine.example | Industry=Robotics | CEO=<none> | "
                           "Headquarters=CA, US | Employees=12.50K | IPO date=<none>"));
        // The empty sector is skipped along with its separator, so no double dot appears.
        QCOMPARE(stockMetaLine({{"exchange", "NASDAQ"}, {"sector", ""}, {"currency", "USD"}}),
            QStringLiteral("NASDAQ · USD"));
        QCOMPARE(stockMetaLine({}), QString());
        // Zero takes a plus sign, the same as a gain.
        QCOMPARE(headlineChangeText(0), QStringLiteral("+0.00"));
        QCOMPARE(headlineChangeText(-1.234), QStringLiteral("-1.23"));
        QCOMPARE(websiteAddress(" alpine.example "), QStringLiteral("https://alpine.example"));
        QCOMPARE(websiteAddress("http://a.example"), QStringLiteral("http://a.example"));
        // The dash stands for a missing figure, so it must become neither an address nor a link.
        QCOMPARE(websiteAddress("—"), std::nullopt);
        QVERIFY(!(CompanyFact {"Website", QStringLiteral("—")}).isLink());
    }

    void quoteCells()
    {
        // The stock and the overview disagree on volume on purpose: the stock's 5e6 must win over
        // 1000. The yield is a fraction, so 0.0123 reads 1.23%.
        const json::Object overview {{"market_cap", 2.5e12}, {"pe_ratio", 31.456},
            {"forward_dividend_yield", 0.0123}, {"range", "10 - 20"}, {"volume", 1000},
            {"average_volume", 2e6}};
        QCOMPARE(cellsText(stockQuoteCells(
                     Stock(Stock::Fields {.symbol = "A", .volume = 5e6}), overview)),
            QStringLiteral("market_cap=2.50T | pe_ratio=31.46 | forward_pe_ratio=— | eps=— | "
                           "dividend_yield=1.23% | beta=— | range=10.00 – 20.00 | volume=5.00M | "
                           "average_volume=2.00M"));
        // A range that cannot be split is shown as it came, and with no volume on either side the
        // cell falls back to a dash.
        const json::Object odd {{"range", "soon"}};
        QVERIFY(cellsText(stockQuoteCells(Stock(Stock::Fields {.symbol = "A"}), odd))
                    .contains("range=soon | volume=—"));
    }

    void logoAddressIsOneSegment()
    {
        // The slash must be encoded as %2F, or the address would gain a path segment. The symbol
        // is also put in upper case, and a dot stays as it is.
        QCOMPARE(defaultCompanyLogoUrl("brk/b"),
            QStringLiteral("https://logos.orvextolvin.example/symbol/BRK%2FB.png"));
        QCOMPARE(defaultCompanyLogoUrl("JNPR.B"),
            QStringLiteral("https://logos.orvextolvin.example/symbol/JNPR.B.png"));
    }
};

ORVEX_TEST_MAIN(StockOverviewViewTest)
#include "tst_stock_overview_view.moc"
