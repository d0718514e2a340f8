/*
 * Exercises the widgets that show a research dossier: citation chips, claim lists, resolved prose
 * and titled section cards. Input is written as literal JSON or strings and passed through the
 * claim and fact parsers where needed, then child widgets are found by object name and their text,
 * state and geometry are read back. Clicks and link taps are checked through callbacks that append
 * the opened reference to a local list. Those lists are captured by reference, so each is declared
 * before the widget that uses it.
 */
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_dossier_claim_list.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_paragraph.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>

using namespace orvex;

namespace {

// The letters are lowercase on purpose: the chip rows expect links to work with this id and to be
// disabled for its uppercase form.
const QString kDossierRunId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

} // namespace

class ResearchDossierBlocksTest : public QObject {
    Q_OBJECT

private slots:
    void citationChips_data();
    void citationChips();
    void noReferencesShowNothing();
    void factDetails_data();
    void factDetails();
    void claimCardShowsFactAndEvidence();
    void aMissingValueShowsItsWholeReason();
    void proseResolvesFiguresAndHandsOnSources();
    void sectionCardTitlesItsChild();

private:
    ManualClock _clock;
};

// The shown column is written as if the chip came first in its list; the test rewrites the number.
// An empty opened column means that a click must report nothing.
void ResearchDossierBlocksTest::citationChips_data()
{
    QTest::addColumn<QString>("runId");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("tappable");
    QTest::addColumn<QString>("opened");
    // A 36-character reference is cut to its first eight characters on the chip, while the
    // callback still receives all of it.
    QTest::newRow("uuid shortened to eight")
        << kDossierRunId << kDossierRunId << "[1] 0a1b2c3d" << true << kDossierRunId;
    // This row and the next fix the limit: 12 characters are shown whole, 13 are cut to eight.
    QTest::newRow("twelve characters whole") << kDossierRunId << "abcdefghijkl"
                                             << "[1] abcdefghijkl" << true << "abcdefghijkl";
    QTest::newRow("thirteen characters cut") << kDossierRunId << "abcdefghijklm"
                                             << "[1] abcdefgh" << true << "abcdefghijklm";
    // The label keeps the surrounding spaces, hence two spaces after [1], but the callback gets
    // the trimmed reference.
    QTest::newRow("opens the trimmed reference") << kDossierRunId << " ev#/a "
                                                 << "[1]  ev#/a " << true << "ev#/a";
    // A reference that trims to nothing still gets a numbered chip, only a disabled one.
    QTest::newRow("blank reference") << kDossierRunId << "  "
                                     << "[1]   " << false << "";
    // The reference itself is fine here; the run id alone disables the chip.
    QTest::newRow("run id not a research uuid") << "run-1"
                                                << "ev1"
                                                << "[1] ev1" << false << "";
    QTest::newRow("uppercase run id") << kDossierRunId.toUpper() << "ev1"
                                      << "[1] ev1" << false << "";
}

void ResearchDossierBlocksTest::citationChips()
{
    QFETCH(QString, runId);
    QFETCH(QString, reference);
    QFETCH(QString, shown);
    QFETCH(bool, tappable);
    QFETCH(QString, opened);
    QStringList openedReferences;
    // A fixed reference comes first so that the one under test sits in position 2, which shows
    // that numbering follows the position in the list.
    OrvexResearchEvidenceLinks links(runId, {QStringLiteral("first"), reference},
        QStringLiteral("Evidence"), [&](const QString &ref) { openedReferences.append(ref); });
    // The object name holds the untrimmed reference and its position counted from one, so ev1
    // gives orvex-research-citation-ev1-2.
    auto *chip = links.findChild<OrvexResearchBadge *>(
        QStringLiteral("orvex-research-citation-") + reference + QStringLiteral("-2"));
    QVERIFY(chip);
    // QString::replace edits in place, so it works on a copy of the fetched text.
    QCOMPARE(chip->text(), QString(shown).replace(QStringLiteral("[1]"), QStringLiteral("[2]")));
    QCOMPARE(chip->accessibleName(), QStringLiteral("Evidence 2, ") + reference);
    QCOMPARE(chip->isEnabled(), tappable);
    // The tone points at a palette colour, so this compares addresses: another colour with the
    // same value would not match.
    QCOMPARE(chip->tone().text == &accent, tappable);
    // Qt ignores click() on a disabled button, so rows that are not tappable leave the list empty.
    chip->click();
    QCOMPARE(openedReferences, opened.isEmpty() ? QStringList() : QStringList({opened}));
}

