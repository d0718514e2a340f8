/*
 * Builds single stock cards the way a detail window does and checks which widget appears and which
 * callbacks it fires. Each test makes a WindowCard, which reads a spec from JSON, passes it with
 * the fixture's API to buildDetailCard and keeps the widget that comes back. The two callbacks
 * append to lists in the same object, so a test acts on the widget and then reads the lists.
 * Loaded content arrives later, so those checks wait in the event loop instead of looking once.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/profile/company_peers.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/windows/detail_window_cards.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <memory>

using namespace orvex;
using namespace orvex::test;

namespace {

// The callbacks capture this, so an object has to stay where it was built. The holder is declared
// last and is therefore destroyed first, while the fixture's API and the two lists still exist.
struct WindowCard {
    EndpointFixture fixture;
    DetailWindowSpec spec;
    QStringList summaries;
    QStringList selected;
    std::unique_ptr<QWidget> holder;

    // The optional from fromJson is dereferenced at once, so kind must be an id it accepts. The
    // ticker is sent for market-wide kinds too, whose specs drop it.
    explicit WindowCard(const QString &kind)
        : spec(*DetailWindowSpec::fromJson(
            {{"id", "w"}, {"card", kind.toStdString()}, {"ticker", "ALPN"}}))
    {
        holder.reset(buildDetailCard(spec, {.api = *fixture.api},
            {.onSummary = [this](const DetailCardSummary &s) { summaries.append(s.label); },
                .onSelectStock = [this](const QString &symbol) { selected.append(symbol); }}));
    }

    QWidget *card(const QString &className) const
    {
        // The search covers the whole tree below the holder, but not the holder itself. inherits
        // compares meta-object names, so className needs its namespace, and a subclass of the
        // named card would match as well.
        for (QWidget *widget : holder->findChildren<QWidget *>()) {
            if (widget->inherits(className.toLatin1()))
                return widget;
        }
        return nullptr;
    }
};

} // namespace

// A detail window's card: the card of the stock card table made alone, with the window's hooks.
class DetailWindowCardsTest : public QObject {
    Q_OBJECT
private slots:
    void eachKindShowsItsCard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("summary");
        QTest::newRow("valuation") << "orvexval"
                                   << "orvex::OrvexValCard" << true;
        QTest::newRow("dividends") << "orvexdividend"
                                   << "orvex::OrvexDividendCard" << true;
        QTest::newRow("chart") << "chart"
                               << "orvex::StockChart" << false;
        QTest::newRow("scores") << "scores"
                                << "orvex::StockScoresCard" << false;
        QTest::newRow("metrics") << "metrics"
                                 << "orvex::KeyMetricsCard" << false;
        QTest::newRow("quality") << "quality"
                                 << "orvex::OrvexQualityCard" << false;
        QTest::newRow("statements") << "statements"
                                    << "orvex::FinancialStatementsCard" << false;
        QTest::newRow("moat") << "moat"
                              << "orvex::EconomicMoatCard" << false;
        QTest::newRow("history") << "financial_history"
                                 << "orvex::FinancialHistoryCard" << false;
        QTest::newRow("consensus") << "consensus"
                                   << "orvex::AnalystConsensusCard" << false;
        QTest::newRow("peers") << "peers"
                               << "orvex::CompanyPeersCard" << false;
        QTest::newRow("profile") << "profile"
                                 << "orvex::CompanyProfileCard" << false;
        QTest::newRow("executives") << "executives"
                                    << "orvex::KeyExecutivesCard" << false;
        QTest::newRow("ratios") << "ratios"
                                << "orvex::FinancialRatiosCard" << false;
        QTest::newRow("transcripts") << "transcripts"
                                     << "orvex::TranscriptsCard" << false;
        // Both market-wide kinds expect the same widget class, so for these two rows the object
        // name check is what tells the kinds apart.
        QTest::newRow("market pulse") << "marketpulse"
                                      << "orvex::IndicesWindowCard" << false;
        QTest::newRow("heat map") << "equityheatmap"
                                  << "orvex::IndicesWindowCard" << false;
    }
    void eachKindShowsItsCard()
    {
        QFETCH(QString, kind);
        QFETCH(QString, card);
        QFETCH(bool, summary);
        WindowCard window(kind);
        // The key is set on the holder as soon as it is built, while the card inside may appear
        // later and is waited for.
        QCOMPARE(window.holder->objectName(), detailCardKey(window.spec));
        QTRY_VERIFY_WITH_TIMEOUT(window.card(card), 10000);
        if (summary)
            QTRY_COMPARE_WITH_TIMEOUT(window.summaries.size(), 1, 10000);
        else
            QVERIFY(window.summaries.isEmpty());
    }

    void aloneCardsOpenExpandedAndHandPeersToTheMainWindow()
    {
        WindowCard dividends("orvexdividend");
        // Checked without waiting: the dividend card must already show all pillars when
        // buildDetailCard returns.
        QVERIFY(dividends.holder->findChild<OrvexDividendCard *>()->controller().showAllPillars());

        WindowCard peers("peers");
        peers.holder->resize(760, 600);
        peers.holder->show();
        auto *card = peers.holder->findChild<CompanyPeersCard *>();
        QTRY_VERIFY_WITH_TIMEOUT(card->controller().data().has_value(), 10000);
        // The symbol is taken from the loaded data, so the test holds for whatever peers the
        // fixture serves, as long as there is at least one.
        const QString peer = card->controller().data()->peers().first().symbol();
        QTRY_VERIFY(card->findChild<QWidget *>("peer-link-" + peer));
        QTest::mouseClick(card->findChild<QWidget *>("peer-link-" + peer), Qt::LeftButton);
        QCOMPARE(peers.selected, QStringList {peer});
    }
};

ORVEX_TEST_MAIN(DetailWindowCardsTest)
#include "tst_detail_window_cards.moc"
