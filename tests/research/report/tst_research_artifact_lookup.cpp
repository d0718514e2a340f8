/*
 * Checks the rules that decide which saved report may be shown for a run, from plain values and
 * without a page or a backend. One table covers the choice between the published report and a
 * candidate offered in its place, another the checks on a single artifact, and the third the
 * lookup by stage. The first and third share a set of fetched artifacts and turn each lookup
 * result into a short text, so a row can state status, artifact and stage in one string.
 */
#include "tests/research/report/report_rules_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using namespace orvex::test;

Q_DECLARE_METATYPE(orvex::OrvexResearchArtifactStatus)
Q_DECLARE_METATYPE(orvex::OrvexResearchArtifact)

namespace {

using Status = OrvexResearchArtifactStatus;
const QString kNoResult = QStringLiteral("none");

// The fetched artifacts: a-pub, a-final and a-other readable; a-foreign of another run; a-v2 of
// schema version 2; a-empty with an empty payload.
OrvexResearchArtifactMap fetchedReportArtifacts()
{
    OrvexResearchArtifactMap artifacts;
    for (const char *id : {"a-pub", "a-final", "a-other"})
        artifacts.insert(QString::fromLatin1(id), reportArtifact(QString::fromLatin1(id)));
    // This one and the two below each differ from a readable artifact in a single field besides
    // the id, so a refusal can be traced to that field.
    OrvexResearchArtifact foreign = reportArtifact(QStringLiteral("a-foreign"));
    foreign.runId = QStringLiteral("run-2");
    artifacts.insert(foreign.id, foreign);
    OrvexResearchArtifact newer = reportArtifact(QStringLiteral("a-v2"));
    newer.schemaVersion = 2;
    artifacts.insert(newer.id, newer);
    OrvexResearchArtifact empty = reportArtifact(QStringLiteral("a-empty"));
    empty.payload = {};
    artifacts.insert(empty.id, empty);
    return artifacts;
}

// "none", or "<status>/<artifact id or ->/<stage key or ->".
QString describeLookup(const std::optional<OrvexResearchArtifactLookupResult> &result)
{
    if (!result)
        return kNoResult;
    // Indexed by the numeric value of the status, so the names must stand in the order of the
    // enum's values; a value added in the middle would shift the labels. A result still loading
    // for the final_dossier stage reads "loading/-/final_dossier".
    static const QStringList statuses {QStringLiteral("loaded"), QStringLiteral("notCommitted"),
        QStringLiteral("loading"), QStringLiteral("foreignRun"),
        QStringLiteral("unsupportedSchema"), QStringLiteral("malformed")};
    return statuses[int(result->status)] + u'/'
        + (result->artifact ? result->artifact->id : QStringLiteral("-")) + u'/'
        + (result->stage ? result->stage->rawNodeKey : QStringLiteral("-"));
}

} // namespace

