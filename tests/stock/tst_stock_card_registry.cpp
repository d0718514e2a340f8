#include "app/stock/page/stock_card_registry.h"
#include "app/stock/page/stock_sections.h"
#include "tests/support/test_main.h"

using namespace orvex;

// The one table of stock cards against what reads it: the page's grid and sections, and the
// kinds of detail windows.
class StockCardRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void theGridAndTheSectionsComeFromTheCards()
    {
        QStringList ids;
        QStringList sectioned;
        for (const StockCardInfo &card : stockCards()) {
            ids.append(card.id);
            QCOMPARE(stockCard(card.id), &card);
            if (card.section)
                sectioned.append(QStringLiteral("%1 %2").arg(card.id, card.title));
            // A card not in this version shows as its section's placeholder.
            QVERIFY2(card.make || card.section, card.id);
        }
        // Every card of the grid once, in the page's order.
        QCOMPARE(ids, stockGridOrder());
        QStringList sections;
        for (const StockSectionItem &section :
            stockSections(Stock(Stock::Fields {.symbol = "A"}), {}))
            sections.append(section.id + ' ' + section.title);
        QCOMPARE(sections, sectioned);
        QCOMPARE(stockCard("orvexval"), nullptr);
    }

    void everyStockWindowShowsOneCardOfItsTitle()
    {
        for (const DetailCardKindInfo &kind : detailCardKinds()) {
            const auto shown = std::count_if(stockCards().begin(), stockCards().end(),
                [&](const StockCardInfo &card) { return card.window == kind.kind; });
            QCOMPARE(shown, kind.marketWide ? 0 : 1);
            if (const StockCardInfo *card = stockCardOfWindow(kind.kind))
                QCOMPARE(QString(card->title), QString(kind.title));
        }
    }
};

ORVEX_TEST_MAIN(StockCardRegistryTest)
#include "tst_stock_card_registry.moc"
