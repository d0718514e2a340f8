/*
 * Tests the dividend card, from its helper functions for badges, captions, layout and stars up to
 * the complete card fed by the sample backend. The helper tests compare plain results at the edges
 * of their ranges, while the card tests wait for a named child widget to appear, since content
 * arrives asynchronously. Colours depend on a palette shared by the whole process, so the badge
 * test switches it and has to put the light one back. Faults are planted on a symbol's dividends
 * URL to bring about a late answer or a failure.
 */
#include "app/stock/page/stock_card_context.h"
#include "app/stock/scores/orvexdividend.h"
#include "app/ui/compact_table.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"
#include "tests/support/endpoint_fixture.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QRegularExpression>

using namespace orvex;
using namespace orvex::test;

namespace {

// The %1 is filled with the symbol through arg(), giving "/api/v1/stock/CDRW/sections/dividends"
// for CDRW.
const QString kDividendsOf = QStringLiteral("/api/v1/stock/%1/sections/dividends");

// Looks for a label whose whole text equals the given one; a longer label that merely contains it
// does not count. Nested labels are found at any depth.
bool hasText(const QWidget &root, const QString &text)
{
    const auto texts = root.findChildren<StyledText *>();
    return std::any_of(texts.cbegin(), texts.cend(),
        [&](const StyledText *shown) { return shown->text() == text; });
}

// Builds the data from JSON through the same fromJson path, so missing fields get the defaults
// that function gives them.
DividendData dividendFrom(const QByteArray &json)
{
    return DividendData::fromJson(boost::json::parse(json.toStdString()).as_object());
}

} // namespace

