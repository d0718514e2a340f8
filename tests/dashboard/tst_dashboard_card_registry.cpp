/*
 * Checks how a card's kind is turned into the function that draws it: which kinds exist and in
 * what order, which strings find no builder, and how each builder takes a payload it cannot use.
 * The payload test builds its rows from dashboardCardKinds(), so a kind added there is exercised
 * without an edit here. The expected list in the first test is written out and has to be changed
 * together with the registry.
 */
#include "app/dashboard/dashboard_cards.h"
#include "tests/dashboard/payload_card.h"
#include "tests/support/test_main.h"

#include <memory>

using namespace orvex;
using namespace orvex::test;

class DashboardCardRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void kindsInOrder()
    {
        const QStringList kinds {"market_pulse", "favorites_strip", "favorite_big_move",
            "market_movers", "earnings_upcoming", "earnings_result", "transcript_available",
            "favorite_headlines", "market_headlines", "orvexwire_briefing", "dividend_event",
            "sec_8k", "index_change", "insider_buying", "congress_trade", "guru_move",
            "analyst_action", "quality_on_sale", "note_anniversary", "news_digest"};
        QCOMPARE(dashboardCardKinds(), kinds);
    }

    void unknownKindsHaveNoBuilder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unknown") << "weather";
        QTest::newRow("empty") << "";
        // Differs from the known kind market_pulse by case alone, so the lookup has to be exact.
        QTest::newRow("case differs") << "Market_Pulse";
    }
    void unknownKindsHaveNoBuilder()
    {
        QFETCH(QString, kind);
        QVERIFY(!dashboardCardBuilder(kind));
    }

    // Every builder draws something from a card with nothing in it, and from one whose payload
    // holds every key with a value of the wrong type.
    void everyBuilderCopesWithBarePayloads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payload");
        // One payload serves every kind. The buyers entry is a real array, so a builder that
        // accepts the container still meets a number and a string as its entries.
        const char *mistyped = R"({"indices": 1, "items": {}, "gainers": "x", "ten_year": [],
            "market": 3, "actions": {}, "moves": 1, "trades": "x", "buyers": [1, "x"],
            "upgrades": "many", "quarter": 4, "window_end": 20240308, "filing_date": true,
            "total_value": "lots", "drawdown_percent": "deep", "quality_score": {},
            "name": 5, "is_favorite": "true", "headlines": 2, "articles": {}, "date": 9})";
        for (const QString &kind : dashboardCardKinds()) {
            QTest::newRow(qPrintable(kind + " empty")) << kind << "{}";
            QTest::newRow(qPrintable(kind + " mistyped")) << kind << mistyped;
        }
    }
    void everyBuilderCopesWithBarePayloads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, payload);
        const DashboardCardBuilder builder = dashboardCardBuilder(kind);
        QVERIFY(builder);
        ScopeCalls opens;
        // Declared after opens, so the parent and the content it owns are destroyed first, while
        // the object behind the callbacks is still alive.
        QWidget parent;
        QWidget *content = builder(payloadCard(kind, payload.toUtf8()), opens.scope(), &parent);
        QVERIFY(content);
        QCOMPARE(content->parentWidget(), &parent);
    }
};

ORVEX_TEST_MAIN(DashboardCardRegistryTest)
#include "tst_dashboard_card_registry.moc"
