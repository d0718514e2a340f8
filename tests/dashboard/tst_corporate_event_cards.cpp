/*
 * Checks the dashboard cards for index changes, SEC 8-K filings and dividends. Each row gives a
 * JSON payload, which eventCard() wraps into a full card. The card then goes either to a function
 * returning DateCardOptions, whose fields are compared, or to a builder that fills a host widget.
 * Built parts are found by object names that end in the card's id or, for filing items, in the
 * item's code, so a change to those names breaks the lookups.
 */
#include "app/dashboard/corporate_event_cards.h"
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "tests/dashboard/dashboard_card_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;

namespace {

// A fixed present. Rows whose payload has no main date expect its day, 5 January 2025.
const QDateTime kNow(QDate(2025, 1, 5), QTime(15, 0), Qt::UTC);

// The payload is inserted as raw JSON and must be a complete object. The id c1 returns in the
// object names, and the title and body are what leafOptions() expects as title and subtitle.
DashboardCard eventCard(const QByteArray &kind, const QByteArray &payload)
{
    return dashboardCard(R"({"id":"c1","kind":")" + kind
        + R"(","title":"Event","body":"Said","payload":)" + payload + "}");
}

// Gives null when the host has no such pill, which the tests also use to prove that one is absent.
DashboardPill *pill(const QWidget &host, const QString &key)
{
    return host.findChild<DashboardPill *>(key);
}

} // namespace

