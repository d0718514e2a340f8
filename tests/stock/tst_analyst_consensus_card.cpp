/*
 * Tests the analyst consensus card in two layers. The data-driven tests call its plain functions
 * for labels, formats, target changes and track geometry with small JSON inputs and exact results.
 * The others build the whole card on an endpoint fixture and wait for its controller to load
 * before they look up child widgets by name. Ratings and price target news come from two endpoints
 * that can fail separately, and injected faults delay or break one of them. Each fixture is
 * declared before its card, because the card uses the fixture's api until it is destroyed.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/analyst_consensus.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

namespace {

// The symbol goes in through arg(), so a fault or a request count applies to one company.
const QString kConsensusOf = QStringLiteral("/api/v1/stock/%1/consensus");
const QString kNewsOf = QStringLiteral("/api/v1/stock/%1/price-target-news");

boost::json::object parsed(const QByteArray &json)
{
    return boost::json::parse(json.toStdString()).as_object();
}

// Takes the same path from JSON as a backend answer; counts missing from the object are left to
// fromJson().
AnalystRatings ratings(const QByteArray &json)
{
    return AnalystRatings::fromJson(parsed(json));
}

// Compares whole texts and looks at hidden ones too, so a match means that the text exists in the
// card, not that it is on screen.
bool hasText(const QWidget &root, const QString &text)
{
    const auto texts = root.findChildren<StyledText *>();
    return std::any_of(texts.cbegin(), texts.cend(),
        [&](const StyledText *shown) { return shown->text() == text; });
}

// Keeps the given options but replaces their clock with the machine's, so the age of a target
// change is measured from the real present.
AnalystConsensusCard::Options systemTime(AnalystConsensusCard::Options options = {})
{
    options.now = [] { return QDateTime::currentDateTime(); };
    return options;
}

} // namespace

class AnalystConsensusCardTest : public QObject {
    Q_OBJECT
private slots:
    // Ratings are weighted from 5 for a strong buy to 1 for a strong sell and averaged. The first
    // row gives (50 + 20 + 9 + 2 + 1) / 20 = 4.1, a "Buy".
    void labels_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("score 4.1")
            << QByteArray(R"({"strong_buy":10,"buy":5,"hold":3,"sell":1,"strong_sell":1})") << "Buy"
            << positive();
        // The same counts as above, so only the backend's word explains the other label.
        // "Outperform" names neither buy nor sell and takes the neutral color.
        QTest::newRow("backend word wins")
            << QByteArray(R"({"strong_buy":10,"buy":5,"hold":3,"sell":1,"strong_sell":1,
                   "consensus":"Outperform"})")
            << "Outperform" << ink();
        QTest::newRow("backend sell word")
            << QByteArray(R"({"hold":1,"consensus":"Moderate Sell"})") << "Moderate Sell"
            << negative();
        // The limits belong to the upper label: (5 + 4) / 2 = 4.5 is already "Strong Buy", and in
        // the next row (2 + 1) / 2 = 1.5 is still "Sell".
        QTest::newRow("exactly 4.5")
            << QByteArray(R"({"strong_buy":1,"buy":1})") << "Strong Buy" << positive();
        QTest::newRow("exactly 1.5")
            << QByteArray(R"({"sell":1,"strong_sell":1})") << "Sell" << negative();
        // Just under the limit: (49 × 2 + 51) / 100 = 1.49.
        QTest::newRow("1.49") << QByteArray(R"({"sell":49,"strong_sell":51})") << "Strong Sell"
                              << negative();
        QTest::newRow("hold") << QByteArray(R"({"hold":4})") << "Hold" << ink();
        QTest::newRow("no ratings") << QByteArray("{}") << "—" << ink();
    }
    void labels()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        const QString shown = consensus::consensusLabel(ratings(json));
        QCOMPARE(shown, label);
        // labelColor() returns a function, and the second pair of parentheses asks it for the
        // color.
        QCOMPARE(consensus::labelColor(shown)(), color);
    }

    void formats_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("percent up") << consensus::signedPercent(12.34) << "+12.3%";
        QTest::newRow("percent down") << consensus::signedPercent(-4.56) << "-4.6%";
        // Zero takes the plus sign, so an unchanged value is not shown without a sign.
        QTest::newRow("percent zero") << consensus::signedPercent(0) << "+0.0%";
        // Cents appear only when the target has them: 150 stays "$150", 150.5 becomes "$150.50".
        QTest::newRow("whole target") << consensus::targetText(150) << "$150";
        QTest::newRow("cents target") << consensus::targetText(150.5) << "$150.50";
        QTest::newRow("short date")
            << consensus::shortDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0))) << "Mar 5";
    }
    void formats()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void changes_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<double>("percent"); // NaN for none
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QString before = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate);
        // Builds two targets from one analyst company, the newer one first and the older one dated
        // two days back. The prior value is not sent as a field; it has to be found in the older
        // entry.
        const auto pair = [&](int prior, int target) {
            return QStringLiteral(R"([{"analyst_company":"Halden","price_target":%1,
                "published_date":"%2"},{"analyst_company":"Halden","price_target":%3,
                "published_date":"%4"}])")
                .arg(target)
                .arg(now)
                .arg(prior)
                .arg(before)
                .toUtf8();
        };
        // (120 - 100) / 100 gives 20 percent. An equal target has no change to show, and a prior
        // of 0 gives none either, as it cannot be divided by.
        QTest::newRow("raised") << pair(100, 120) << 20.0;
        QTest::newRow("unchanged") << pair(120, 120) << qQNaN();
        QTest::newRow("prior zero") << pair(0, 120) << qQNaN();
    }
    void changes()
    {
        QFETCH(QByteArray, entries);
        QFETCH(double, percent);
        const auto recent = PriceTargetChange::parseRecent(
            boost::json::parse(entries.toStdString()), QDateTime::currentDateTime());
        QVERIFY(!recent.isEmpty());
        const std::optional<double> change = consensus::changePercent(recent.first());
        // NaN marks a row that expects no value, since the column holds plain doubles. It is
        // tested with qIsNaN() because NaN is not equal even to itself.
        QCOMPARE(change.has_value(), !qIsNaN(percent));
        if (change)
            QCOMPARE(*change, percent);
    }

    void track()
    {
        const PriceTargetRange range
            = PriceTargetRange::fromJson(parsed(R"({"target_low":100,"target_high":200})"));
        // The axis covers 100 to 250, as the price lies above the high target, and gets 4 percent
        // of 150 = 6 at both ends: 94 to 256. On 400 px the low target is at 6 / 162 × 400 = 14.8,
        // the high one at 261.7 and the price at 385.2.
        const consensus::TrackGeometry geometry = consensus::trackGeometry(range, 250.0, 400);
        QCOMPARE(geometry.lo, 94.0);
        QCOMPARE(geometry.hi, 256.0);
        QCOMPARE(qRound(*geometry.bandLeft * 10), 148);
        QCOMPARE(qRound((*geometry.bandLeft + *geometry.bandWidth) * 10), 2617);
        QCOMPARE(qRound(*geometry.priceX * 10), 3852);
        // The numbers fit a price label slot 104 px wide that is held inside the track: 400 - 104
        // = 296. Within it the price is at 89.2 px, which on a scale from -1 to 1 is 2 × 89.2 /
        // 104 - 1 = 0.715.
        QCOMPARE(*geometry.slotLeft, 296.0);
        QCOMPARE(qRound(*geometry.labelAlignment * 1000), 715);

        // A single value has no span, so it is widened to 49 and 51 and then padded by 4 percent
        // of 2 = 0.08, which puts the median in the middle. A price of 0 counts as no price, and
        // without a low and a high there is no band.
        const consensus::TrackGeometry median = consensus::trackGeometry(
            PriceTargetRange::fromJson(parsed(R"({"target_median":50})")), 0.0, 300);
        QCOMPARE(median.lo, 49 - 0.08);
        QCOMPARE(median.hi, 51 + 0.08);
        QVERIFY(!median.bandLeft);
        QVERIFY(!median.priceX);
        QCOMPARE(*median.medianX, 150.0);
    }

    void showsTheSampleConsensus()
    {
        EndpointFixture fixture;
        AnalystConsensusCard card({.api = *fixture.api}, "ALPN", systemTime({.currentPrice = 50}));
        card.resize(900, 800);
        QTRY_VERIFY(!card.controller().loading());
        QVERIFY(card.controller().snapshot());
        QVERIFY(!card.controller().changesFailed());
        QVERIFY(card.findChild<QWidget *>("consensus-label"));
        QVERIFY(card.findChild<QWidget *>("rating-distribution-bar"));
        QVERIFY(card.findChild<QWidget *>("price-target-range"));
        QVERIFY(card.findChild<QWidget *>("target-change-3"));
        QVERIFY(!card.findChild<QWidget *>("target-change-4"));
        // The card lists four changes, with indexes 0 to 3, and sums up the rest in one line: 7
        // changes would read "+3 more in the last 30 days". The sample must hold more than four
        // for that line to exist.
        const int hidden = int(card.controller().changes().size()) - 4;
        QVERIFY(hidden > 0);
        QCOMPARE(card.findChild<StyledText *>("consensus-more-changes")->text(),
            QStringLiteral("+%1 more in the last 30 days").arg(hidden));
        // The chip is present exactly when there are new changes, so the check holds whichever way
        // the sample's dates fall today.
        QCOMPARE(card.findChild<QWidget *>("consensus-new-chip") != nullptr,
            card.controller().newCount() > 0);
    }

    void anAnswerForAnEarlierSymbolIsDropped()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(kConsensusOf.arg("ALPN"), {sample::Fault::Kind::Delay, 400});
        AnalystConsensusCard card({.api = *fixture.api}, "ALPN", systemTime());
        // The first request must have reached the backend before the symbol changes, or no old
        // answer would be on its way.
        QTRY_COMPARE(fixture.backend.requestCount(kConsensusOf.arg("ALPN")), 1);
        card.setSymbol("RVRS");
        QTRY_VERIFY(!card.controller().loading());
        // An empty snapshot is still a snapshot: the company was answered for but has no coverage,
        // unlike a failed load, which leaves none.
        QVERIFY(card.controller().snapshot()->isEmpty());
        // Longer than the 400 ms delay, so the answer for the first symbol has come in by now and
        // must not have filled the card.
        QTest::qWait(600);
        QVERIFY(card.controller().snapshot()->isEmpty());
        QVERIFY(card.findChild<QWidget *>("consensus-empty"));
        QVERIFY(hasText(card, "No analyst coverage on file for this company."));
    }

    // Only the news request fails. Loading still ends, the ratings stay, and the card says in
    // place of the list that the changes are unavailable.
    void failedChangesLeaveTheSnapshot()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(
            kNewsOf.arg("ALPN"), {sample::Fault::Kind::Fail, 0, 503, "down", "Down."});
        AnalystConsensusCard card({.api = *fixture.api}, "ALPN", systemTime());
        QTRY_VERIFY(!card.controller().loading());
        QVERIFY(card.controller().snapshot());
        QVERIFY(card.controller().changesFailed());
        QVERIFY(hasText(card, "Recent target changes are unavailable right now."));
    }

    void aFailedSnapshotOffersRetry()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(
            kConsensusOf.arg("ALPN"), {sample::Fault::Kind::Fail, 0, 503, "down", "Down."});
        AnalystConsensusCard card({.api = *fixture.api}, "ALPN", systemTime());
        QTRY_VERIFY(card.findChild<QWidget *>("consensus-error"));
        QVERIFY(!card.controller().snapshot());
        QVERIFY(!card.findChild<QWidget *>("consensus-new-chip"));
        // Cleared before the click, so that the retry sends a request that can succeed and the
        // panels replace the error.
        fixture.backend.clearFaults();
        card.findChild<QAbstractButton *>("consensus-retry")->click();
        QTRY_VERIFY(card.findChild<QWidget *>("consensus-panels"));
    }

    // Rows open their news only where the placement gives an opener.
    void rowsOpenTheirNews_data()
    {
        QTest::addColumn<bool>("withOpener");
        QTest::newRow("detail window") << true;
        QTest::newRow("stock page") << false;
    }
    void rowsOpenTheirNews()
    {
        QFETCH(bool, withOpener);
        EndpointFixture fixture;
        // Declared before the card because the opener holds a reference to it.
        QStringList opened;
        StockCardContext context {.api = *fixture.api};
        // Without an opener the function stays empty, and the same click on a row must then do
        // nothing.
        if (withOpener)
            context.openNews = [&opened](const QString &address) { opened.append(address); };
        AnalystConsensusCard card(context, "ALPN", systemTime());
        card.resize(900, 800);
        // The card is shown so that the row has its laid-out size when the click point is worked
        // out from its height.
        card.show();
        QTRY_VERIFY(card.findChild<QWidget *>("target-change-0"));
        QWidget *row = card.findChild<QWidget *>("target-change-0");
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
        QCOMPARE(opened.size(), withOpener ? 1 : 0);
        if (withOpener)
            QVERIFY(opened.first().startsWith("https://news.example.com/alpn/"));
    }
};

ORVEX_TEST_MAIN(AnalystConsensusCardTest)
#include "tst_analyst_consensus_card.moc"
