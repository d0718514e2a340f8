/*
 * Checks how the lines of a dissent list are split into reviewer decisions and ordinary remarks,
 * and how decisions are then indexed and worded for the report. Parsing comes first: a line in the
 * strict decision layout becomes a structured entry, and other text stays as dissent. The index,
 * the change summary and the lead sentence are checked separately with their own input. One
 * dossier id runs through the decision cases, so expected keys can be put together from the same
 * constant.
 */
#include "app/research/report/orvex_research_dossier_decisions.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

// The hex letters matter: the uppercase row calls toUpper() on this id, and that changes the text
// only because it holds letters as well as digits.
const QString kDossierUuid = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

// Puts together a layout the parser accepts: disposition, one space, id, '#', pointer, then the
// roles and the rationale, each set off by " :: ". Several roles are joined by a comma, as in
// "neutral,safe".
QString dossierDecisionLine(const QString &disposition, const QString &pointer)
{
    return disposition + u' ' + kDossierUuid + u'#' + pointer
        + QStringLiteral(" :: neutral,safe :: Keep it.");
}

} // namespace

// Qt Test pairs a slot with its rows by the _data suffix, so both names have to change together.
// Because the Q_OBJECT class sits in a .cpp file, the moc output is included at the end.
class ResearchDossierDecisionsTest : public QObject {
    Q_OBJECT

private slots:
    void dissentLines_data();
    void dissentLines();
    void ordinaryLinesKeptOnce();
    void decisionsByChange();
    void changeSummary_data();
    void changeSummary();
    void decisionLead_data();
    void decisionLead();
};

void ResearchDossierDecisionsTest::dissentLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("decision");
    QTest::newRow("accept a change")
        << dossierDecisionLine("ACCEPT", "/proposed_changes/12") << true;
    QTest::newRow("reject the thesis") << dossierDecisionLine("REJECT", "/thesis") << true;
    QTest::newRow("claim zero") << dossierDecisionLine("ACCEPT", "/claims/0") << true;
    // The rationale may run over line breaks, which is why the slot compares only its beginning.
    QTest::newRow("rationale over lines") << dossierDecisionLine("ACCEPT", "/recommendation")
            + "\nand more\n" << true;
    QTest::newRow("uppercase uuid")
        << dossierDecisionLine("ACCEPT", "/thesis").replace(kDossierUuid, kDossierUuid.toUpper())
        << false;
    // An index is written without leading zeros: "/claims/0" is accepted above, "/claims/01" is
    // not, so an element has one spelling.
    QTest::newRow("leading zero index") << dossierDecisionLine("ACCEPT", "/claims/01") << false;
    QTest::newRow("lowercase disposition") << dossierDecisionLine("accept", "/thesis") << false;
    QTest::newRow("missing separator")
        << "ACCEPT " + kDossierUuid + "#/thesis :: neutral Keep it." << false;
    QTest::newRow("leading space") << " " + dossierDecisionLine("ACCEPT", "/thesis") << false;
    // The separator takes one of the two spaces. The other would open the rationale, which has to
    // start with a visible character.
    QTest::newRow("rationale starts blank")
        << "ACCEPT " + kDossierUuid + "#/thesis :: neutral ::  Keep" << false;
}

void ResearchDossierDecisionsTest::dissentLines()
{
    QFETCH(QString, line);
    QFETCH(bool, decision);
    const auto dissent = parseOrvexResearchDissent({line});
    // A line ends up in one list or the other, never in both. QCOMPARE leaves the slot on failure,
    // so decisions[0] is read below only when it exists.
    QCOMPARE(dissent.decisions.size(), decision ? 1 : 0);
    QCOMPARE(dissent.lines, decision ? QStringList() : QStringList({line}));
    if (decision) {
        QCOMPARE(dissent.decisions[0].artifactId, kDossierUuid);
        QVERIFY(dissent.decisions[0].rationale.startsWith(u"Keep it."));
    }
}