class ResearchArtifactLookupTest : public QObject {
    Q_OBJECT
private slots:
    // The published column holds the described lookup result, and the candidate column an artifact
    // id, or an empty string when nothing may be offered.
    void publishedReportIsGatedByThePublishStage_data()
    {
        QTest::addColumn<OrvexResearchRunStatus>("runStatus");
        QTest::addColumn<QString>("runFinalId");
        QTest::addColumn<QString>("stages");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("candidate");
        using R = OrvexResearchRunStatus;
        const QString publishing
            = QStringLiteral("final_dossier:succeeded:a-final,publish:running");
        // The run has succeeded and names its final artifact, yet the unfinished publish stage
        // holds the report back. The same artifact may still be offered as a candidate.
        QTest::newRow("publish stage still running")
            << R::succeeded << "a-final" << publishing << kNoResult << "a-final";
        QTest::newRow("publish stage succeeded: its own artifact")
            << R::succeeded << "a-final"
            << "final_dossier:succeeded:a-final,publish:succeeded:a-pub"
            << "loaded/a-pub/publish"
            << "";
        QTest::newRow("publish stage without an artifact: the run's")
            << R::succeeded << "a-final"
            << "final_dossier:succeeded:a-final,publish:succeeded"
            << "loaded/a-final/publish"
            << "";
        // Without a publish stage the run's own final id decides. The stage reported is "final",
        // which holds that artifact, and not the evidence stage listed before it.
        QTest::newRow("no publish stage: the run's final artifact")
            << R::succeeded << "a-final"
            << "evidence:succeeded:a-other,final:succeeded:a-final"
            << "loaded/a-final/final"
            << "";
        QTest::newRow("run still running")
            << R::running << "a-final"
            << "final_dossier:succeeded:a-final" << kNoResult << "a-final";
        QTest::newRow("no final id anywhere") << R::succeeded << ""
                                              << "final_dossier:succeeded" << kNoResult << "";
        // The run names an id that is not among the fetched artifacts. That counts as loading and
        // not as missing, and the candidate from the stage fills the gap meanwhile.
        QTest::newRow("not fetched yet is loading") << R::succeeded << "a-missing"
                                                    << "final_dossier:succeeded:a-final"
                                                    << "loading/-/final_dossier"
                                                    << "a-final";
        QTest::newRow("foreign published report offers the own candidate")
            << R::succeeded << "a-foreign"
            << "final_dossier:succeeded:a-final"
            << "foreignRun/-/final_dossier"
            << "a-final";
        // The candidate depends on whether the published result carries an artifact, not on
        // whether it can be read: a-v2 is unsupported but attached, so nothing else is offered. In
        // the foreign row above nothing is attached, so the run's own a-final is.
        QTest::newRow("unreadable published report attached: no candidate")
            << R::succeeded << "a-v2"
            << "final_dossier:succeeded:a-final"
            << "unsupportedSchema/a-v2/final_dossier"
            << "";
        QTest::newRow("candidate of schema version 2 is never offered")
            << R::failed << ""
            << "final_dossier:succeeded:a-v2" << kNoResult << "";
        // A refused artifact does not end the search: a-foreign in the "final" stage is passed
        // over and a-final in the next stage is taken.
        QTest::newRow("foreign candidate is never offered")
            << R::failed << ""
            << "final:succeeded:a-foreign,final_dossier:succeeded:a-final" << kNoResult
            << "a-final";
        // Neither the failed stage nor the empty payload rules a candidate out, unlike a wrong
        // schema version, owner or kind in the rows around this one.
        QTest::newRow("candidate with an empty payload is offered")
            << R::canceled << ""
            << "final:failed:a-empty" << kNoResult << "a-empty";
        QTest::newRow("candidate of a wrong kind is not offered")
            << R::failed << ""
            << "final:succeeded:a-analyst" << kNoResult << "";
    }
    void publishedReportIsGatedByThePublishStage()
    {
        QFETCH(OrvexResearchRunStatus, runStatus);
        QFETCH(QString, runFinalId);
        QFETCH(QString, stages);
        OrvexResearchArtifactMap artifacts = fetchedReportArtifacts();
        artifacts.insert(QStringLiteral("a-analyst"),
            reportArtifact(QStringLiteral("a-analyst"), OrvexResearchArtifactKind::analystReport));
        // Table rows write a missing final id as an empty string; it becomes an unset optional
        // here, so the rules see a run that names no artifact.
        const OrvexResearchRunView run
            = reportRun(runStatus, runFinalId.isEmpty() ? std::nullopt : std::optional(runFinalId));
        const QList<OrvexResearchStageView> stageList = reportStages(stages);

        QTEST(describeLookup(resolvePublishedOrvexResearchFinalArtifact(run, stageList, artifacts)),
            "published");
        const OrvexResearchArtifact *candidate
            = resolveCandidateOrvexResearchFinalArtifact(run, stageList, artifacts);
        QTEST(candidate ? candidate->id : QString(), "candidate");
        // The result points into the map, so it is valid only while the map lives unchanged.
        // constFind does not detach the container, which keeps the addresses comparable.
        if (candidate)
            QCOMPARE(candidate, &*artifacts.constFind(candidate->id)); // borrowed, not copied
    }

