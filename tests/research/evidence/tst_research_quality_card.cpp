/*
 * Builds the evidence quality card from the sample assessment and checks its texts, its list of
 * reasons and its buttons. cardQuality() alters the sample JSON and parses it, so a broken
 * assessment reaches the card by the same way as a good one; the parts are then found by object
 * name. Calls to setQuality() and clicks can change which parts exist, so the tests look buttons
 * up again after them. The last test writes pictures instead of comparing values.
 */
#include "app/research/evidence/orvex_research_quality_card.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "sample_backend/research_evidence_assessment.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

using namespace orvex;
using orvex::sample::SampleEvidenceAssessmentFault;

namespace {

// Fixed, so that the cutoff line of the card can be compared as an exact text.
const QDateTime kCardCutoff = QDateTime(QDate(2026, 6, 30), QTime(20, 0), Qt::UTC);

// The sample assessment with its first `reasons` check results (all six when -1).
OrvexResearchEvidenceQuality cardQuality(int reasons = -1,
    SampleEvidenceAssessmentFault fault = SampleEvidenceAssessmentFault::none,
    const char *grade = "qualified")
{
    json::Object summary
        = sample::sampleEvidenceAssessment(QStringLiteral("NOVA"), kCardCutoff, fault);
    // A negative count keeps the full list. resize() cuts from the end, so the first reasons stay;
    // a count above six would add null entries that are no reasons.
    if (reasons >= 0)
        summary["reasons"].as_array().resize(std::size_t(reasons));
    // Written after the fault was applied, so the grade asked for stands in the JSON even when the
    // assessment is broken.
    summary["grade"] = grade;
    return OrvexResearchEvidenceQuality::fromJson(summary);
}

// Returns null when no child has that name and type. With the default type it serves as a plain
// test of presence.
template<typename T = QWidget>
T *cardPart(const QWidget *card, const QString &key)
{
    return card->findChild<T *>(key);
}

// Covers StyledText only; the identity details are a QLabel and are read separately.
QStringList shownTexts(const QWidget *card)
{
    QStringList texts;
    for (const auto *text : card->findChildren<StyledText *>())
        texts.append(text->text());
    return texts;
}

// Counts up from 0 and stops at the first missing number, so it relies on blocks numbered without
// gaps. With quality-reason-0 to quality-reason-4 present it returns 5.
int reasonBlocks(const QWidget *card)
{
    int blocks = 0;
    while (cardPart(card, QStringLiteral("quality-reason-%1").arg(blocks)))
        ++blocks;
    return blocks;
}

} // namespace

class ResearchQualityCardTest : public QObject {
    Q_OBJECT
private slots:
    void verifiedAndLegacy()
    {
        OrvexResearchQualityCard valid(cardQuality());
        QCOMPARE(cardPart<StyledText>(&valid, "quality-grade")->text(), "Qualified evidence");
        QVERIFY(shownTexts(&valid).contains("Assessed at frozen cutoff 2026-06-30T20:00:00.000Z • "
                                            "source evidence quality"));
        QCOMPARE(cardPart<StyledText>(&valid, "quality-counts")->text(),
            "42 expected · 40 available · 37 verified");
        QVERIFY(shownTexts(&valid).contains("Freshness at cutoff"));
        QVERIFY(shownTexts(&valid).contains("10 / 12 verified; 11 available"));
        QVERIFY(cardPart(&valid, "quality-identity"));
        const auto *identity = cardPart<QLabel>(&valid, "quality-identity-details");
        QVERIFY(identity->text().startsWith("evidence-grade-v1\nPolicy: orvex-evidence-policy / "
                                            "2026.3\nChecker: checker-4.2.0\nAssessment hash: "));

        // The JSON still claims the grade "qualified", but the capitals in the hash make the
        // assessment invalid, so the card must not repeat that grade.
        OrvexResearchQualityCard legacy(
            cardQuality(-1, SampleEvidenceAssessmentFault::uppercaseHash));
        QCOMPARE(cardPart<StyledText>(&legacy, "quality-grade")->text(), "Legacy / unverified");
        const QStringList texts = shownTexts(&legacy);
        QVERIFY(texts.contains("This saved report has no valid structured source assessment. "
                               "Legacy prose cannot establish verification."));
        QVERIFY(texts.contains("Current freshness: not reassessed. Evidence quality is not "
                               "forecast confidence, return probability or trade "
                               "authorization."));
        // A hidden child would still be found, so these checks require that the parts were not
        // created at all.
        QVERIFY(!cardPart(&legacy, "quality-counts"));
        QVERIFY(!cardPart(&legacy, "quality-dimensions"));
        QVERIFY(!cardPart(&legacy, "quality-identity"));
        // The reasons remain on a legacy card, shortened to the same five as on a valid one.
        QCOMPARE(reasonBlocks(&legacy), 5);
        QVERIFY(!cardPart(&legacy, "quality-reassess"));
    }

