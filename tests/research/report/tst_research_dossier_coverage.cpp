/*
 * Checks two ways the dossier reports gaps: the coverage map, with a status per data area, and the
 * notice shown in place of a stage's report. Coverage JSON is first normalized into entries, which
 * the list widget then turns into toned badges. Notice content is computed from an optional stage
 * and an optional artifact lookup, with null pointers standing for absence, and the notice widget
 * is built from the same pair.
 */
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/research/report/orvex_research_dossier_coverage.h"
#include "app/research/report/orvex_research_dossier_coverage_list.h"
#include "app/research/report/orvex_research_dossier_stage_notice.h"
#include "app/research/report/orvex_research_status_texts.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "tests/support/test_main.h"

using namespace orvex;

namespace {

using DossierNoticeKind = OrvexResearchStageNoticeContent::Kind;

// The node key is fixed because it ends up in the object name that the last test looks for.
OrvexResearchStageView dossierStage(OrvexResearchStageStatus status, const QString &rawStatus)
{
    OrvexResearchStageView stage;
    stage.rawNodeKey = QStringLiteral("analyst.valuation");
    stage.status = status;
    stage.rawStatus = rawStatus;
    return stage;
}

} // namespace

class ResearchDossierCoverageTest : public QObject {
    Q_OBJECT

private slots:
    void coverageEntries();
    void coverageChipsPositiveOnlyWhenAvailable();
    void stageNotice_data();
    void stageNotice();
    void unreadableNoticeKeys();
};

void ResearchDossierCoverageTest::coverageEntries()
{
    QVERIFY(normalizeOrvexResearchCoverageMap(nullptr).isEmpty());
    // Entries may be plain strings or objects with a status and a reason. The number is dropped,
    // leaving five, and the rest keep the order written here, which the indexes below rely on.
    const auto coverage = json::parse(R"({
        "technical_market": {"status":"available"},
        "news": "STALE",
        "filings": {"status":" Not_Applicable ", "reason":""},
        "prices": {"reason":"feed down"},
        "skipped": 3,
        "weird": "Partial Data"})")
                              .value();
    const auto entries = normalizeOrvexResearchCoverageMap(&coverage);
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries[0].label, QStringLiteral("Market and technicals"));
    QCOMPARE(entries[0].statusLabel, QStringLiteral("Available"));
    QCOMPARE(entries[1].label, QStringLiteral("News and catalysts"));
    // The status keeps its original spelling; only the label is normalized.
    QCOMPARE(entries[1].status, QStringLiteral("STALE"));
    QCOMPARE(entries[1].statusLabel, QStringLiteral("Stale"));
    // A key without a display name of its own is shown as it stands.
    QCOMPARE(entries[2].label, QStringLiteral("filings"));
    // Spaces, capitals and the underscore in the raw status do not prevent the match.
    QCOMPARE(entries[2].statusLabel, QStringLiteral("Not applicable"));
    // An empty reason is stored as no reason at all.
    QVERIFY(!entries[2].reason);
    // An entry without a status is still listed, with its reason, and not skipped.
    QCOMPARE(entries[3].statusLabel, QStringLiteral("Unknown"));
    QCOMPARE(entries[3].reason.value_or(QString()), QStringLiteral("feed down"));
    // An unrecognized status is shown in lower case instead of being replaced by Unknown.
    QCOMPARE(entries[4].statusLabel, QStringLiteral("partial data"));
}

void ResearchDossierCoverageTest::coverageChipsPositiveOnlyWhenAvailable()
{
    // The two statuses differ only in the capital letter. The tone depends on the exact spelling,
    // so the second chip is amber.
    const auto coverage = json::parse(R"({"news":"available","valuation":"Available"})").value();
    OrvexResearchCoverageList list(normalizeOrvexResearchCoverageMap(&coverage));
    auto *exact
        = list.findChild<OrvexResearchBadge *>(QStringLiteral("orvex-research-coverage-status-0"));
    auto *capitalised
        = list.findChild<OrvexResearchBadge *>(QStringLiteral("orvex-research-coverage-status-1"));
    QVERIFY(exact && capitalised);
    // Tones hold pointers to palette colours, so identity is compared, not colour value.
    QVERIFY(exact->tone().text == &positive);
    QVERIFY(capitalised->tone().text == &warningAmber);
    QVERIFY(OrvexResearchCoverageList({}).isHidden());
}

