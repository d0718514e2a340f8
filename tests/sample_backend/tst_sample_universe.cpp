/*
 * Checks the generated market data directly, without a backend: quotes against daily bars, the
 * shape and repeatability of a price series, and the holdings of the funds. The tests only read
 * the one shared universe, so they can run in any order.
 */
#include "sample_backend/sample_universe.h"
#include "tests/support/test_main.h"

#include <QSet>

using namespace orvex::sample;

class SampleUniverseTest : public QObject {
    Q_OBJECT
private slots:
    void quotesAgreeWithTheLastDailyClose()
    {
        const SampleUniverse &universe = SampleUniverse::instance();
        // A day without trading, so the quote has to fall back to the Friday before it.
        const QDate saturday(2026, 12, 12);
        // The lower-case entry shows that a symbol is found whatever its case.
        for (const QString symbol : {"ALPN", "otmf", "^OX500", "GCUSD"}) {
            // Thirty days leave room for weekends and still give the two bars that the previous
            // close needs.
            const auto bars = universe.dailyBars(symbol, saturday.addDays(-30), saturday);
            const auto quote = universe.quote(symbol, saturday);
            // Guards the dereferences and the access to the last bar below.
            QVERIFY2(quote && !bars.empty(), qPrintable(symbol));
            QCOMPARE(quote->date, QDate(2026, 12, 11));
            QCOMPARE(quote->price, bars.back().close);
            QCOMPARE(quote->previousClose, bars[bars.size() - 2].close);
            // The bounds are inclusive, since the price may itself be the year's high or low.
            QVERIFY(quote->yearLow <= quote->price && quote->price <= quote->yearHigh);
        }
    }

    void seriesAreDeterministicTradingDays()
    {
        const SampleUniverse &universe = SampleUniverse::instance();
        const auto bars = universe.dailyBars("BLUF", QDate(2026, 1, 1), QDate(2026, 1, 31));
        // January 2026 begins on a Thursday. It has five Thursdays, five Fridays and four each of
        // Monday to Wednesday, which makes 22. Each weekday counts as a trading day, New Year's
        // Day included.
        QCOMPARE(bars.size(), std::size_t(22));
        for (const DailyBar &bar : bars) {
            // Qt numbers the days from Monday as 1 to Sunday as 7.
            QVERIFY(bar.date.dayOfWeek() <= 5);
            QVERIFY(bar.low <= bar.open && bar.open <= bar.high);
            QVERIFY(bar.low <= bar.close && bar.close <= bar.high);
            QVERIFY(bar.low > 0 && bar.volume > 0);
        }
        // Asking again must give the same prices; the first close stands for the series.
        QCOMPARE(universe.dailyBars("BLUF", QDate(2026, 1, 1), QDate(2026, 1, 31)).front().close,
            bars.front().close);
        // An unknown symbol gives an empty series, and a day without prices gives no quote;
        // neither is an error.
        QVERIFY(universe.dailyBars("NOPE", QDate(2026, 1, 1), QDate(2026, 1, 31)).empty());
        QVERIFY(!universe.quote("ALPN", QDate(2009, 1, 1)));
    }

    void fundsHoldCompaniesOfTheUniverse()
    {
        const SampleUniverse &universe = SampleUniverse::instance();
        QSet<QString> symbols;
        for (const SampleCompany &company : universe.companies())
            QVERIFY2(!symbols.contains(company.symbol) && (symbols.insert(company.symbol), true),
                qPrintable(company.symbol));
        for (const SampleFund &fund : universe.funds()) {
            double weights = 0;
            for (const SampleFund::Holding &holding : fund.holdings) {
                // A holding must name a company that the universe can look up.
                QVERIFY2(universe.company(holding.symbol), qPrintable(holding.symbol));
                weights += holding.weight;
            }
            // Weights are fractions of one. Adding them in floating point leaves small errors, as
            // ten times 0.1 does not give exactly 1, hence the tolerance.
            QVERIFY(qAbs(weights - 1.0) < 1e-9);
        }
    }
};

ORVEX_TEST_MAIN(SampleUniverseTest)
#include "tst_sample_universe.moc"
