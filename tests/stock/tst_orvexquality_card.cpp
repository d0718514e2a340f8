/*
 * Checks the OrvexQuality card from its small helpers up to the built widget. The first slots feed
 * tables of inputs to the tone, wording and column functions and compare what comes back. The
 * later slots build a card on a fixture backend, let the event loop deliver the answer, and then
 * look for child widgets by object name and for exact label texts. The current palette is shared
 * by the whole process and tones read it when asked for a colour, so code that switches to dark
 * has to put light back before the next test.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/orvexquality.h"
#include "app/stock/scores/orvexquality_format.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;
using namespace orvex::test;

// Lets CardTone be stored as a table column and read back with QFETCH. It has to stand at global
// scope, ahead of the first use of the type in addColumn.
Q_DECLARE_METATYPE(orvex::CardTone)

namespace {

// The %1 is filled with a real symbol to count requests or inject faults, and with the literal
// text {symbol} where an answer is scripted for the route.
const QString kQualityOf = QStringLiteral("/api/v1/stock/%1/sections/quality");

// The colours a tone shows in one palette.
QList<QColor> shown(const CardTone &tone)
{
    // The colours are resolved during this call, so the same tone gives different lists before and
    // after setCurrentPalette.
    return {tone.text(), tone.background(), tone.border()};
}

// Compares colours, not identity, and does so in light and dark because two tones could coincide
// in one palette and differ in the other.
void compareInBothPalettes(const CardTone &actual, const CardTone &expected)
{
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        setCurrentPalette(brightness);
        QCOMPARE(shown(actual), shown(expected));
    }
    // The palette outlives this call, so later tests would otherwise start in dark.
    setCurrentPalette(Brightness::light);
}

// Searches all StyledText descendants of root and needs the whole text to be equal; a label that
// merely contains the text does not count. Visibility plays no part, so this works on a card that
// is never shown.
bool qualityHasText(const QWidget &root, const QString &text)
{
    const auto texts = root.findChildren<StyledText *>();
    return std::any_of(texts.cbegin(), texts.cend(),
        [&](const StyledText *shownText) { return shownText->text() == text; });
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
// with the rest of its name, which then runs once per row.
class OrvexQualityCardTest : public QObject {
    Q_OBJECT
private slots:
    void letterTones_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<CardTone>("tone");
        QTest::newRow("A+") << "A+" << quality::toneElite();
        // Letters are matched without regard to case, unlike the tier and verdict keys below.
        QTest::newRow("lower-case a-") << "a-" << quality::toneElite();
        QTest::newRow("B") << "B" << quality::toneHigh();
        QTest::newRow("C") << "C" << quality::toneCaution();
        QTest::newRow("D") << "D" << quality::toneWeak();
        QTest::newRow("F") << "F" << quality::toneBad();
        // E gets no tone even though it lies between D and F: the letter is looked up, not ranked.
        QTest::newRow("E") << "E" << quality::toneNone();
        QTest::newRow("?") << "?" << quality::toneNone();
        QTest::newRow("empty") << "" << quality::toneNone();
    }
    void letterTones()
    {
        QFETCH(QString, letter);
        QFETCH(CardTone, tone);
        compareInBothPalettes(quality::letterTone(letter), tone);
    }

    void tierTones_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<CardTone>("tone");
        QTest::newRow("elite") << "elite" << quality::toneElite();
        QTest::newRow("high_quality") << "high_quality" << quality::toneHigh();
        QTest::newRow("solid") << "solid" << quality::toneSolid();
        QTest::newRow("established") << "established" << quality::toneCaution();
        QTest::newRow("vulnerable") << "vulnerable" << quality::toneWeak();
        QTest::newRow("distressed") << "distressed" << quality::toneBad();
        // Differs from the elite row only in its capital letter and so falls through to the
        // neutral tone.
        QTest::newRow("exact match only") << "Elite" << quality::toneNone();
        QTest::newRow("unknown") << "average" << quality::toneNone();
    }
    void tierTones()
    {
        QFETCH(QString, key);
        QFETCH(CardTone, tone);
        compareInBothPalettes(quality::tierTone(key), tone);
    }

    void verdictTones_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<CardTone>("tone");
        // The word serves twice, as the row's name and as the verdict itself, so a failing row
        // names the verdict at fault.
        for (const char *good : {"clean", "aligned", "low_risk", "positive", "safe"})
            QTest::newRow(good) << good << quality::toneElite();
        for (const char *middling : {"caution", "neutral", "moderate_risk", "grey", "gray"})
            QTest::newRow(middling) << middling << quality::toneCaution();
        for (const char *poor : {"warning", "misaligned", "elevated_risk", "negative", "distress"})
            QTest::newRow(poor) << poor << quality::toneBad();
        QTest::newRow("upper case is not matched") << "CLEAN" << quality::toneNone();
        QTest::newRow("unknown") << "pending" << quality::toneNone();
    }
    void verdictTones()
    {
        QFETCH(QString, verdict);
        QFETCH(CardTone, tone);
        compareInBothPalettes(quality::verdictTone(verdict), tone);
    }

    // The fixed colour pairs and the 35 % borders, as they paint in each palette.
    void fixedToneColours_data()
    {
        QTest::addColumn<CardTone>("tone");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("border");
        // 35 % of 255 is 89.25, hence alpha 89. A QColor built from a QRgb is opaque whatever its
        // top byte holds, so the alpha has to be set afterwards.
        const auto at35 = [](QRgb rgb) {
            QColor color(rgb);
            color.setAlpha(89);
            return color;
        };
        // These expected colours are literals, so the palette in force while the rows are built
        // does not matter to them.
        QTest::newRow("solid light") << quality::toneSolid() << false << QColor(0x2563EB)
                                     << QColor(0xEFF6FF) << QColor(0x93C5FD);
        QTest::newRow("solid dark") << quality::toneSolid() << true << QColor(0x60A5FA)
                                    << QColor(0x14253D) << QColor(0x2F5A94);
        QTest::newRow("weak light") << quality::toneWeak() << false << QColor(0xEA580C)
                                    << QColor(0xFFF7ED) << QColor(0xFDBA74);
        QTest::newRow("weak dark") << quality::toneWeak() << true << QColor(0xFB923C)
                                   << QColor(0x33200F) << QColor(0x8A4A1C);
        // positive() and the other palette functions are evaluated here, while the row is built.
        // The palette must therefore already be the one the row names, whereas the tone itself is
        // resolved later, in the test.
        setCurrentPalette(Brightness::light);
        QTest::newRow("elite light")
            << quality::toneElite() << false << positive() << positiveSurface() << at35(0x157A4D);
        QTest::newRow("bad light")
            << quality::toneBad() << false << negative() << negativeSurface() << at35(0xC22E2E);
        setCurrentPalette(Brightness::dark);
        QTest::newRow("high dark")
            << quality::toneHigh() << true << accent() << faintTeal() << at35(0x3DBBA6);
        setCurrentPalette(Brightness::light);
    }
    void fixedToneColours()
    {
        QFETCH(CardTone, tone);
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        setCurrentPalette(dark ? Brightness::dark : Brightness::light);
        // Same order as shown() returns: text, background, border.
        const QList<QColor> expected {text, background, border};
        const QList<QColor> actual = shown(tone);
        // Light comes back before the comparison because QCOMPARE leaves the function on a
        // mismatch, and a failing dark row would then leave dark in force.
        setCurrentPalette(Brightness::light);
        QCOMPARE(actual, expected);
    }

    // The functions are called while the table is built, so the rows already hold finished strings
    // and the test only compares two columns.
    void words_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1st") << quality::ordinal(1) << "1st";
        QTest::newRow("2nd") << quality::ordinal(2) << "2nd";
        QTest::newRow("3rd") << quality::ordinal(3) << "3rd";
        // 11 to 13 take "th" despite ending in 1, 2 and 3. The last two digits decide this: 112
        // ends in 12 and gives "112th", while 121 ends in 21 and gives "121st".
        QTest::newRow("11th") << quality::ordinal(11) << "11th";
        QTest::newRow("12th") << quality::ordinal(12) << "12th";
        QTest::newRow("13th") << quality::ordinal(13) << "13th";
        QTest::newRow("73rd") << quality::ordinal(73) << "73rd";
        QTest::newRow("112th") << quality::ordinal(112) << "112th";
        QTest::newRow("121st") << quality::ordinal(121) << "121st";
        // Leading and doubled underscores leave empty pieces, which must not turn into extra
        // spaces.
        QTest::newRow("title case") << quality::titleCase("_grey__zone") << "Grey Zone";
        // Just the first letter of a word is raised; the others are left alone, so ZONE does not
        // become Zone.
        QTest::newRow("title case keeps the rest")
            << quality::titleCase("safe_ZONE") << "Safe ZONE";
        QTest::newRow("verdict") << quality::verdictDisplay("low_risk") << "LOW RISK";
    }
    void words()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The widths sit on both sides of each step: 540 is the first with three columns and 840 the
    // first with five.
    void tileColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("539") << 539 << 2;
        QTest::newRow("540") << 540 << 3;
        QTest::newRow("839") << 839 << 3;
        QTest::newRow("840") << 840 << 5;
    }
    void tileColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(OrvexQualityCard::tileColumns(width), columns);
    }

    void showsTheGradeOfTheSampleCompany()
    {
        EndpointFixture fixture;
        // The fixture is declared before the card, so the card is destroyed first, while the api
        // it was given still exists.
        OrvexQualityCard card({.api = *fixture.api}, "ALPN");
        card.resize(900, 800);
        QTRY_VERIFY(!card.controller().loading());
        // Loading also ends when a request fails, so the data is checked separately.
        QVERIFY(card.controller().data());
        QVERIFY(card.findChild<QWidget *>("quality-graded"));
        QCOMPARE(card.findChildren<MetricTile *>().size(), 5);
        QVERIFY(card.findChild<QWidget *>("quality-letter-badge"));
        QVERIFY(card.findChild<QWidget *>("quality-pillar-table"));
    }

    // A slow answer for the first symbol arrives after the second symbol's and is dropped.
    void anAnswerForAnEarlierSymbolIsDropped()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(kQualityOf.arg("ALPN"), {sample::Fault::Kind::Delay, 400});
        OrvexQualityCard card({.api = *fixture.api}, "ALPN");
        // Trimmed and upper-cased this is the symbol already being loaded, so it must not start a
        // second request. The count of 1 further down proves it.
        card.setSymbol(" alpn ");
        // No event loop has run since the card was built, so nothing has reached the backend yet.
        QCOMPARE(fixture.backend.requestCount(kQualityOf.arg("ALPN")), 0);
        // The ALPN request has to be under way before the symbol changes; otherwise there would be
        // no late answer to drop.
        QTRY_COMPARE(fixture.backend.requestCount(kQualityOf.arg("ALPN")), 1);
        card.setSymbol("BLUF");
        QTRY_VERIFY(!card.controller().loading());
        const QString bluf = card.controller().data()->companyName;
        QTRY_COMPARE(fixture.backend.requestCount(kQualityOf.arg("ALPN")), 1);
        // Leaves time for the delayed ALPN answer, set to 400, to come in and do its damage if it
        // were not dropped.
        QTest::qWait(600);
        QCOMPARE(card.controller().data()->companyName, bluf);
        // Two empty names would also compare equal above, so the name must hold something for that
        // check to mean anything.
        QVERIFY(!bluf.isEmpty());
    }

    void aFailureOffersRetry()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(kQualityOf.arg("ALPN"),
            {sample::Fault::Kind::Fail, 0, 503, "unavailable", "The grade service is down."});
        OrvexQualityCard card({.api = *fixture.api}, "ALPN");
        QTRY_VERIFY(card.controller().failed());
        QVERIFY(!card.controller().data());
        QVERIFY(card.findChild<QWidget *>("quality-error"));
        // The card shows its own headline as well as the message that came with the 503.
        QVERIFY(qualityHasText(card, "Unable to load OrvexQuality."));
        QVERIFY(qualityHasText(card, "The grade service is down."));
        // The fault must be gone before the click, or the retry would run into the same 503.
        fixture.backend.clearFaults();
        card.findChild<QAbstractButton *>("quality-retry")->click();
        QTRY_VERIFY(card.findChild<QWidget *>("quality-graded"));
        QVERIFY(!card.controller().failed());
    }

    void answersWithoutAGrade_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        // Lacks a score just like the next row, but the is_ungradable flag leads to a different
        // body.
        QTest::newRow("ungradable without a score")
            << QByteArray(R"({"status":"available","data":{"is_ungradable":true,
                   "ungradable_reason":"Banks are graded on another model."}})")
            << "quality-ungradable"
            << "ALPN is not graded by OrvexQuality";
        // The status alone does not make a grade: without a composite score the card falls back to
        // the unavailable body with its own wording.
        QTest::newRow("available without a score")
            << QByteArray(R"({"status":"available","data":{"company_name":"Alpine"}})")
            << "quality-unavailable"
            << "The OrvexQuality analysis for ALPN is incomplete.";
        QTest::newRow("unavailable")
            << QByteArray(R"({"status":"unavailable","error":"Not computed yet."})")
            << "quality-unavailable"
            << "No OrvexQuality analysis is available for ALPN right now.";
    }
    void answersWithoutAGrade()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, body);
        QFETCH(QString, text);
        EndpointFixture fixture(false);
        fixture.script(sample::SampleBackend::Method::Get, kQualityOf.arg("{symbol}"), {answer});
        // Given in lower case while the expected texts say ALPN, so the symbol must be normalised
        // before it is shown.
        OrvexQualityCard card({.api = *fixture.api}, "alpn");
        QTRY_VERIFY(!card.controller().loading());
        QVERIFY(card.findChild<QWidget *>(body));
        QVERIFY(qualityHasText(card, text));
    }

    // A figure the backend left out reads as the placeholder and has no diagnostics row.
    void diagnosticsListOnlyKnownFigures_data()
    {
        QTest::addColumn<QByteArray>("figures");
        QTest::addColumn<QStringList>("shown");
        // Only the ROIC and the net debt figure are known. Interest coverage arrives as the
        // placeholder dash and the moat spread is not sent at all, and neither may produce a row.
        QTest::newRow("some figures") << QByteArray(R"("moat":{"roic_5y_display":"18.2%",
                   "hurdle_rate_display":""},"solvency":{"interest_coverage_display":"—",
                   "net_debt_to_ebitda_display":"0.8x"})")
                                      << QStringList {"5-year average ROIC", "Net debt / EBITDA"};
        QTest::newRow("no figures") << QByteArray(R"("moat":{},"solvency":{})") << QStringList {};
    }
    void diagnosticsListOnlyKnownFigures()
    {
        QFETCH(QByteArray, figures);
        // Hides the helper function of the same name inside this slot.
        QFETCH(QStringList, shown);
        EndpointFixture fixture(false);
        // The figures are spliced in as raw JSON members after a comma, so a row must supply at
        // least one member and no trailing comma.
        fixture.script(sample::SampleBackend::Method::Get, kQualityOf.arg("{symbol}"),
            {R"({"status":"available","data":{"composite_score":71.5,"letter_grade":"B",)" + figures
                + "}}"});
        OrvexQualityCard card({.api = *fixture.api}, "ALPN");
        card.resize(900, 800);
        QTRY_VERIFY(card.findChild<QWidget *>("quality-graded"));
        const auto *block = card.findChild<QWidget *>("quality-diagnostics");
        // With no known figure the whole block is absent, not merely empty.
        QCOMPARE(block != nullptr, !shown.isEmpty());
        if (!block)
            return;
        // The labels for all five figures, used to pick row titles out of the block's texts and
        // skip values and headings. The final comparison also depends on the order in which the
        // rows are found.
        const QStringList labels {"5-year average ROIC", "Cost-of-capital hurdle",
            "Moat spread (ROIC − hurdle)", "Interest coverage", "Net debt / EBITDA"};
        QStringList rows;
        for (const StyledText *text : block->findChildren<StyledText *>()) {
            if (labels.contains(text->text()))
                rows.append(text->text());
        }
        QCOMPARE(rows, shown);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code is included here, after
// the class definition.
ORVEX_TEST_MAIN(OrvexQualityCardTest)
#include "tst_orvexquality_card.moc"
