/*
 * Checks the three earnings cards: a coming report, a published result and an available
 * transcript. Date, detail line and badge are read from the options the card code computes, while
 * pills, figures and buttons are looked up by object name in the widgets it builds. The helpers
 * put payload, body or symbol as raw JSON into a card, so each row controls the value's type as
 * well as its content. The code under test reads payloads leniently, and many rows show where that
 * leniency ends.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/earnings_cards.h"
#include "tests/dashboard/dashboard_card_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

namespace {

// Early on January 5 in New York and apart from the January 7 of the payloads, so an expected day
// tells whether it came from the payload or from this fallback.
const QDateTime kEarningsNow(QDate(2025, 1, 5), QTime(15, 0), Qt::UTC);

// The body is JSON text and is inserted as it stands: null means no body, and a string must bring
// its own quotes.
DashboardCard upcoming(const QByteArray &payload, const QByteArray &body = "null")
{
    return dashboardCard(R"({"id":"e1","kind":"earnings_upcoming","title":"AAPL reports",)"
                         R"("symbol":"AAPL","body":)"
        + body + R"(,"payload":)" + payload + "}");
}

// The symbol is JSON text too, so a test can pass null for a card without one.
DashboardCard result(const QByteArray &payload, const QByteArray &symbol = R"("AAPL")")
{
    return dashboardCard(R"({"id":"r1","kind":"earnings_result","title":"AAPL reported","symbol":)"
        + symbol + R"(,"payload":)" + payload + "}");
}

} // namespace

class EarningsCardsTest : public QObject {
    Q_OBJECT
private slots:
    void upcomingDetail_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail"); // empty: none
        QTest::addColumn<QDate>("day");
        // The two parts are joined by a middle dot, the date first.
        QTest::newRow("date and session")
            << QByteArray(R"({"date":"2025-01-07","session":"after_close"})") << QByteArray("null")
            << "Tue, Jan 7 · After the close" << QDate(2025, 1, 7);
        // The value is read twice by different rules. The short date wants a bare date, so the
        // detail falls back to the body "B"; the card's day accepts a date-time and is still
        // January 7.
        QTest::newRow("a date-time gives no short date but its day")
            << QByteArray(R"({"date":"2025-01-07T21:00:00Z"})") << QByteArray(R"("B")") << "B"
            << QDate(2025, 1, 7);
        // February 30 gives neither a label nor a day, so the session stands alone and the day
        // comes from the fixed now.
        QTest::newRow("an impossible date is no date")
            << QByteArray(R"({"date":"2024-02-30","session":"before_open"})") << QByteArray("null")
            << "Before the open" << QDate(2025, 1, 5);
        // "lunch" is not a known session. With no part left for the detail, the body is used.
        QTest::newRow("no date nor session shows the body")
            << QByteArray(R"({"session":"lunch"})") << QByteArray(R"("Q1 call")") << "Q1 call"
            << QDate(2025, 1, 5);
        // An empty body counts as no detail.
        QTest::newRow("nothing at all")
            << QByteArray("{}") << QByteArray(R"("")") << "" << QDate(2025, 1, 5);
    }
    void upcomingDetail()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        QFETCH(QDate, day);
        const DateCardOptions options
            = earningsUpcomingOptions(upcoming(payload, body), kEarningsNow);
        QCOMPARE(options.detail.value_or(QString()), detail);
        QCOMPARE(options.date, QDateTime(day, QTime(0, 0), Qt::LocalTime));
        QCOMPARE(options.title, QStringLiteral("AAPL reports"));
        QCOMPARE(options.kind, DateCardKind::earnings);
        // A coming report sets neither of these, unlike a result, which has a badge.
        QVERIFY(!options.badge && !options.subtitle);
    }

    void distancePill_data()
    {
        QTest::addColumn<QByteArray>("daysUntil");
        QTest::addColumn<QString>("text"); // empty: no pill
        QTest::addColumn<bool>("positiveColour");
        // The colour follows the raw value and not the text: only the number 0 gets the positive
        // colour. 0.4 and the string "0" also read "Today" but keep the accent colour.
        QTest::newRow("0") << QByteArray("0") << "Today" << true;
        QTest::newRow("0.4") << QByteArray("0.4") << "Today" << false;
        QTest::newRow("numeric text 0") << QByteArray(R"("0")") << "Today" << false;
        QTest::newRow("1.6") << QByteArray("1.6") << "In 2 days" << false;
        // A day in the past gets no pill at all, not an empty one.
        QTest::newRow("-1") << QByteArray("-1") << "" << false;
    }
    void distancePill()
    {
        QFETCH(QByteArray, daysUntil);
        QFETCH(QString, text);
        QFETCH(bool, positiveColour);
        QWidget host;
        buildEarningsUpcoming(upcoming(R"({"days_until":)" + daysUntil + "}"), &host);
        auto *pill = host.findChild<DashboardPill *>(QStringLiteral("dashboard-earnings-distance"));
        QCOMPARE(pill != nullptr, !text.isEmpty());
        if (!pill)
            return;
        QCOMPARE(pill->text(), text);
        // color() returns a function that gives the colour, hence the second pair of brackets.
        QCOMPARE(pill->color()(), positiveColour ? positive() : accent());
    }

    void resultDetailAndVerdict_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("figures");
        QTest::addColumn<QColor>("colour");
        // An empty object for eps is enough to make its figure appear; the fields inside are
        // optional.
        QTest::newRow("beat") << QByteArray(
            R"({"date":"2025-01-07","session":"before_open","verdict":"beat","eps":{}})")
                              << "Reported Tue, Jan 7 · Before the open"
                              << "Beat" << true << positive();
        QTest::newRow("miss") << QByteArray(R"({"verdict":"miss","revenue":{}})") << ""
                              << "Miss" << true << negative();
        // An array is not an object, so eps counts as missing and no figure is built.
        QTest::newRow("mixed") << QByteArray(R"({"verdict":"mixed","eps":[]})") << ""
                               << "Mixed" << false << warningAmber();
        // Verdicts match by exact case: "Beat" is unknown and falls back to "In line" in the muted
        // colour. The unknown session adds nothing to the detail.
        QTest::newRow("unknown") << QByteArray(R"({"verdict":"Beat","session":"x"})") << ""
                                 << "In line" << false << muted();
    }
    void resultDetailAndVerdict()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, detail);
        QFETCH(QString, verdict);
        QFETCH(bool, figures);
        QFETCH(QColor, colour);
        const DashboardCard card = result(payload);
        const DateCardOptions options = earningsResultOptions(card, kEarningsNow);
        QCOMPARE(options.detail.value_or(QString()), detail);
        // The badge is the same for every verdict.
        QCOMPARE(options.badge, QStringLiteral("Earnings result"));
        QWidget host;
        buildEarningsResult(card, &host);
        auto *pill = host.findChild<DashboardPill *>(QStringLiteral("dashboard-result-verdict"));
        QVERIFY(pill);
        QCOMPARE(pill->text(), verdict);
        QCOMPARE(pill->color()(), colour);
        // The names end with the card's symbol. Either figure is enough, since the rows give eps
        // or revenue but not both.
        QCOMPARE(bool(host.findChild<QWidget *>(QStringLiteral("dashboard-result-eps-AAPL"))
                     || host.findChild<QWidget *>(QStringLiteral("dashboard-result-revenue-AAPL"))),
            figures);
    }

    void resultFigures()
    {
        QWidget host;
        // The two figures differ on purpose: eps has no surprise_percent, and the revenue estimate
        // is a number written as text.
        buildEarningsResult(
            result(R"({"verdict":"beat",)"
                   R"("eps":{"actual":-0.45,"estimate":0.10,"result":"miss"},)"
                   R"("revenue":{"actual":1.2e9,"estimate":"1.1e9","surprise_percent":9.0909,)"
                   R"("result":"beat"}})",
                "null"),
            &host);
        // Without a symbol the name ends at the dash.
        auto *eps = host.findChild<QWidget *>(QStringLiteral("dashboard-result-eps-"));
        auto *revenue = host.findChild<QWidget *>(QStringLiteral("dashboard-result-revenue-"));
        QVERIFY(eps && revenue);
        QVERIFY(showsText(*eps, QStringLiteral("EPS")));
        // The minus sign goes before the dollar sign.
        QVERIFY(showsText(*eps, QStringLiteral("-$0.45")));
        QVERIFY(showsText(*eps, QStringLiteral("vs $0.10 est")));
        auto *epsSurprise
            = eps->findChild<StyledText *>(QStringLiteral("dashboard-result-surprise-EPS"));
        // With no percentage to show, the result word takes its place, capitalised.
        QCOMPARE(epsSurprise->text(), QStringLiteral("Miss"));
        QCOMPARE(epsSurprise->style().size, 13.0);
        QVERIFY(showsText(*revenue, QStringLiteral("REVENUE")));
        QVERIFY(showsText(*revenue, QStringLiteral("$1.20B")));
        // The string "1.1e9" was read as a number and scaled like the actual figure.
        QVERIFY(showsText(*revenue, QStringLiteral("vs $1.10B est")));
        auto *revenueSurprise
            = revenue->findChild<StyledText *>(QStringLiteral("dashboard-result-surprise-Revenue"));
        // The percentage wins over the word "Beat" when both are there: 9.0909 is cut to two
        // decimals and given a plus sign.
        QCOMPARE(revenueSurprise->text(), QStringLiteral("+9.09%"));
    }

    void money_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("revenue");
        // Large amounts are scaled with two decimals, so 1.2e9 gives 1.20 and B; 950 stays below
        // the scaling and has neither suffix nor decimals.
        QTest::newRow("billions") << 1.2e9 << "$1.20B";
        QTest::newRow("negative millions") << -4.5e8 << "-$450.00M";
        QTest::newRow("small") << 950.0 << "$950";
    }
    void money()
    {
        QFETCH(double, value);
        QFETCH(QString, revenue);
        QCOMPARE(revenueMoney(value), revenue);
        // A missing amount shows as a dash, not as zero.
        QCOMPARE(revenueMoney(std::nullopt), QStringLiteral("—"));
    }

    void transcriptButton_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("caption"); // empty: no button
        QTest::newRow("no analyze") << QByteArray("{}") << "";
        // The link decides whether there is a button; a label alone has nothing to open.
        QTest::newRow("analyze without a link")
            << QByteArray(R"({"analyze":{"label":"Go"}})") << "";
        // With a link but no label the button still appears, under a default caption.
        QTest::newRow("no label") << QByteArray(R"({"analyze":{"link":"/t/1"}})") << "Analyze";
        QTest::newRow("a label") << QByteArray(
            R"({"analyze":{"link":"/t/1","label":"Read the call"}})")
                                 << "Read the call";
    }
    void transcriptButton()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, caption);
        ScopeCalls calls;
        const DashboardCard card
            = dashboardCard(R"({"id":"t9","kind":"transcript_available","title":"New call",)"
                            R"("web_url":"https://example.com/t","payload":)"
                + payload + "}");
        // Built without a parent, so no widget owns it and the test has to delete it. It is
        // declared after calls and therefore destroyed before the object its button reports to.
        std::unique_ptr<QWidget> content(
            buildTranscriptAvailable(card, calls.scope().open, nullptr));
        auto *button
            = content->findChild<QAbstractButton *>(QStringLiteral("dashboard-analyze-t9"));
        QCOMPARE(button != nullptr, !caption.isEmpty());
        if (!button)
            return;
        QCOMPARE(button->text(), caption);
        button->click();
        QCOMPARE(calls.opened.size(), 1);
        // One click passes on two addresses: the link from the payload's analyze object first,
        // then the card's own web_url.
        QCOMPARE(calls.opened[0].first, QStringLiteral("/t/1"));
        QCOMPARE(calls.opened[0].second, QStringLiteral("https://example.com/t"));
    }
};

ORVEX_TEST_MAIN(EarningsCardsTest)
#include "tst_earnings_cards.moc"