    // Tests both sides of the limit: five reasons fit without a toggle, while six show five and
    // offer the rest.
    void reasonsCollapseAndExpand()
    {
        OrvexResearchQualityCard five(cardQuality(5));
        QCOMPARE(reasonBlocks(&five), 5);
        QVERIFY(!cardPart(&five, "quality-reasons-toggle"));

        OrvexResearchQualityCard six(cardQuality());
        auto *toggle = cardPart<KitButton>(&six, "quality-reasons-toggle");
        QCOMPARE(toggle->text(), "Show all 6 reasons");
        QCOMPARE(reasonBlocks(&six), 5);
        // Collapsed: the first five in display order, grouped again; the blocking groups lead.
        QVERIFY(cardPart(&six, "quality-family-Market prices"));
        QVERIFY(cardPart(&six, "quality-family-SEC filings"));
        QVERIFY(!cardPart(&six, "quality-family-Company profile"));
        toggle->click();
        QCOMPARE(reasonBlocks(&six), 6);
        // The sixth reason is the only one of its family, so its heading appears only with the
        // full list.
        QVERIFY(cardPart(&six, "quality-family-Company profile"));
        // Found again by name because the click may have replaced the button that toggle points
        // to.
        QCOMPARE(cardPart<KitButton>(&six, "quality-reasons-toggle")->text(), "Show fewer reasons");
        // A rebuild with new inputs keeps the reader's choice.
        six.setQuality(cardQuality(), true);
        QVERIFY(six.isExpanded());
        QCOMPARE(reasonBlocks(&six), 6);
        cardPart<KitButton>(&six, "quality-reasons-toggle")->click();
        QCOMPARE(reasonBlocks(&six), 5);
    }

    // The callbacks are, in order, inspecting a given reason, inspecting without one, and
    // reassessing. The counters are declared before the cards that refer to them and so outlive
    // them.
    void inspectButtons()
    {
        QList<QString> inspected;
        int plainInspects = 0;
        // Both inspect callbacks are set. The one that takes the reason wins, so the plain counter
        // stays at 0, and the codes arrive in display order.
        OrvexResearchQualityCard withReason(cardQuality(),
            {[&](const OrvexResearchEvidenceReason &reason) { inspected.append(reason.code); },
                [&] { ++plainInspects; }, {}});
        cardPart<KitButton>(&withReason, "quality-reason-inspect-0")->click();
        cardPart<KitButton>(&withReason, "quality-reason-inspect-1")->click();
        QCOMPARE(inspected, QList<QString>({"missing_sessions", "value_mismatch"}));
        QCOMPARE(plainInspects, 0);

        // Without a callback for the reason, the button falls back to the plain one.
        OrvexResearchQualityCard plain(cardQuality(), {{}, [&] { ++plainInspects; }, {}});
        cardPart<KitButton>(&plain, "quality-reason-inspect-2")->click();
        QCOMPARE(plainInspects, 1);

        // With neither callback the button is still there, but disabled.
        OrvexResearchQualityCard none(cardQuality());
        QVERIFY(!cardPart<KitButton>(&none, "quality-reason-inspect-0")->isEnabled());
    }

    void reassessButton()
    {
        int reassessments = 0;
        OrvexResearchQualityCard card(cardQuality(), {{}, {}, [&] { ++reassessments; }});
        auto *button = cardPart<KitButton>(&card, "quality-reassess");
        QCOMPARE(button->text(), "Reassess frozen inputs (no paid rerun)");
        button->click();
        QCOMPARE(reassessments, 1);

        // The second argument marks a reassessment as running. The callback given to the
        // constructor stays in use, since the button is still shown.
        card.setQuality(cardQuality(), true);
        button = cardPart<KitButton>(&card, "quality-reassess");
        QCOMPARE(button->text(), "Checking frozen inputs…");
        QVERIFY(!button->isEnabled());
        // click() does nothing on a disabled button, so the count stays at 1 and no second
        // reassessment can start.
        button->click();
        QCOMPARE(reassessments, 1);
    }

    // Not a check: pictures of the card for the eye, valid and legacy, collapsed and expanded,
    // in both palettes.
    void pictures()
    {
        // Two palettes, two kinds of card and two states give eight pictures.
        const QString folder = test::outputPath(QStringLiteral("research-quality-card")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            test::PictureDisplayMode palette(mode);
            for (const bool valid : {true, false}) {
                for (const bool expanded : {false, true}) {
                    DisplayModeHost window(palette.display, nullptr);
                    auto *content = new QWidget;
                    auto *column = new QVBoxLayout(content);
                    column->setContentsMargins(24, 24, 24, 24);
                    // The legacy card comes from an assessment with zero counts that still claims
                    // "verified". The empty callbacks are there so that the inspect and reassess
                    // buttons are drawn as usable.
                    auto *card = new OrvexResearchQualityCard(
                        cardQuality(-1,
                            valid ? SampleEvidenceAssessmentFault::none
                                  : SampleEvidenceAssessmentFault::zeroCounts,
                            "verified"),
                        {{}, [] {}, [] {}});
                    column->addWidget(card);
                    column->addStretch();
                    window.setContent(content);
                    if (expanded) {
                        cardPart<KitButton>(card, "quality-reasons-toggle")->click();
                        // A legacy card has no identity section, so looking for its toggle there
                        // would give null.
                        if (valid)
                            cardPart<KitButton>(card, "quality-identity-toggle")->click();
                    }
                    window.resize(720, 1400);
                    window.show();
                    for (int turn = 0; turn < 5; ++turn)
                        QCoreApplication::processEvents();
                    // Wrapped lines need the height for the width, which the size hint is not.
                    window.resize(720, column->totalHeightForWidth(720));
                    // The new size has to reach the layout before the grab, or the picture would
                    // show the old arrangement.
                    for (int turn = 0; turn < 5; ++turn)
                        QCoreApplication::processEvents();
                    const QString name
                        = QStringLiteral("%1-%2-%3.png")
                              .arg(valid ? "verified" : "legacy",
                                  expanded ? "expanded" : "collapsed", displayModeName(mode));
                    QVERIFY(window.grab().save(folder + name));
                }
            }
        }
    }
};

ORVEX_TEST_MAIN(ResearchQualityCardTest)
#include "tst_research_quality_card.moc"
