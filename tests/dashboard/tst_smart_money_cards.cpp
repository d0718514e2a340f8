/*
 * Checks the four smart money cards: analyst actions, guru moves, congress trades and insider
 * buying. Each kind has a view function that turns a card's payload into a pill, rows, a colour
 * and a footer, and most slots here compare those values without building a widget. The row slots
 * pass a single JSON entry through onlyRow, which wraps it in a payload and hands back the one row
 * it produces. The last slot builds an analyst card to check what reaches the screen.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/smart_money_view.h"
#include "tests/dashboard/payload_card.h"
#include "tests/support/test_main.h"

#include <memory>

using namespace orvex;
using namespace orvex::test;

namespace {

using ViewOf = SmartMoneyView (*)(const DashboardCard &);

// Who, detail and what of a row.
QStringList rowTexts(const SmartMoneyRow &row)
{
    return {row.who, row.detail, row.what};
}

// The only row of a card whose list holds `entry` under `list`.
SmartMoneyRow onlyRow(ViewOf view, const char *kind, const char *list, const QByteArray &entry)
{
    // With list "trades" and entry {} this gives {"trades": [{}]}.
    const SmartMoneyView shown
        = view(payloadCard(kind, QByteArray("{\"") + list + "\": [" + entry + "]}"));
    // QCOMPARE and QVERIFY return without a value and so can't be used in a function that returns
    // a row; qFatal ends the whole test run instead.
    if (shown.rows.size() != 1)
        qFatal("expected one row from %s", entry.constData());
    return shown.rows.first();
}

} // namespace

class SmartMoneyCardsTest : public QObject {
    Q_OBJECT
private slots:
    void amounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << 999.0 << "$999";
        QTest::newRow("1,000") << 1000.0 << "$1K";
        // The unit is chosen after rounding. 999,499 rounds to 999 thousand and stays in K, while
        // 999,500 would round to 1000 thousand and so moves up to $1.0M.
        QTest::newRow("999,499") << 999499.0 << "$999K";
        QTest::newRow("999,500") << 999500.0 << "$1.0M";
        // The same step between M and B, with one decimal: 999.949999 million rounds to 999.9, but
        // 999.95 million would read 1000.0M and becomes $1.0B.
        QTest::newRow("999,949,999") << 999949999.0 << "$999.9M";
        QTest::newRow("999,950,000") << 999950000.0 << "$1.0B";
        // The sign goes before the dollar, and the unit follows the size of the amount without its
        // sign.
        QTest::newRow("-2,500,000") << -2500000.0 << "-$2.5M";
        QTest::newRow("0") << 0.0 << "$0";
    }
    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(smartMoneyAmount(amount), text);
    }

    void signedPercents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "+12%";
        // Zero takes a plus sign, so the text has a sign whichever way the value goes.
        QTest::newRow("zero") << 0.0 << "+0%";
        QTest::newRow("fall") << -3.46 << "-3.5%";
        QTest::newRow("a third") << 16.666 << "+16.7%";
        // As the value isn't whole, it keeps its decimal even when that rounds to zero: 12.96
        // reads +13.0%, where 12 reads +12%.
        QTest::newRow("rounds to whole") << 12.96 << "+13.0%";
    }
    void signedPercents()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(signedPercent(value), text);
    }

    void analystDirection_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("upgrades only")
            << QByteArray(R"({"upgrades": 2, "downgrades": 0})") << "Positive" << positive();
        // Grades and targets weigh alike: one upgrade against one target cut is already Mixed, and
        // so is a payload with no counts at all.
        QTest::newRow("upgrade and cut")
            << QByteArray(R"({"upgrades": 1, "target_cuts": 1})") << "Mixed" << warningAmber();
        QTest::newRow("nothing") << QByteArray("{}") << "Mixed" << warningAmber();
        // Counts may arrive as text; "2" is read as a number.
        QTest::newRow("downgrades as text")
            << QByteArray(R"({"downgrades": "2"})") << "Negative" << negative();
        // Counts are rounded before they are compared: 0.4 raises become 0, which leaves the one
        // cut alone and makes the card Negative instead of Mixed.
        QTest::newRow("a count rounding to none")
            << QByteArray(R"({"target_raises": 0.4, "target_cuts": 1})") << "Negative"
            << negative();
    }
    void analystDirection()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        const SmartMoneyView view = analystActionView(payloadCard("analyst_action", payload, "a9"));
        // Stops the slot before the lines below dereference the pill.
        QVERIFY(view.pill);
        QCOMPARE(view.pill->text, label);
        QCOMPARE(view.pill->color(), color);
        // The key ends in the card's id, here a9, which keeps the pills of several cards apart.
        QCOMPARE(view.pill->key, "dashboard-analyst-direction-a9");
        // The card as a whole takes the colour of its pill, unlike the congress card, which keeps
        // the accent colour.
        QCOMPARE(view.color(), color);
    }

    void analystRows_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QColor>("color");
        // An old grade alone says nothing about the new one, so the detail falls back to the name
        // of the action. With both grades it shows the step, and a new grade alone is shown by
        // itself, trimmed.
        QTest::newRow("upgrade, old grade only")
            << QByteArray(R"({"firm": "MS", "type": "upgrade", "previous_grade": "Hold"})")
            << QStringList {"MS", "Upgrade", "Upgrade"} << positive();
        QTest::newRow("upgrade, both grades")
            << QByteArray(R"({"type": "upgrade", "previous_grade": "Hold", "new_grade": "Buy"})")
            << QStringList {"Analyst", "Hold → Buy", "Upgrade"} << positive();
        QTest::newRow("downgrade, new grade only")
            << QByteArray(R"({"analyst": "J. Doe", "type": "downgrade", "new_grade": " Sell "})")
            << QStringList {"J. Doe", "Sell", "Downgrade"} << negative();
        // A target row needs both figures to show a step, written with two decimals; the change is
        // rounded separately, 16.666 to +16.7%.
        QTest::newRow("target raise")
            << QByteArray(R"({"type": "target_raise", "previous_target": 150, "target": 175,
                              "change_percent": 16.666})")
            << QStringList {"Analyst", "$150.00 → $175.00", "+16.7%"} << positive();
        // With the old target missing, the 80 is not shown on its own, and with no change given
        // the last text stays empty.
        QTest::newRow("target cut without figures")
            << QByteArray(R"({"type": "target_cut", "target": 80})")
            << QStringList {"Analyst", "Target changed", ""} << negative();
        // The type decides the colour, not the sign of the change: +5.5% on a target_cut is still
        // negative.
        QTest::newRow("cut with a positive change keeps the cut's colour")
            << QByteArray(R"({"type": "target_cut", "previous_target": 90, "target": 95,
                              "change_percent": 5.5})")
            << QStringList {"Analyst", "$90.00 → $95.00", "+5.5%"} << negative();
        // A blank firm counts as missing, so the analyst's name is used; with neither of them the
        // row says Analyst. A type such as "initiated" gets the muted colour, even with a change
        // of -3.5%.
        QTest::newRow("other type, blank firm")
            << QByteArray(R"({"firm": "  ", "analyst": "Lee", "type": "initiated",
                              "change_percent": -3.46})")
            << QStringList {"Lee", "Target changed", "-3.5%"} << muted();
    }
    void analystRows()
    {
        QFETCH(QByteArray, action);
        QFETCH(QStringList, texts);
        QFETCH(QColor, color);
        const SmartMoneyRow row = onlyRow(&analystActionView, "analyst_action", "actions", action);
        QCOMPARE(rowTexts(row), texts);
        QCOMPARE(row.color(), color);
        // onlyRow passes no card id, so c1 is the one payloadCard fills in; the 0 is the row's
        // place in the list.
        QCOMPARE(row.key, "dashboard-analyst-action-c1-0");
    }

    void footers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("footer");
        const QByteArray seven = R"([{}, {}, {}, {}, {}, {}, {}])";
        // Without an action_count the seven empty entries are counted.
        QTest::newRow("analyst, counted from the list")
            << "analyst_action" << QByteArray(R"({"actions": )" + seven + "}")
            << "7 analyst actions this week";
        // A given count wins over the list: action_count 1 beats the two entries, and it also
        // selects the singular "action".
        QTest::newRow("analyst, one with a day")
            << "analyst_action"
            << QByteArray(R"({"action_count": 1, "actions": [{}, {}], "window_end": "2024-03-08"})")
            << "1 analyst action this week · latest Fri, Mar 8";
        // February 30 doesn't exist, so the day is dropped and the count stays. An analyst card
        // with nothing to count still says 0, while the insider card below has no footer.
        QTest::newRow("analyst, impossible day")
            << "analyst_action" << QByteArray(R"({"window_end": "2024-02-30"})")
            << "0 analyst actions this week";
        QTest::newRow("guru filed")
            << "guru_move" << QByteArray(R"({"filing_date": "2024-02-14"})") << "Filed Wed, Feb 14";
        // The guru footer takes a plain day; one with a time attached is refused whole, not cut
        // down to its date.
        QTest::newRow("guru, date-time is no day")
            << "guru_move" << QByteArray(R"({"filing_date": "2024-02-14T10:00:00Z"})") << "";
        QTest::newRow("congress") << "congress_trade"
                                  << QByteArray(R"({"trades": [{}], "window_end": "2024-03-01"})")
                                  << "1 disclosed trade · latest disclosed Fri, Mar 1";
        QTest::newRow("congress, rounded count")
            << "congress_trade" << QByteArray(R"({"trade_count": 2.6})") << "3 disclosed trades";
        QTest::newRow("insider, nothing") << "insider_buying" << QByteArray("{}") << "";
        // Rounding comes before the choice of singular or plural: 1.2 purchases become 1 and read
        // "purchase", just as 2.6 trades above become 3.
        QTest::newRow("insider, one purchase")
            << "insider_buying" << QByteArray(R"({"purchase_count": 1.2})")
            << "1 open-market purchase";
        QTest::newRow("insider, purchases and day")
            << "insider_buying"
            << QByteArray(R"({"purchase_count": 3, "window_end": "2024-03-05"})")
            << "3 open-market purchases · latest filed Tue, Mar 5";
    }
    void footers()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, payload);
        QFETCH(QString, footer);
        // Each kind used in footers_data needs an entry here: looking up a missing key in a const
        // QHash gives a default value, in this case a null function pointer that the next line
        // would call.
        const QHash<QString, ViewOf> views {{"analyst_action", &analystActionView},
            {"guru_move", &guruMoveView}, {"congress_trade", &congressTradeView},
            {"insider_buying", &insiderBuyingView}};
        QCOMPARE(views[kind](payloadCard(kind, payload)).footer.value_or(QString()), footer);
    }

    void guruRows_data()
    {
        QTest::addColumn<QByteArray>("move");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QColor>("color");
        // The short name takes the first place and moves the guru name into the detail. With only
        // a guru name, as in the next row, that name comes first and the detail stays empty.
        QTest::newRow("opened, both names")
            << QByteArray(R"({"short_name": "Buffett", "guru": "Berkshire", "action": "opened"})")
            << QStringList {"Buffett", "Berkshire", "Opened"} << positive();
        // An increase or decrease shows its percentage when there is one, as -33.3% below, and the
        // word Resized when there is none.
        QTest::newRow("guru only, resized")
            << QByteArray(R"({"guru": "Pershing", "action": "increased"})")
            << QStringList {"Pershing", "", "Resized"} << positive();
        QTest::newRow("decreased by a third")
            << QByteArray(R"({"action": "decreased", "change_percent": -33.3})")
            << QStringList {"Guru", "", "-33.3%"} << negative();
        QTest::newRow("exited") << QByteArray(R"({"action": "exited"})")
                                << QStringList {"Guru", "", "Exited"} << negative();
        // An action such as "held" still gets a row, labelled Changed and muted.
        QTest::newRow("held") << QByteArray(R"({"action": "held"})")
                              << QStringList {"Guru", "", "Changed"} << muted();
    }
    void guruRows()
    {
        QFETCH(QByteArray, move);
        QFETCH(QStringList, texts);
        QFETCH(QColor, color);
        const SmartMoneyRow row = onlyRow(&guruMoveView, "guru_move", "moves", move);
        QCOMPARE(rowTexts(row), texts);
        QCOMPARE(row.color(), color);
    }

    void guruPill()
    {
        const SmartMoneyView withQuarter
            = guruMoveView(payloadCard("guru_move", R"({"quarter": " Q4 2023 "})", "g1"));
        QVERIFY(withQuarter.pill);
        QCOMPARE(withQuarter.pill->text, "Q4 2023 13F");
        QCOMPARE(withQuarter.pill->key, "dashboard-guru-quarter-g1");
        // The quarter has to be text: the number 4 gives no pill at all, whereas the padded text
        // above is trimmed before 13F is added.
        QVERIFY(!guruMoveView(payloadCard("guru_move", R"({"quarter": 4})")).pill);
    }

    void congressDirection_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        // Zero counts on both sides give a neutral Trade; counts on both sides give Mixed however
        // uneven they are, as with 1 buy against 3 sells.
        QTest::newRow("no counts")
            << QByteArray(R"({"buy_count": 0, "sell_count": 0})") << "Trade" << muted();
        QTest::newRow("buys") << QByteArray(R"({"buy_count": 2})") << "Buy" << positive();
        QTest::newRow("sells") << QByteArray(R"({"sell_count": 1})") << "Sell" << negative();
        QTest::newRow("both") << QByteArray(R"({"buy_count": 1, "sell_count": 3})") << "Mixed"
                              << warningAmber();
    }
    void congressDirection()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        const SmartMoneyView view = congressTradeView(payloadCard("congress_trade", payload));
        QCOMPARE(view.pill->text, label);
        QCOMPARE(view.pill->color(), color);
        // Only the pill carries the direction here. The card's own colour is the accent in the
        // four cases above.
        QCOMPARE(view.color(), accent());
    }

    void congressRows_data()
    {
        QTest::addColumn<QByteArray>("trade");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QColor>("color");
        // The detail joins chamber and verb with a dot, and the verb stands alone when the chamber
        // is missing. The last text is the amount range, passed on as written.
        QTest::newRow("exchange in a chamber")
            << QByteArray(R"({"side": "exchange", "chamber": "House"})")
            << QStringList {"Member", "House · exchanged", ""} << muted();
        QTest::newRow("buy with an amount")
            << QByteArray(R"({"member": "N. Example", "side": "buy", "amount_range": "$1K-$15K"})")
            << QStringList {"N. Example", "bought", "$1K-$15K"} << positive();
        QTest::newRow("sell") << QByteArray(R"({"side": "sell", "chamber": "Senate"})")
                              << QStringList {"Member", "Senate · sold", ""} << negative();
        // An empty trade still gives a full row, with Member and traded standing in for the
        // missing name and side.
        QTest::newRow("no side") << QByteArray("{}") << QStringList {"Member", "traded", ""}
                                 << muted();
    }
    void congressRows()
    {
        QFETCH(QByteArray, trade);
        QFETCH(QStringList, texts);
        QFETCH(QColor, color);
        const SmartMoneyRow row = onlyRow(&congressTradeView, "congress_trade", "trades", trade);
        QCOMPARE(rowTexts(row), texts);
        QCOMPARE(row.color(), color);
    }

    void insiderPillAndRows_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QStringList>("row");
        // Amounts of zero or less are left out: a total of 0 gives no pill, and a value of -5
        // leaves the last text empty but keeps the buyer's row.
        QTest::newRow("no total, value below zero")
            << QByteArray(R"({"total_value": 0, "buyers": [{"name": "Jane", "value": -5}]})") << ""
            << QStringList {"Jane", "", ""};
        // A buyer without a name is called Insider, and a value given as text is still formatted:
        // "500000" reads $500K.
        QTest::newRow("total and a titled buyer")
            << QByteArray(R"({"total_value": 2500000,
                              "buyers": [{"title": "Director", "value": "500000"}]})")
            << "$2.5M" << QStringList {"Insider", "Director", "$500K"};
    }
    void insiderPillAndRows()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, pill);
        QFETCH(QStringList, row);
        const SmartMoneyView view = insiderBuyingView(payloadCard("insider_buying", payload));
        // A missing pill is compared as an empty text, which is how the first row above expects
        // it.
        QCOMPARE(view.pill ? view.pill->text : QString(), pill);
        QCOMPARE(view.rows.size(), 1);
        QCOMPARE(rowTexts(view.rows.first()), row);
        // Insider rows are positive whatever the value, even for the buyer at -5.
        QCOMPARE(view.rows.first().color(), positive());
    }

    // The card shows at most five rows, yet the footer counts the whole list: of seven actions,
    // rows 0 to 4 exist, row 5 doesn't, and the footer says 7.
    void builtCardShowsFiveRows()
    {
        ScopeCalls calls;
        const std::unique_ptr<QWidget> card(buildAnalystAction(
            payloadCard("analyst_action",
                R"({"upgrades": 1, "actions": [{}, {}, {}, {}, {}, {}, {}]})", "a1"),
            calls.scope(), nullptr));
        for (int i = 0; i < 5; ++i)
            QVERIFY(card->findChild<QWidget *>(
                QStringLiteral("dashboard-analyst-action-a1-%1").arg(i)));
        QVERIFY(!card->findChild<QWidget *>("dashboard-analyst-action-a1-5"));
        auto *pill = card->findChild<DashboardPill *>("dashboard-analyst-direction-a1");
        QVERIFY(pill);
        QCOMPARE(pill->text(), "Positive");
        QVERIFY(showsText(*card, "7 analyst actions this week"));
        // The single upgrade makes the view positive, and the icon disc has to take up that colour
        // as well as the pill.
        QCOMPARE(card->findChild<DashboardIconDisc *>()->color()(), positive());
    }
};

ORVEX_TEST_MAIN(SmartMoneyCardsTest)
#include "tst_smart_money_cards.moc"