    void displayValidationTakesTheFirstFailure_data()
    {
        QTest::addColumn<OrvexResearchArtifact>("artifact");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("message");
        const QString otherLayers = QStringLiteral(" Other layers remain available.");
        const OrvexResearchArtifact readable = reportArtifact(QStringLiteral("a-1"));

        // Wrong owner and wrong schema version together: the owner is checked first, so its
        // message wins. It is also the only failure that leaves the artifact unattached.
        OrvexResearchArtifact foreign = readable;
        foreign.runId = QStringLiteral("run-2");
        foreign.schemaVersion = 2;
        QTest::newRow("another run's, even when otherwise unreadable")
            << foreign << Status::foreignRun << false
            << "Saved report a-1 belongs to another run and was ignored.";
        OrvexResearchArtifact ownerless = readable;
        // An artifact that names no owner is accepted, whether the run id is unset or empty. Only
        // a different id makes it foreign.
        ownerless.runId.reset();
        QTest::newRow("without run id") << ownerless << Status::loaded << true << "";
        ownerless.runId = QString();
        QTest::newRow("with an empty run id") << ownerless << Status::loaded << true << "";

        OrvexResearchArtifact newer = readable;
        // The kind is spoiled as well, to show that the schema version is checked before the kind.
        // Version 0 below keeps that unknown kind and is refused for its version in the same way.
        newer.schemaVersion = 2;
        newer.kind = OrvexResearchArtifactKind::unknown;
        QTest::newRow("schema version 2") << newer << Status::unsupportedSchema << true
                                          << "Saved report format v2 is not supported by this "
                                             "client."
                + otherLayers;
        newer.schemaVersion = 0;
        QTest::newRow("schema version missing") << newer << Status::unsupportedSchema << true
                                                << "Saved report format v0 is not supported by "
                                                   "this client."
                + otherLayers;

        // The unknown kind is reported ahead of the empty payload, and the message quotes the
        // kind's raw text, here "memo".
        OrvexResearchArtifact unknownKind = readable;
        unknownKind.kind = OrvexResearchArtifactKind::unknown;
        unknownKind.kindText = QStringLiteral("memo");
        unknownKind.payload = {};
        QTest::newRow("unknown kind") << unknownKind << Status::unsupportedSchema << true
                                      << "Unrecognized report kind \"memo\"." + otherLayers;

        const OrvexResearchArtifact otherKind
            = reportArtifact(QStringLiteral("a-2"), OrvexResearchArtifactKind::risk);
        QTest::newRow("other kind")
            << otherKind << Status::malformed << true
            << "Saved report kind \"risk\" did not match expected \"final_dossier\"." + otherLayers;

        OrvexResearchArtifact empty = readable;
        empty.payload = {};
        QTest::newRow("empty payload")
            << empty << Status::malformed << true
            << "Saved report payload was empty or unreadable." + otherLayers;
        QTest::newRow("readable") << readable << Status::loaded << true << "";
    }
    void displayValidationTakesTheFirstFailure()
    {
        QFETCH(OrvexResearchArtifact, artifact);
        // The stage is left at its defaults because the result only has to hand the same pointer
        // back.
        const OrvexResearchStageView stage;
        const OrvexResearchArtifactLookupResult result = validateOrvexResearchArtifactForDisplay(
            artifact, OrvexResearchArtifactKind::finalDossier, kReportRunId, &stage);
        QTEST(result.status, "status");
        QTEST(result.artifact == &artifact, "attached");
        QTEST(result.message, "message");
        QCOMPARE(result.stage, &stage);
    }

    void stageLookupTellsLoadingFromNotCommitted_data()
    {
        QTest::addColumn<QString>("stages");
        QTest::addColumn<QString>("nodeKey");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no such stage") << "analyst.valuation:succeeded:a-other"
                                       << "risk.neutral.1"
                                       << "notCommitted/-/-";
        // The trailing colon gives the stage an empty artifact id, which counts as not committed.
        // The stage is still reported, unlike in the row above, where no stage matches and both
        // places show "-".
        QTest::newRow("succeeded without an artifact id") << "analyst.valuation:succeeded:"
                                                          << "analyst.valuation"
                                                          << "notCommitted/-/analyst.valuation";
        QTest::newRow("committed but not fetched yet") << "research.bull.2:succeeded:a-missing"
                                                       << "research.bull.2"
                                                       << "loading/-/research.bull.2";
        QTest::newRow("first matching stage wins")
            << "risk.neutral.1:succeeded:a-other,risk.neutral.1:succeeded:a-pub"
            << "risk.neutral.1"
            << "loaded/a-other/risk.neutral.1";
        // The key "unknown" must not act as a wildcard that picks up some stage; the lookup ends
        // as if the list had no match.
        QTest::newRow("an unrecognised key names no stage") << "research.bull.1:succeeded:a-other"
                                                            << "unknown"
                                                            << "notCommitted/-/-";
        QTest::newRow("validated against the expected kind") << "proposal:succeeded:a-final"
                                                             << "proposal"
                                                             << "malformed/a-final/proposal";
        QTest::newRow("foreign") << "risk.neutral.1:succeeded:a-foreign"
                                 << "risk.neutral.1"
                                 << "foreignRun/-/risk.neutral.1";
    }
    void stageLookupTellsLoadingFromNotCommitted()
    {
        QFETCH(QString, stages);
        QFETCH(QString, nodeKey);
        const OrvexResearchArtifactMap artifacts = fetchedReportArtifacts();
        const QList<OrvexResearchStageView> stageList = reportStages(stages);
        // The fetched artifacts are all final dossiers, so that kind is expected wherever a row is
        // about something else. The proposal row asks for another kind on purpose and gets a-final
        // back as malformed.
        const OrvexResearchArtifactKind expected = nodeKey == u"proposal"
            ? OrvexResearchArtifactKind::proposal
            : OrvexResearchArtifactKind::finalDossier;
        QTEST(describeLookup(lookupOrvexResearchStageArtifact(
                  artifacts, expected, nodeKey, kReportRunId, stageList)),
            "expected");
    }
};

ORVEX_TEST_MAIN(ResearchArtifactLookupTest)
#include "tst_research_artifact_lookup.moc"