void ResearchDossierDecisionsTest::ordinaryLinesKeptOnce()
{
    // Remarks count as equal once case and runs of white space are ignored: the first and fourth
    // entries both reduce to "margins look thin", and the first spelling is kept. The blank entry
    // disappears.
    const auto dissent = parseOrvexResearchDissent({QStringLiteral("Margins  look THIN"),
        QStringLiteral("  "), dossierDecisionLine("REJECT", "/thesis"),
        QStringLiteral(" margins look\tthin "), QStringLiteral("Other")});
    QCOMPARE(dissent.lines, QStringList({"Margins  look THIN", "Other"}));
    QCOMPARE(dissent.decisions.size(), 1);
    QVERIFY(!dissent.decisions[0].isAccepted());
    QCOMPARE(dissent.decisions[0].pointer, QStringLiteral("/thesis"));
}

void ResearchDossierDecisionsTest::decisionsByChange()
{
    QVERIFY(orvexResearchDecisionsByChange(std::nullopt).isEmpty());
    // A later decision on the same change replaces the earlier one, so ACCEPT followed by REJECT
    // leaves a rejection. The claim pointer is no proposed change, which brings three lines down
    // to one entry.
    const auto byChange = orvexResearchDecisionsByChange(QStringList {
        dossierDecisionLine("ACCEPT", "/proposed_changes/3"),
        dossierDecisionLine("ACCEPT", "/claims/3"),
        dossierDecisionLine("REJECT", "/proposed_changes/3"),
    });
    QCOMPARE(byChange.size(), 1);
    const auto key = kDossierUuid + QStringLiteral("#/proposed_changes/3");
    QVERIFY(byChange.contains(key));
    QVERIFY(!byChange.value(key).isAccepted());
}

void ResearchDossierDecisionsTest::changeSummary_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("summary");
    // Unlike a decision line, this prefix has no disposition word. It has to be removed before the
    // wording is tidied, or the summary would begin with the id.
    const QString lead = kDossierUuid + "#/proposed_changes/0 :: neutral :: ";
    QTest::newRow("to and full stop dropped") << lead + "To Trim the position. "
                                              << "trim the position";
    QTest::newRow("acronym stays") << lead + "EPS guidance is cut."
                                   << "EPS guidance is cut";
    // The marker is looked up in the payload, where "12.5" with unit currency becomes $12.50 in
    // bold. The full stop after it is still dropped.
    QTest::newRow("figure resolved") << lead + "to sell above {{number:/price}}."
                                     << "sell above **$12.50**";
    QTest::newRow("free text trimmed") << "  Hedge the downside "
                                       << "hedge the downside";
    // Removing the stop leaves one character, which keeps its capital, whereas "Hedge" above is
    // lowered.
    QTest::newRow("one character") << "X."
                                   << "X";
}

void ResearchDossierDecisionsTest::changeSummary()
{
    QFETCH(QString, change);
    QFETCH(QString, summary);
    const auto payload = json::parse(R"({"price":{"value":"12.5","unit":"currency"}})").value();
    QCOMPARE(orvexResearchChangeSummary(change, payload.get_object()), summary);
}

void ResearchDossierDecisionsTest::decisionLead_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<std::optional<QString>>("role");
    QTest::addColumn<QString>("lead");
    QTest::newRow("named reviewer") << true << std::optional<QString>("risk.neutral")
                                    << "Accepted the neutral reviewer's proposal to trim:";
    QTest::newRow("no role") << false << std::optional<QString>()
                             << "Rejected a risk reviewer's proposal to trim:";
    // A role that names no known reviewer is worded like a missing role.
    QTest::newRow("generic role") << true << std::optional<QString>("risk.other")
                                  << "Accepted a risk reviewer's proposal to trim:";
}

void ResearchDossierDecisionsTest::decisionLead()
{
    QFETCH(bool, accepted);
    QFETCH(std::optional<QString>, role);
    QFETCH(QString, lead);
    QCOMPARE(orvexResearchDecisionLead(accepted, role, QStringLiteral("trim")), lead);
}

ORVEX_TEST_MAIN(ResearchDossierDecisionsTest)
#include "tst_research_dossier_decisions.moc"