class OrvexDividendCardTest : public QObject {
    Q_OBJECT
private slots:
    void tierBadges_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("border");
        // Expected border of the badges drawn in one base colour: that colour at 35% opacity.
        const auto at35 = [](QColor color) {
            color.setAlphaF(0.35);
            return color;
        };
        // The colour functions below read the current palette when they are called, so it has to
        // be set before the expected values are built.
        setCurrentPalette(Brightness::light);
        QTest::newRow("fortress") << "fortress" << false << "FORTRESS" << positive()
                                  << positiveSurface() << at35(positive());
        // Together with its neighbours this shows that the case of the key makes no difference.
        QTest::newRow("Fortress") << "Fortress" << false << "FORTRESS" << positive()
                                  << positiveSurface() << at35(positive());
        QTest::newRow("FORTRESS") << "FORTRESS" << false << "FORTRESS" << positive()
                                  << positiveSurface() << at35(positive());
        QTest::newRow("reliable") << "reliable" << false << "RELIABLE" << accent() << faintTeal()
                                  << at35(accent());
        // Steady, fragile and the adequate text use literal colours here, which differ between
        // light and dark and so need a row for each.
        QTest::newRow("steady light") << "steady" << false << "STEADY" << QColor(0x2563EB)
                                      << QColor(0xEFF6FF) << QColor(0x93C5FD);
        QTest::newRow("adequate") << "adequate" << false << "ADEQUATE" << QColor(0xD97706)
                                  << warningSurface() << warningBorder();
        QTest::newRow("fragile light") << "fragile" << false << "FRAGILE" << QColor(0xEA580C)
                                       << QColor(0xFFF7ED) << QColor(0xFDBA74);
        // The underscore of the key becomes a space in the label.
        QTest::newRow("at_risk") << "at_risk" << false << "AT RISK" << negative()
                                 << negativeSurface() << at35(negative());
        // A key that is not a known tier gets the neutral badge instead of failing, and so does an
        // empty one.
        QTest::newRow("unknown") << "gold" << false << "NOT GRADED" << muted() << paper() << line();
        QTest::newRow("empty") << "" << false << "NOT GRADED" << muted() << paper() << line();
        // From here on muted(), paper() and the warning colours yield their dark values for the
        // expected columns.
        setCurrentPalette(Brightness::dark);
        QTest::newRow("steady dark") << "steady" << true << "STEADY" << QColor(0x60A5FA)
                                     << QColor(0x14253D) << QColor(0x2F5A94);
        QTest::newRow("fragile dark") << "fragile" << true << "FRAGILE" << QColor(0xFB923C)
                                      << QColor(0x33200F) << QColor(0x8A4A1C);
        QTest::newRow("adequate dark") << "adequate" << true << "ADEQUATE" << QColor(0xFBBF24)
                                       << warningSurface() << warningBorder();
        QTest::newRow("unknown dark")
            << "?" << true << "NOT GRADED" << muted() << paper() << line();
        // The palette outlives this function, so it is restored before the rows run.
        setCurrentPalette(Brightness::light);
    }
    void tierBadges()
    {
        QFETCH(QString, key);
        QFETCH(bool, dark);
        QFETCH(QString, label);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        // The badge is made before the palette is switched, on purpose or not; its tone must
        // therefore look up colours when asked and not keep those of its creation.
        const dividend::TierBadge badge = dividend::tierBadge(key);
        setCurrentPalette(dark ? Brightness::dark : Brightness::light);
        // Colours are read while the row's palette is active. The palette is then restored ahead
        // of the comparisons, because a failed QCOMPARE returns at once and would leave later
        // tests in the dark.
        const QList<QColor> shown {badge.tone.text(), badge.tone.background(), badge.tone.border()};
        setCurrentPalette(Brightness::light);
        QCOMPARE(badge.label, label);
        QCOMPARE(shown, (QList<QColor> {text, background, border}));
    }

    void texts_data()
    {
        // The texts are computed here, while the data table is built, so the test itself has just
        // two strings to compare.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The note shows the local date, so the expectation is converted too. At 13 hours ahead of
        // UTC, noon on 5 March is 01:00 on 6 March, and a fixed string would fail there.
        const QString local = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC)
                                  .toLocalTime()
                                  .toString("yyyy-MM-dd");
        QTest::newRow("stale with a time")
            << dividend::staleNote("2024-03-05T12:00:00Z")
            << QStringLiteral("This analysis is from %1 and is being refreshed.").arg(local);
        // A date without a time has no zone to convert from and is shown unchanged everywhere.
        QTest::newRow("stale with a date") << dividend::staleNote(
            "2024-03-05") << "This analysis is from 2024-03-05 and is being refreshed.";
        // Text that cannot be read as a date gives the general sentence, the same as no date at
        // all.
        QTest::newRow("stale without a valid time") << dividend::staleNote(
            "last tuesday") << "This analysis is out of date; a refresh is pending.";
        QTest::newRow("stale without a time")
            << dividend::staleNote("") << "This analysis is out of date; a refresh is pending.";
        // The trailing yield is worth a caption only when it differs from the forward one; the row
        // below covers the equal case.
        QTest::newRow("forward and trailing differ") << dividend::yieldCaption(dividendFrom(
            R"({"summary":{"yield_forward_display":"3.10%","yield_ttm_display":"2.95%"}})"))
                                                     << "TTM 2.95%";
        QTest::newRow("forward and trailing equal") << dividend::yieldCaption(dividendFrom(
            R"({"summary":{"yield_forward_display":"3.10%","yield_ttm_display":"3.10%"}})"))
                                                    << "Forward yield";
        QTest::newRow("ungradable without yields")
            << dividend::yieldCaption(dividendFrom(R"({"is_ungradable":true})"))
            << "No dividend yield";
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("rows");
        // Each list gives the tiles per row and adds up to five. The pairs 539/540 and 839/840 pin
        // the breakpoints: 540 and 840 already belong to the wider layout.
        QTest::newRow("539 stacked") << 539 << QList<int> {1, 1, 1, 1, 1};
        QTest::newRow("540 three and two") << 540 << QList<int> {3, 2};
        QTest::newRow("839 three and two") << 839 << QList<int> {3, 2};
        QTest::newRow("840 one row") << 840 << QList<int> {5};
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, rows);
        QCOMPARE(dividend::tileRows(width), rows);
    }

    void stars_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ungradable");
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("outlined");
        // Counts outside 0 to 5 are clamped: 7 fills all five stars, and -1 below fills none.
        QTest::newRow("seven") << 7 << false << 5 << 0;
        QTest::newRow("minus one") << -1 << false << 0 << 5;
        QTest::newRow("three") << 3 << false << 3 << 2;
        // An ungradable company shows no stars of either kind, whatever its count, and a dash
        // takes their place.
        QTest::newRow("ungradable") << 4 << true << 0 << 0;
    }
    void stars()
    {
        QFETCH(int, count);
        QFETCH(bool, ungradable);
        QFETCH(int, filled);
        QFETCH(int, outlined);
        // The widget is created without a parent, so the test owns it and must delete it.
        std::unique_ptr<QWidget> rating(dividend::starRating(count, ungradable));
        QCOMPARE(rating->findChildren<QWidget *>("star-filled").size(), filled);
        QCOMPARE(rating->findChildren<QWidget *>("star-outlined").size(), outlined);
        QCOMPARE(hasText(*rating, "—"), ungradable);
    }

    // The first payer's section is prepared on request; the card shows it once ready.
    void showsThePreparedSection()
    {
        EndpointFixture fixture;
        // Starting expanded is why the toggle further down must already offer to hide the
        // sub-metrics.
        OrvexDividendCard card({.api = *fixture.api}, "ALPN", {.startExpanded = true});
        card.resize(900, 1200);
        QTRY_VERIFY(card.findChild<QWidget *>("dividend-content"));
        QVERIFY(card.findChild<QWidget *>("dividend-tier-badge"));
        QVERIFY(card.findChild<QWidget *>("dividend-pillars-table"));
        QVERIFY(card.findChild<QWidget *>("dividend-history-table"));
        QCOMPARE(card.findChild<StyledText *>("dividend-history-count")->text(),
            QStringLiteral("Showing 12 of 40"));
        QCOMPARE(card.findChild<QAbstractButton *>("dividend-submetrics-toggle")->text(),
            QStringLiteral("Hide Sub-metrics"));
        // The score tile keeps its caption under the range bar.
        const auto *scoreTile = card.findChildren<MetricTile *>().value(0);
        QVERIFY(scoreTile && scoreTile->findChild<MetricRangeBar *>());
        const auto *caption = scoreTile->findChild<StyledText *>("metric-tile-caption");
        QVERIFY(caption);
        // Accepts a single word and a one-digit count, for example "Reliable (4 of 5 Stars)". The
        // actual text is printed on failure, since a pattern mismatch alone says little.
        QVERIFY2(QRegularExpression(R"(^\w+ \(\d of 5 Stars\)$)").match(caption->text()).hasMatch(),
            qPrintable(caption->text()));
    }

    void aCompanyWithoutDividendsSaysSo()
    {
        EndpointFixture fixture;
        OrvexDividendCard card({.api = *fixture.api}, "HLXS", {});
        // Paying no dividend is a valid answer, so the normal content appears with an empty
        // history and ungraded stars.
        QTRY_VERIFY(card.findChild<QWidget *>("dividend-content"));
        QVERIFY(card.findChild<QWidget *>("dividend-history-empty"));
        QVERIFY(hasText(card, "HLXS does not currently pay a dividend."));
        QCOMPARE(card.findChild<StyledText *>("dividend-history-count")->text(),
            QStringLiteral("0 distributions"));
        QVERIFY(card.findChild<QWidget *>("dividend-stars-ungraded"));
    }

    void anAnswerForAnEarlierSymbolIsDropped()
    {
        EndpointFixture fixture;
        // The 400 ms delay makes the first company's answer arrive after the switch to the second.
        fixture.backend.injectFault(kDividendsOf.arg("CDRW"), {sample::Fault::Kind::Delay, 400});
        QStringList loaded;
        OrvexDividendCard card(
            {.api = *fixture.api,
                .onDividend = [&loaded](const DividendData &data) { loaded.append(data.symbol); }},
            "CDRW", {});
        // The first request has to reach the backend before the symbol changes; otherwise there
        // might be no late answer to drop.
        QTRY_COMPARE(fixture.backend.requestCount(kDividendsOf.arg("CDRW")), 1);
        card.setSymbol("DLTA");
        QTRY_VERIFY(!card.controller().loading());
        QCOMPARE(card.controller().data()->symbol, QStringLiteral("DLTA"));
        // Waits past the 400 ms delay, so the old answer has had its chance to overwrite the new
        // data.
        QTest::qWait(600);
        QCOMPARE(card.controller().data()->symbol, QStringLiteral("DLTA"));
        // The callback must not fire for the dropped answer either, as its receiver would then
        // hold the wrong company.
        QCOMPARE(loaded, QStringList {"DLTA"});
    }

    void aFailureOffersRetry()
    {
        EndpointFixture fixture;
        fixture.backend.injectFault(
            kDividendsOf.arg("CDRW"), {sample::Fault::Kind::Fail, 0, 503, "down", "Down."});
        OrvexDividendCard card({.api = *fixture.api}, "CDRW", {});
        QTRY_VERIFY(card.findChild<QWidget *>("dividend-error"));
        // The card shows its own sentence and not the message sent with the 503.
        QVERIFY(hasText(card, "Unable to load dividend analysis."));
        QVERIFY(!card.findChild<QWidget *>("dividend-tier-badge"));
        // The fault stays in force until cleared, so the retry would otherwise fail again.
        fixture.backend.clearFaults();
        card.findChild<QAbstractButton *>("dividend-retry")->click();
        QTRY_VERIFY(card.findChild<QWidget *>("dividend-content"));
    }

    void pillarTableForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The table changes form between 419 and 420 pixels of its own width, not of the card's.
        QTest::newRow("419 three columns") << 419 << 3;
        QTest::newRow("420 five columns") << 420 << 5;
    }
    void pillarTableForm()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        EndpointFixture fixture;
        OrvexDividendCard card({.api = *fixture.api}, "CDRW", {});
        // The card is 22 pixels wider than the table inside it, so 419 needs a card of 441 and 420
        // one of 442.
        card.resize(width + 22, 1400);
        QTRY_VERIFY(card.findChild<QWidget *>("dividend-content"));
        const auto *box = card.findChild<QWidget *>("dividend-pillars-table");
        QVERIFY(box);
        // The safety pillar must have its row in both forms.
        const auto *row = box->findChild<QWidget *>("dividend-pillar-safety");
        QVERIFY(row);
        // The headings tell the forms apart: the narrow one merges tier and rating under one
        // heading, while the weight column exists in the wide one alone.
        QCOMPARE(hasText(*box, "TIER / RATING"), columns == 3);
        QCOMPARE(hasText(*box, "WEIGHT"), columns == 5);
    }
};

ORVEX_TEST_MAIN(OrvexDividendCardTest)
#include "tst_orvexdividend_card.moc"