class CorporateEventCardsTest : public QObject {
    Q_OBJECT
private slots:
    void leafOptions_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("detail");
        QTest::newRow("index change")
            << QByteArray("index_change") << QByteArray(R"({"effective_date":"2025-01-20"})")
            << "Index change" << QDate(2025, 1, 20) << "";
        // The time of day is dropped: 16:05 on 3 January becomes the plain day.
        QTest::newRow("8-K") << QByteArray("sec_8k")
                             << QByteArray(R"({"filing_date":"2025-01-03T16:05:00Z"})")
                             << "SEC filing" << QDate(2025, 1, 3) << "";
        // The frequency is trimmed, and a middle dot joins it to the pay day.
        QTest::newRow("dividend with frequency and pay day")
            << QByteArray("dividend_event")
            << QByteArray(R"({"ex_date":"2025-02-10","frequency":" Quarterly ",)"
                          R"("payment_date":"2025-02-27"})")
            << "Dividend" << QDate(2025, 2, 10) << "Quarterly · Pays Thu, Feb 27";
        QTest::newRow("dividend with frequency alone")
            << QByteArray("dividend_event") << QByteArray(R"({"frequency":"Quarterly"})")
            << "Dividend" << QDate(2025, 1, 5) << "Quarterly";
        // A frequency of blanks counts as none, and 30 February is no date, so neither part is
        // shown. The missing ex_date falls back to the day of kNow.
        QTest::newRow("dividend with a blank frequency and a bad pay day")
            << QByteArray("dividend_event")
            << QByteArray(R"({"frequency":"  ","payment_date":"2025-02-30"})") << "Dividend"
            << QDate(2025, 1, 5) << "";
    }
    void leafOptions()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, payload);
        QFETCH(QString, tag);
        QFETCH(QDate, day);
        QFETCH(QString, detail);
        const DashboardCard card = eventCard(kind, payload);
        const DateCardOptions options = kind == "index_change" ? indexChangeOptions(card, kNow)
            : kind == "sec_8k"                                 ? sec8KOptions(card, kNow)
                                                               : dividendEventOptions(card, kNow);
        QCOMPARE(options.kind, DateCardKind::event);
        QCOMPARE(options.badge, tag);
        QCOMPARE(options.title, QStringLiteral("Event"));
        QCOMPARE(options.subtitle, QStringLiteral("Said"));
        // The date is midnight in local time, whatever time or zone the payload carried.
        QCOMPARE(options.date, QDateTime(day, QTime(0, 0), Qt::LocalTime));
        // A detail that is absent and one that is empty are treated alike.
        QCOMPARE(options.detail.value_or(QString()), detail);
    }

    void indexBadge_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("label"); // empty: the icon alone
        QTest::addColumn<bool>("joins");
        QTest::addColumn<bool>("announced");
        QTest::newRow("join announced without a label")
            << QByteArray(R"({"action":"add","status":"announced"})") << "" << true << true;
        QTest::newRow("leave with a trimmed label")
            << QByteArray(R"({"action":"remove","index_label":" S&P 500 "})") << "S&P 500" << false
            << false;
        // Without an action the change counts as joining, and a status other than "announced"
        // shows no status pill.
        QTest::newRow("no action joins")
            << QByteArray(R"({"index_label":"Nasdaq-100","status":"effective"})") << "Nasdaq-100"
            << true << false;
    }
    void indexBadge()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, label);
        QFETCH(bool, joins);
        QFETCH(bool, announced);
        QWidget host;
        buildIndexChange(eventCard("index_change", payload), {}, &host);
        const QColor colour = joins ? positive() : negative();
        // Without a label a bare icon takes the place of the badge, so the badge must be absent as
        // well.
        if (label.isEmpty()) {
            QVERIFY(!pill(host, QStringLiteral("dashboard-index-badge-c1")));
            auto *icon = host.findChild<IconGlyph *>(QStringLiteral("dashboard-index-icon-c1"));
            QVERIFY(icon);
            QCOMPARE(icon->sizeHint(), QSize(16, 16));
        } else {
            auto *badge = pill(host, QStringLiteral("dashboard-index-badge-c1"));
            QVERIFY(badge);
            QCOMPARE(badge->text(), label);
            QCOMPARE(badge->color()(), colour);
            QCOMPARE(badge->icon(), joins ? char32_t(0xE145) : char32_t(0xE15B));
        }
        auto *status = pill(host, QStringLiteral("dashboard-index-status-c1"));
        QCOMPARE(status != nullptr, announced);
        // Rows that are not announced have no pill to look into.
        if (status) {
            QCOMPARE(status->text(), QStringLiteral("Announced"));
            QCOMPARE(status->color()(), warningAmber());
            QCOMPARE(status->icon(), char32_t(0));
        }
    }

    void sec8K_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("outsideLink");
        // Entries without a code, with a blank code or that are bare strings are passed over, and
        // " 9.01 " is trimmed, which leaves two of five.
        QTest::newRow("usable codes only")
            << QByteArray(R"({"items":[{"code":"2.02"},{"title":"x"},{"code":"  "},"7.01",)"
                          R"({"code":" 9.01 "}],"has_document":true})")
            << QStringList {"2.02", "9.01"} << true;
        // Types are strict: items must be a list, not a single object, and has_document a real
        // boolean, so the text "true" gives no outside link.
        QTest::newRow("has_document as text")
            << QByteArray(R"({"items":{"code":"2.02"},"has_document":"true"})") << QStringList {}
            << false;
    }
    void sec8K()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, items);
        QFETCH(bool, outsideLink);
        QWidget host;
        buildSec8K(eventCard("sec_8k", payload), {}, &host);
        QCOMPARE(pill(host, QStringLiteral("dashboard-8k-form-c1"))->text(), QStringLiteral("8-K"));
        QCOMPARE(bool(host.findChild<IconGlyph *>(QStringLiteral("dashboard-8k-external-c1"))),
            outsideLink);
        QStringList shown;
        // The search also finds the form pill, so the name prefix picks out the items. That prefix
        // has 21 characters, and mid(21) leaves the code, for example "2.02=Item 2.02". The
        // comparison thus covers name, text and order.
        for (const DashboardPill *item : host.findChildren<DashboardPill *>()) {
            if (item->objectName().startsWith(u"dashboard-8k-item-c1-"))
                shown << item->objectName().mid(21) + u'=' + item->text();
        }
        QStringList expected;
        for (const QString &code : items)
            expected << code + QStringLiteral("=Item ") + code;
        QCOMPARE(shown, expected);
    }

    void dividendChange_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text"); // empty: the icon alone
        QTest::addColumn<bool>("cut");
        // The stated direction decides the colour and icon, while the text keeps the sign of the
        // number.
        QTest::newRow("cut with a positive change")
            << QByteArray(R"({"direction":"cut","change_percent":5})") << "+5.0%" << true;
        // With no direction given, the sign of the number decides; -12.345 is shown with one
        // decimal.
        QTest::newRow("a negative change is a cut")
            << QByteArray(R"({"change_percent":-12.345})") << "-12.3%" << true;
        // A number written as text is read too. Zero gets a plus sign and does not count as a cut.
        QTest::newRow("zero") << QByteArray(R"({"change_percent":"0"})") << "+0.0%" << false;
        // 7.25 is exact in binary and so a true tie. It is expected to round up to 7.3, where
        // rounding ties to even would give 7.2.
        QTest::newRow("raise") << QByteArray(R"({"change_percent":7.25})") << "+7.3%" << false;
        QTest::newRow("no change") << QByteArray(R"({"direction":"raise"})") << "" << false;
        QTest::newRow("cut without a change") << QByteArray(R"({"direction":"cut"})") << "" << true;
    }
    void dividendChange()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QWidget host;
        buildDividendEvent(eventCard("dividend_event", payload), {}, &host);
        auto *change = pill(host, QStringLiteral("dashboard-dividend-change-c1"));
        // Pill and icon exclude each other: a known change shows the pill, an unknown one the icon
        // alone.
        QCOMPARE(change != nullptr, !text.isEmpty());
        auto *icon = host.findChild<IconGlyph *>(QStringLiteral("dashboard-dividend-icon-c1"));
        QCOMPARE(icon != nullptr, text.isEmpty());
        // The remaining checks read the pill, which rows with the icon alone do not have.
        if (!change)
            return;
        QCOMPARE(change->text(), text);
        QCOMPARE(change->color()(), cut ? negative() : positive());
        QCOMPARE(change->icon(), cut ? char32_t(0xE8E3) : char32_t(0xE8E5));
    }
};

ORVEX_TEST_MAIN(CorporateEventCardsTest)
#include "tst_corporate_event_cards.moc"