// Without references no badge may be created, and the widget must accept an empty open callback.
void ResearchDossierBlocksTest::noReferencesShowNothing()
{
    OrvexResearchEvidenceLinks links(kDossierRunId, {}, QStringLiteral("Evidence"), {});
    QVERIFY(links.isHidden());
    QVERIFY(links.findChildren<OrvexResearchBadge *>().isEmpty());
}

void ResearchDossierBlocksTest::factDetails_data()
{
    QTest::addColumn<QString>("numeric");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("details");
    // Shortening 1234567 to $1.23M loses digits, so the first detail repeats the raw value with
    // its currency. The other details follow in a fixed order, which the list comparison enforces.
    QTest::newRow("exact value beside compact money")
        << R"({"value":"1234567","currency":"USD","basis":"FY","period":"2025",
              "calculation_id":"c1","assumption":"flat"})"
        << "$1.23M"
        << QStringList({"Exact: 1234567 USD", "Basis: FY", "Period: 2025", "Calculation: c1",
               "Assumption: flat"});
    // The display text 7 equals the raw value, so an exact line would add nothing; the unit yields
    // no detail either.
    QTest::newRow("display equals raw value, no exact line") << R"({"value":"7","unit":"count"})"
                                                             << "7" << QStringList();
    // The reason belongs to the value text and must not appear again among the details.
    QTest::newRow("missing with reason") << R"({"value":null,"missing_reason":"not filed"})"
                                         << "Value not available: not filed" << QStringList();
}

void ResearchDossierBlocksTest::factDetails()
{
    QFETCH(QString, numeric);
    QFETCH(QString, value);
    QFETCH(QStringList, details);
    // The variable can share the namespace's name because a name before :: is looked up only among
    // namespaces, types and templates.
    const auto json = json::parse(numeric.toStdString()).value();
    const auto fact = parseOrvexResearchNumericFact(&json);
    QVERIFY(fact);
    QCOMPARE(orvexResearchNumericFactValueText(*fact), value);
    QCOMPARE(orvexResearchNumericFactDetails(*fact), details);
}

void ResearchDossierBlocksTest::claimCardShowsFactAndEvidence()
{
    // Only the first claim has a numeric part, so the list must hold two claim cards but a single
    // fact card, nested in the first.
    const auto claims = json::parse(R"([{"type":"fact","statement":"Revenue grew",
        "evidence_ids":["ev-a"],
        "numeric":{"value":"5","unit":"count","sources":[{"evidence_id":"ev-s"}]}},
        {"statement":"Second"}])")
                            .value();
    const json::Object payload;
    QStringList opened;
    OrvexResearchProseContext context {
        _clock, [&](const QString &ref) { opened.append(ref); }, {}, {}};
    OrvexResearchClaimList list(
        kDossierRunId, normalizeOrvexResearchClaims(&claims), payload, context);
    auto *first = list.findChild<QWidget *>(QStringLiteral("orvex-research-claim-0"));
    QVERIFY(first);
    QVERIFY(list.findChild<QWidget *>(QStringLiteral("orvex-research-claim-1")));
    QVERIFY(first->findChild<QWidget *>(QStringLiteral("orvex-research-numeric-fact-0")));
    QVERIFY(!list.findChild<QWidget *>(QStringLiteral("orvex-research-numeric-fact-1")));
    // Both names end in 1 because the figure's sources and the claim's evidence are numbered
    // separately. Clicking the source first gives the order expected below.
    first->findChild<QAbstractButton *>(QStringLiteral("orvex-research-citation-ev-s-1"))->click();
    first->findChild<QAbstractButton *>(QStringLiteral("orvex-research-citation-ev-a-1"))->click();
    QCOMPARE(opened, QStringList({"ev-s", "ev-a"}));

    OrvexResearchClaimList empty(kDossierRunId, {}, payload, context);
    QVERIFY(empty.isHidden());
}

