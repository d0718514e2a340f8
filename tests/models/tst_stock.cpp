/*
 * Reads stock rows from JSON, merges quotes into them, and builds and copies them directly,
 * comparing each outcome as one line of text. describe() flattens a Stock into that line, so a row
 * checks all eight fields and shows unwanted side effects too. The alias rows fix which of several
 * keys supplies a field and when the search for it stops. The later tests depend on these rules,
 * since withQuote() reads its argument with the same keys and failures.
 */
#include "app/models/decimal_text.h"
#include "app/models/stock.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::test::jsonObject;

namespace {

// Gives describe() a word for the kind, with "-" when no kind is known.
QString kindName(std::optional<StockKind> kind)
{
    if (!kind)
        return "-";
    // There is no default branch, so a compiler can warn when a new kind is not handled; "?"
    // remains for a value outside the enumerators.
    switch (*kind) {
    case StockKind::stock:
        return "stock";
    case StockKind::etf:
        return "etf";
    case StockKind::fund:
        return "fund";
    case StockKind::commodity:
        return "commodity";
    }
    return "?";
}

// symbol|name|logo|price|change|changePercent|volume|kind, "-" for absent; the logo origin as LOGO.
QString describe(const Stock &stock)
{
    const auto number = [](std::optional<double> v) { return v ? shortestNumber(*v) : "-"; };
    QString logo = stock.imageUrl().value_or("-");
    // Replacing the origin keeps the expected lines free of the real address, while a logo from
    // elsewhere is still printed in full.
    logo.replace(QLatin1String(companyLogoOrigin), "LOGO");
    // An empty symbol or name prints as nothing and an absent value as "-", so "||-|" means both
    // texts are empty and there is no logo.
    return QStringList {stock.symbol(), stock.name(), logo, number(stock.price()),
        number(stock.change()), number(stock.changePercent()), number(stock.volume()),
        kindName(stock.kind())}
        .join(u'|');
}

} // namespace