// An empty text column tells the test to expect the stage's own status label instead of a fixed
// sentence.
void ResearchDossierCoverageTest::stageNotice_data()
{
    QTest::addColumn<std::optional<OrvexResearchStageStatus>>("stageStatus");
    QTest::addColumn<std::optional<OrvexResearchArtifactStatus>>("lookup");
    QTest::addColumn<DossierNoticeKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");
    using Stage = OrvexResearchStageStatus;
    using Lookup = OrvexResearchArtifactStatus;
    // Qt Test checks the type of each streamed value against its column, so absence needs a typed
    // empty optional; a bare std::nullopt would not match.
    const std::optional<Stage> noStage;
    const std::optional<Lookup> noLookup;
    // Without the malformed lookup, the missing stage would give notInRun, as the next row shows.
    QTest::newRow("malformed wins over everything")
        << noStage << std::optional(Lookup::malformed) << DossierNoticeKind::unreadable
        << "Saved report could not be read. Other layers remain available." << true;
    QTest::newRow("no stage") << noStage << noLookup << DossierNoticeKind::notInRun
                              << "This layer is not part of this run." << false;
    QTest::newRow("succeeded, still fetching")
        << std::optional(Stage::succeeded) << std::optional(Lookup::loading)
        << DossierNoticeKind::loading << "Committed. Loading the saved report\u2026" << false;
    // A succeeded stage with no lookup yet reads the same as one that is still loading.
    QTest::newRow("succeeded, no lookup")
        << std::optional(Stage::succeeded) << noLookup << DossierNoticeKind::loading
        << "Committed. Loading the saved report\u2026" << false;
    QTest::newRow("failed is a warning")
        << std::optional(Stage::failed) << noLookup << DossierNoticeKind::stageStatus << "" << true;
    // A report that is not committed is normal for a queued stage, so the notice follows the stage
    // and gives no warning.
    QTest::newRow("queued") << std::optional(Stage::queued) << std::optional(Lookup::notCommitted)
                            << DossierNoticeKind::stageStatus << "" << false;
}

void ResearchDossierCoverageTest::stageNotice()
{
    QFETCH(std::optional<OrvexResearchStageStatus>, stageStatus);
    QFETCH(std::optional<OrvexResearchArtifactStatus>, lookup);
    QFETCH(DossierNoticeKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    // The unknown status is only a filler for rows without a stage; those rows pass a null pointer
    // below, so it never reaches the notice.
    const auto stage = dossierStage(stageStatus.value_or(OrvexResearchStageStatus::unknown), {});
    OrvexResearchArtifactLookupResult result;
    if (lookup)
        result.status = *lookup;
    const auto content = orvexResearchStageNoticeContent(
        stageStatus ? &stage : nullptr, lookup ? &result : nullptr);
    QCOMPARE(content.kind, kind);
    QCOMPARE(content.warning, warning);
    // Only the label and its full stop are compared, leaving the wording after them free to
    // change.
    if (!text.isEmpty())
        QCOMPARE(content.text, text);
    else
        QVERIFY(content.text.startsWith(
            orvexResearchStageStatusLabel(stage.status, stage.rawStatus) + u'.'));
}

// The notice's object name ends in the stage's node key if there is a stage, otherwise in the
// artifact id, and in unknown when both are absent. The three notices below take these cases in
// turn.
void ResearchDossierCoverageTest::unreadableNoticeKeys()
{
    OrvexResearchArtifact artifact;
    artifact.id = QStringLiteral("art-1");
    // The result only points at the artifact, which therefore has to outlive it.
    OrvexResearchArtifactLookupResult foreign {
        OrvexResearchArtifactStatus::foreignRun, nullptr, &artifact, QStringLiteral("Other run.")};
    const auto stage = dossierStage(OrvexResearchStageStatus::succeeded, {});

    OrvexResearchStageStatusNotice byStage(&stage, &foreign);
    auto *notice = byStage.findChild<Notice *>(
        QStringLiteral("orvex-research-corrupt-artifact-analyst.valuation"));
    QVERIFY(notice);
    // For a report from another run the text is the lookup's own message, even though the stage
    // succeeded.
    QCOMPARE(orvexResearchStageNoticeContent(&stage, &foreign).text, QStringLiteral("Other run."));

    OrvexResearchStageStatusNotice byArtifact(nullptr, &foreign);
    QVERIFY(
        byArtifact.findChild<Notice *>(QStringLiteral("orvex-research-corrupt-artifact-art-1")));

    // Clearing the pointer removes the last source for a name, which leaves the fixed ending.
    foreign.artifact = nullptr;
    OrvexResearchStageStatusNotice unknown(nullptr, &foreign);
    QVERIFY(unknown.findChild<Notice *>(QStringLiteral("orvex-research-corrupt-artifact-unknown")));
}

ORVEX_TEST_MAIN(ResearchDossierCoverageTest)
#include "tst_research_dossier_coverage.moc"