// Checks real geometry, so unlike the other tests it has to show the widget and let its layout
// run.
void ResearchDossierBlocksTest::aMissingValueShowsItsWholeReason()
{
    const auto claims = json::parse(R"([{"type":"scenario",
        "statement":"If growth halves, fair value falls by about a fifth.",
        "numeric":{"value":null,"missing_reason":"Depends on the growth path."}}])")
                            .value();
    OrvexResearchProseContext context {_clock, [](const QString &) {}, {}, {}};
    OrvexResearchClaimList list(
        kDossierRunId, normalizeOrvexResearchClaims(&claims), json::Object {}, context);
    // The list gets the height it asks for at 640 pixels, so a clipped reason cannot be blamed on
    // a window that is too short.
    list.resize(640, list.heightForWidth(640));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *card = list.findChild<QWidget *>(QStringLiteral("orvex-research-numeric-fact-0"));
    QVERIFY(card);
    auto *value = card->findChild<ResearchParagraph *>();
    QCOMPARE(value->accessibleName(),
        QStringLiteral("Value not available: Depends on the growth path."));
    // The line has the card's width and the height its text needs there.
    QTRY_COMPARE(value->width(), card->width() - 20);
    // Checked once the width has settled, since the height needed depends on it. A paragraph left
    // one line high would fail here if the reason wraps.
    QVERIFY(value->height() >= value->heightForWidth(value->width()));
}

void ResearchDossierBlocksTest::proseResolvesFiguresAndHandsOnSources()
{
    // The value has a unit of currency but names no currency; the expected text below shows it
    // with a dollar sign.
    const auto payload = json::parse(R"({"m":{"value":"-3","unit":"currency"}})").value();
    QStringList opened;
    OrvexResearchProseContext context {
        _clock, [&](const QString &ref) { opened.append(ref); }, {}, {}};
    OrvexResearchProse prose(
        QStringLiteral("  Loss of {{number:/m}}  "), payload.get_object(), context);
    // Outer spaces are trimmed, and the placeholder's path /m finds the payload entry m. Its value
    // -3 becomes a bold figure with a true minus sign (U+2212) ahead of the dollar sign.
    QCOMPARE(prose.markdown(), QStringLiteral("Loss of **\u2212$3**"));
    // One plain paragraph needs no text view; a link does.
    QVERIFY(prose.findChild<ResearchParagraph *>());
    QVERIFY(!prose.findChild<ResearchMarkdown *>());
    OrvexResearchProse linked(
        QStringLiteral("Loss per [s](source:ev-9)"), payload.get_object(), context);
    QVERIFY(!linked.findChild<ResearchParagraph *>());
    // The handler receives the reference without its source: prefix.
    linked.findChild<ResearchMarkdown *>()->tapLink(QStringLiteral("source:ev-9"));
    QCOMPARE(opened, QStringList({"ev-9"}));

    OrvexResearchProse blank(QStringLiteral("  "), payload.get_object(), context);
    QVERIFY(blank.isHidden());
    QVERIFY(!blank.findChild<ResearchMarkdown *>());

    // Each bullet becomes its own prose widget, so placeholders can be used in bullets too.
    OrvexResearchBulletList bullets({QStringLiteral("One {{number:/m}}"), QStringLiteral("Two")},
        payload.get_object(), context);
    QCOMPARE(bullets.findChildren<OrvexResearchProse *>().size(), 2);
    QVERIFY(OrvexResearchBulletList({}, payload.get_object(), context).isHidden());

    // Nothing is asserted after the tap: the test passes if a source link without a handler
    // returns normally.
    OrvexResearchProseContext withoutHandlers {_clock, {}, {}, {}};
    OrvexResearchProse quiet(
        QStringLiteral("[s](source:ev-1)"), payload.get_object(), withoutHandlers);
    quiet.findChild<ResearchMarkdown *>()->tapLink(QStringLiteral("source:ev-1"));
}

void ResearchDossierBlocksTest::sectionCardTitlesItsChild()
{
    // Created without a parent; the card adopts it, as the parent check below confirms, and so
    // deletes it under Qt's ownership rules.
    auto *child = new QWidget;
    OrvexResearchSectionCard card(QStringLiteral("Risks"), QStringLiteral("From the reviewers"),
        child, QStringLiteral("orvex-research-section-risks"));
    QCOMPARE(card.objectName(), QStringLiteral("orvex-research-section-risks"));
    QCOMPARE(child->parentWidget(), &card);
    QStringList texts;
    for (const auto *text : card.findChildren<StyledText *>())
        texts.append(text->text());
    // Comparing the whole list also proves that there are no further styled texts and that the
    // title comes before the subtitle.
    QCOMPARE(texts, QStringList({"Risks", "From the reviewers"}));

    // An empty subtitle must not leave an empty text widget behind, so only the title remains.
    OrvexResearchSectionCard bare(QStringLiteral("Risks"), {}, new QWidget);
    QCOMPARE(bare.findChildren<StyledText *>().size(), 1);
}

// The generated moc source has to be included after this because a Q_OBJECT class declared in a
// .cpp file gets its meta-object code that way.
ORVEX_TEST_MAIN(ResearchDossierBlocksTest)
#include "tst_research_dossier_blocks.moc"
