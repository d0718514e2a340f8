/*
 * Checks how the payload of a quality_on_sale card turns into labels, and how those labels turn
 * into a widget. Qt Test runs each slot ending in _data first and then calls its namesake once per
 * row, so column names and types have to match the QFETCH lines. The table-driven slots read the
 * view through viewOf and build no widget; builtCard makes the real card, once from a full payload
 * and once from an empty one.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/quality_on_sale_card.h"
#include "tests/dashboard/payload_card.h"
#include "tests/support/test_main.h"

#include <memory>

using namespace orvex;
using namespace orvex::test;

namespace {

QualityOnSaleView viewOf(const QByteArray &payload)
{
    return qualityOnSaleView(payloadCard("quality_on_sale", payload));
}

} // namespace

class QualityOnSaleCardTest : public QObject {
    Q_OBJECT
private slots:
    void qualityLabels_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        // 87.5 rounds up to 88 and the letter follows in brackets. The payload is wrapped in
        // QByteArray to match its column, while a bare literal is stored as a QString.
        QTest::newRow("half rounds up, with letter")
            << QByteArray(R"({"quality_score": 87.5, "quality_letter": "A"})")
            << "OrvexQuality 88 (A)";
        QTest::newRow("no letter") << QByteArray(R"({"quality_score": 82.4})") << "OrvexQuality 82";
        // A letter can't stand alone: without a score the label stays empty instead of showing
        // just (A).
        QTest::newRow("letter without score") << QByteArray(R"({"quality_letter": "A"})") << "";
        QTest::newRow("score as text")
            << QByteArray(R"({"quality_score": "91"})") << "OrvexQuality 91";
        QTest::newRow("blank letter")
            << QByteArray(R"({"quality_score": 90, "quality_letter": " "})") << "OrvexQuality 90";
        // -0.4 rounds to zero, and the minus sign must not survive as -0.
        QTest::newRow("just below zero")
            << QByteArray(R"({"quality_score": -0.4})") << "OrvexQuality 0";
    }
    void qualityLabels()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        // An absent label and an empty one compare equal here, since both end up as an empty
        // QString.
        QCOMPARE(viewOf(payload).qualityLabel.value_or(QString()), label);
    }

    void drawdowns_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        QTest::newRow("whole") << QByteArray(R"({"drawdown_percent": 30})") << "-30%";
        QTest::newRow("one decimal") << QByteArray(R"({"drawdown_percent": 27.46})") << "-27.5%";
        // Decimals are chosen from the value before rounding: 12.96 isn't whole, so it keeps one
        // decimal and reads -13.0%, while 30 reads -30%.
        QTest::newRow("not whole, rounds to whole")
            << QByteArray(R"({"drawdown_percent": 12.96})") << "-13.0%";
        QTest::newRow("as text") << QByteArray(R"({"drawdown_percent": "30"})") << "-30%";
        // The payload may carry the sign or leave it out: 30 and -30 both read -30%.
        QTest::newRow("already signed") << QByteArray(R"({"drawdown_percent": -30})") << "-30%";
        QTest::newRow("signed with decimals")
            << QByteArray(R"({"drawdown_percent": -27.46})") << "-27.5%";
        QTest::newRow("a word") << QByteArray(R"({"drawdown_percent": "deep"})") << "";
        QTest::newRow("missing") << QByteArray("{}") << "";
    }
    void drawdowns()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QCOMPARE(viewOf(payload).drawdown.value_or(QString()), label);
    }

    void favoritesAndNames_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<QString>("name");
        QTest::newRow("true") << QByteArray(R"({"is_favorite": true, "name": " Adobe "})") << true
                              << "Adobe";
        // The text "true" and the number 1 don't count as a favourite, and a name that is blank or
        // a number gives no name.
        QTest::newRow("text true")
            << QByteArray(R"({"is_favorite": "true", "name": "   "})") << false << "";
        QTest::newRow("one") << QByteArray(R"({"is_favorite": 1, "name": 5})") << false << "";
    }
    void favoritesAndNames()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, favorite);
        QFETCH(QString, name);
        const QualityOnSaleView view = viewOf(payload);
        QCOMPARE(view.favorite, favorite);
        QCOMPARE(view.name.value_or(QString()), name);
    }

    void builtCard()
    {
        // Declared before the cards, so it is destroyed after them and outlives the widgets built
        // with its scope.
        ScopeCalls calls;
        const std::unique_ptr<QWidget> full(buildQualityOnSale(
            payloadCard("quality_on_sale",
                R"({"is_favorite": true, "quality_score": 87.5, "drawdown_percent": 30,
                    "name": "Adobe"})",
                "s1"),
            calls.scope(), nullptr));
        QCOMPARE(full->objectName(), "dashboard-sale-s1");
        const auto chips = full->findChildren<DashboardPill *>();
        // QCOMPARE leaves the slot when it fails, so this check also guards the indexing below,
        // which pins the order: favourite first, then quality.
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0]->objectName(), "dashboard-sale-favorite");
        QCOMPARE(chips[0]->text(), "Favorite");
        QCOMPARE(chips[1]->objectName(), "dashboard-sale-quality");
        // color() hands back a callable; the second pair of brackets asks it for the colour.
        QCOMPARE(chips[1]->color()(), positive());
        QVERIFY(full->findChild<QWidget *>("dashboard-sale-drawdown"));
        QVERIFY(showsText(*full, "-30%"));
        QVERIFY(showsText(*full, "Adobe"));

        const std::unique_ptr<QWidget> bare(
            buildQualityOnSale(payloadCard("quality_on_sale", "{}", "s2"), calls.scope(), nullptr));
        QVERIFY(bare->findChildren<DashboardPill *>().isEmpty());
        QVERIFY(!bare->findChild<QWidget *>("dashboard-sale-drawdown"));
        // The empty payload adds no text of its own, so the title is all that is left beside the
        // icon disc.
        QCOMPARE(shownTexts(*bare), QStringList {"Title"});
        QVERIFY(bare->findChild<DashboardIconDisc *>());
    }
};

// The Q_OBJECT class lives in a .cpp, so its moc output has to be included after it for the test
// to link.
ORVEX_TEST_MAIN(QualityOnSaleCardTest)
#include "tst_quality_on_sale_card.moc"