class StockTest : public QObject {
    Q_OBJECT
private slots:
    void fromJson_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("stock");
        // The symbol is trimmed and put in upper case, and the default logo is built from that
        // cleaned form.
        QTest::newRow("ticker alias, padded")
            << R"({"ticker": " msft ", "company_name": "Microsoft"})"
            << "MSFT|Microsoft|LOGO/symbol/MSFT.png|-|-|-|-|-";
        // A key that is present ends the search even when its text is empty. With no symbol there
        // is no default logo either.
        QTest::newRow("empty symbol wins over ticker") << R"({"symbol": "", "ticker": "IBM"})"
                                                       << "||-|-|-|-|-|-";
        // The 5 would throw if it were read, so this row proves that the search stops at "symbol".
        // The name keeps its blanks.
        QTest::newRow("later alias of another type is not read")
            << R"({"symbol": "a", "ticker": 5, "name": " A Co "})"
            << "A| A Co |LOGO/symbol/A.png|-|-|-|-|-";
        // The blank "image" ends the search, so "imageUrl" is passed over and the default logo is
        // used.
        QTest::newRow("blank image falls back to the default logo")
            << R"({"symbol": "aapl", "image": "  ", "imageUrl": "https://x/a.png"})"
            << "AAPL||LOGO/symbol/AAPL.png|-|-|-|-|-";
        QTest::newRow("image trimmed") << R"({"symbol": "A", "imageUrl": " https://x/a.png "})"
                                       << "A||https://x/a.png|-|-|-|-|-";
        QTest::newRow("numeric texts")
            << R"({"price": "12.5", "change": " -1 ", "volume": "4.2e3"})"
            << "||-|12.5|-1|-|4200|-";
        // Unlike text fields, number fields do not throw on a wrong type or unreadable text; they
        // are simply absent.
        QTest::newRow("unusable numbers")
            << R"({"price": "12,5", "change": "abc", "volume": true, "changePercent": ""})"
            << "||-|-|-|-|-|-";
        QTest::newRow("integer and floating numbers") << R"({"price": 2024, "volume": 2024.0})"
                                                      << "||-|2024|-|-|2024|-";
        // Null counts as a missing key, so the next alias is tried; in the row below, an empty
        // text does not.
        QTest::newRow("null percent alias tries the next")
            << R"({"change_percentage": null, "changePercent": "2"})"
            << "||-|-|-|2|-|-";
        QTest::newRow("empty percent alias ends the search")
            << R"({"change_percentage": "", "changePercent": 1.5})"
            << "||-|-|-|-|-|-";
        QTest::newRow("last percent alias") << R"({"change_percent": -0.5})"
                                            << "||-|-|-|-0.5|-|-";
        QTest::newRow("type word padded") << R"({"type": " ETF"})"
                                          << "||-|-|-|-|-|etf";
        QTest::newRow("ticker_type") << R"({"ticker_type": "Commodity"})"
                                     << "||-|-|-|-|-|commodity";
        // A word that names no known kind leaves the decision to the flags.
        QTest::newRow("unknown word then flag") << R"({"type": "equity", "is_fund": true})"
                                                << "||-|-|-|-|-|fund";
        QTest::newRow("type word wins over flag") << R"({"type": "stock", "is_etf": true})"
                                                  << "||-|-|-|-|-|stock";
        // The empty "type" ends the search for a word, and with no flags the kind stays unknown.
        QTest::newRow("empty type word hides ticker_type")
            << R"({"type": "", "ticker_type": "etf"})"
            << "||-|-|-|-|-|-";
        // Both flags must be present and false to conclude a plain stock; one alone, as in the
        // next row, leaves the kind unknown.
        QTest::newRow("both flags false") << R"({"is_etf": false, "is_fund": false})"
                                          << "||-|-|-|-|-|stock";
        QTest::newRow("one flag false") << R"({"is_etf": false})"
                                        << "||-|-|-|-|-|-";
        QTest::newRow("flag as text") << R"({"is_etf": "true"})"
                                      << "||-|-|-|-|-|-";
    }

    void fromJson()
    {
        QFETCH(QString, document);
        QFETCH(QString, stock);
        QCOMPARE(describe(Stock::fromJson(jsonObject(document))), stock);
    }

    void wrongTextTypeFailsTheReading_data()
    {
        QTest::addColumn<QString>("document");
        // True for the two keys that stockKindFromJson() reads itself.
        QTest::addColumn<bool>("kindFails");
        QTest::newRow("name number") << R"({"name": 42})" << false;
        QTest::newRow("symbol list") << R"({"symbol": ["A"]})" << false;
        QTest::newRow("ticker flag") << R"({"ticker": true})" << false;
        QTest::newRow("company_name number") << R"({"company_name": 1})" << false;
        QTest::newRow("image object") << R"({"image": {}})" << false;
        QTest::newRow("imageUrl number") << R"({"imageUrl": 1})" << false;
        QTest::newRow("type number") << R"({"type": 1})" << true;
        QTest::newRow("ticker_type flag") << R"({"ticker_type": false})" << true;
    }

    void wrongTextTypeFailsTheReading()
    {
        QFETCH(QString, document);
        QFETCH(bool, kindFails);
        const json::Object o = jsonObject(document);
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, Stock::fromJson(o));
        const Stock row({.symbol = "A", .name = "A Co"});
        // The quote must be read in full even though the row keeps its own name and kind: a bad
        // name in it still fails the merge.
        QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, row.withQuote(o));
        if (kindFails)
            QVERIFY_THROWS_EXCEPTION(json::JsonTypeError, stockKindFromJson(o));
    }

    void withQuote_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("stock");
        // The merge treats fields differently: price and changes are taken from the quote even
        // when absent, so 10 becomes "-", but volume 500 survives an unusable one.
        QTest::newRow("unusable volume keeps the old one, prices are replaced")
            << R"({"symbol": "A", "price": 10, "change": 1, "changePercent": 2, "volume": 500})"
            << R"({"volume": "abc"})"
            << "A||LOGO/symbol/A.png|-|-|-|500|-";
        // An empty quote image counts as none, and without a symbol no default can be built.
        QTest::newRow("empty image, no symbol, no logo") << R"({"name": "X"})"
                                                         << R"({"price": 5, "image": ""})"
                                                         << "|X|-|5|-|-|-|-";
        QTest::newRow("quote logo replaces") << R"({"symbol": "A"})"
                                             << R"({"imageUrl": " https://q/a.png "})"
                                             << "A||https://q/a.png|-|-|-|-|-";
        // The row's logo comes before the default one when the quote brings no image.
        QTest::newRow("own logo kept") << R"({"symbol": "A", "image": "https://r/a.png"})"
                                       << R"({"price": 1})"
                                       << "A||https://r/a.png|1|-|-|-|-";
        // Identity stays with the row: the quote's symbol, name and type are ignored, while its
        // percent and volume are taken.
        QTest::newRow("symbol, name and kind kept")
            << R"({"symbol": "a", "name": "N", "type": "etf"})"
            << R"({"symbol": "b", "name": "M", "type": "fund", "change_percent": 1.5, "volume": 7})"
            << "A|N|LOGO/symbol/A.png|-|-|1.5|7|etf";
    }

    void withQuote()
    {
        QFETCH(QString, row);
        QFETCH(QString, quote);
        QFETCH(QString, stock);
        QCOMPARE(describe(Stock::fromJson(jsonObject(row)).withQuote(jsonObject(quote))), stock);
    }

    void builtDirectlyAndCopied()
    {
        const Stock mover({.symbol = "AAPL", .name = "Apple", .price = 10.0, .change = -1.0});
        QCOMPARE(describe(mover), "AAPL|Apple|-|10|-1|-|-|-");
        // A row built without a logo gets the default one only from a quote merge.
        QCOMPARE(describe(mover.withQuote(jsonObject(R"({"price": 11})"))),
            "AAPL|Apple|LOGO/symbol/AAPL.png|11|-|-|-|-");
        // A field left out of the changes keeps its value, so an empty set gives an equal stock.
        QCOMPARE(describe(mover.copyWith({})), describe(mover));
        QCOMPARE(describe(mover.copyWith(
                     {.name = "Apple Inc.", .volume = 3.0, .kind = StockKind::stock})),
            "AAPL|Apple Inc.|-|10|-1|-|3|stock");
        // The function cleans the symbol itself, so callers may pass raw text; a blank symbol
        // gives an empty URL.
        QCOMPARE(defaultCompanyLogoUrl(" aapl "), QString(companyLogoOrigin) + "/symbol/AAPL.png");
        QCOMPARE(defaultCompanyLogoUrl("   "), QString());
    }
};

ORVEX_TEST_MAIN(StockTest)
#include "tst_stock.moc"
