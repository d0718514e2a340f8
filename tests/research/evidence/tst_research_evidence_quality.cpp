/*
 * Checks when the quality summary of a research report may show its grade and when it falls back
 * to unverified. Most tests take a valid sample summary, change one thing and pass it through one
 * of the entry points: parsing alone, reading from a dossier, binding an artifact to an assessment
 * record, or grading the shared form. The last three add conditions to a well-formed summary,
 * above all that its cutoff matches the report's. Reasons are tracked apart from the grade, since
 * a malformed summary still lists them while one bound to another report shows none.
 */
#include "app/research/evidence/orvex_research_bound_quality.h"
#include "app/research/evidence/orvex_research_evidence_quality.h"
#include "sample_backend/research_artifacts.h"
#include "sample_backend/research_evidence_assessment.h"
#include "sample_backend/research_run_json.h"
#include "sample_backend/research_runs.h"
#include "tests/models/json_fixture.h"
#include "tests/support/test_main.h"

using namespace orvex;
using orvex::sample::SampleEvidenceAssessmentFault;
using orvex::test::jsonValue;

namespace {

const QDateTime kQualityCutoff = QDateTime(QDate(2026, 6, 30), QTime(20, 0), Qt::UTC);

json::Object validSummary(SampleEvidenceAssessmentFault fault = SampleEvidenceAssessmentFault::none)
{
    return sample::sampleEvidenceAssessment(QStringLiteral("NOVA"), kQualityCutoff, fault);
}

// Sets "key" or "outer/inner" of `summary` to the JSON `value`; "-" removes it.
void patchSummary(json::Object &summary, const QString &path, const QString &value)
{
    // Walks down one object per path part until the last key is left: for "counts/verified" target
    // ends at counts and the key is verified. An outer part that is not an object makes
    // as_object() throw, so a mistyped outer part stops the test.
    json::Object *target = &summary;
    QStringList keys = path.split(u'/');
    while (keys.size() > 1)
        target = &(*target)[keys.takeFirst().toStdString()].as_object();
    if (value == u"-")
        target->erase(keys.front().toStdString());
    else
        (*target)[keys.front().toStdString()] = jsonValue(value);
}

// A null cutoff leaves the key out altogether, which is how the row without an effective cutoff is
// made.
json::Object finalDossier(const json::Object &assessment, const QString &effectiveCutoff)
{
    json::Object payload {{"executive_summary", "Steady."}, {"evidence_assessment", assessment}};
    if (!effectiveCutoff.isNull())
        payload["effective_cutoff"] = effectiveCutoff.toStdString();
    return payload;
}

// The id, run and content hash are the values a matching record must repeat; boundQuality() alters
// the record's copies one at a time.
OrvexResearchArtifact dossierArtifact(const json::Object &payload)
{
    OrvexResearchArtifact artifact;
    artifact.id = QStringLiteral("art-1");
    artifact.runId = QStringLiteral("run-1");
    artifact.contentHash = QString(64, u'c');
    artifact.kind = OrvexResearchArtifactKind::finalDossier;
    artifact.payload = payload;
    return artifact;
}

QString cutoffText(const QDateTime &at)
{
    return QString::fromStdString(sample::researchTime(at));
}

} // namespace

class ResearchEvidenceQualityTest : public QObject {
    Q_OBJECT
private slots:
    // Each row replaces or removes one value of a summary that is otherwise valid, so a false
    // verdict comes from that value alone.
    void validity_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as built") << "grade"
                                  << R"("qualified")" << true;
        QTest::newRow("verified") << "grade"
                                  << R"("verified")" << true;
        QTest::newRow("insufficient") << "grade"
                                      << R"("insufficient")" << true;
        // Unverified is the outcome for a refused summary, not a grade that a summary may claim
        // for itself. Grade words are also matched exactly, with no change of case and no
        // trimming, as the next two rows show.
        QTest::newRow("grade unverified") << "grade"
                                          << R"("unverified")" << false;
        QTest::newRow("grade capitalised") << "grade"
                                           << R"("Verified")" << false;
        QTest::newRow("grade padded") << "grade"
                                      << R"(" verified")" << false;
        QTest::newRow("other version") << "version"
                                       << R"("evidence-grade-v2")" << false;
        QTest::newRow("other manifest version") << "source_manifest_version"
                                                << R"("open-evidence-manifest-v1")" << false;
        // Counts must satisfy verified <= observed <= expected. Here 4 observed exceeds 3
        // expected; in the next row 2 verified exceeds 1 observed.
        QTest::newRow("observed above expected")
            << "counts"
            << R"({"expected": 3, "observed": 4, "verified": 1})" << false;
        QTest::newRow("verified above observed")
            << "counts"
            << R"({"expected": 3, "observed": 1, "verified": 2})" << false;
        // The parser stores 3.0 as a floating-point number, so it is refused although its value is
        // whole.
        QTest::newRow("counts with a fraction")
            << "counts"
            << R"({"expected": 3.0, "observed": 3, "verified": 3})" << false;
        QTest::newRow("counts as text")
            << "counts"
            << R"({"expected": "3", "observed": 3, "verified": 3})" << false;
        QTest::newRow("counts missing a key") << "counts/verified"
                                              << "-" << false;
        // The epoch itself counts as no cutoff; the next row shows that a single millisecond later
        // is enough.
        QTest::newRow("cutoff at the epoch") << "cutoff"
                                             << R"("1970-01-01T00:00:00Z")" << false;
        QTest::newRow("cutoff a millisecond after the epoch")
            << "cutoff"
            << R"("1970-01-01T00:00:00.001Z")" << true;
        QTest::newRow("cutoff unreadable") << "cutoff"
                                           << R"("end of June")" << false;
        QTest::newRow("cutoff a number") << "cutoff"
                                         << "1782849600000" << false;
        // A single dimension may expect nothing, with 0 for all three counts. The overall counts
        // may not, which the zero counts row of sharedGrade_data() pins down for the shared form.
        QTest::newRow("dimension with nothing expected")
            << "dimensions/claim_support"
            << R"({"expected": 0, "observed": 0, "verified": 0})" << true;
        QTest::newRow("dimension over its expectation")
            << "dimensions/provenance"
            << R"({"expected": 1, "observed": 2, "verified": 0})" << false;
        QTest::newRow("dimension with a fraction")
            << "dimensions/freshness"
            << R"({"expected": 3.0, "observed": 3, "verified": 3})" << false;
        QTest::newRow("dimension missing") << "dimensions/consistency"
                                           << "-" << false;
        QTest::newRow("symbol empty") << "symbol"
                                      << R"("")" << false;
        QTest::newRow("policy id missing") << "policy_id"
                                           << "-" << false;
        QTest::newRow("checker version a number") << "checker_version"
                                                  << "4" << false;
        // A lone space counts as text, so the summary stays valid, unlike with the empty symbol
        // above.
        QTest::newRow("policy version a blank") << "policy_version"
                                                << R"(" ")" << true;
        // The summary's own hash must be bare and in lowercase. The policy hash below may carry
        // the sha256: prefix, but only with the prefix in lowercase.
        QTest::newRow("hash with prefix")
            << "hash" << QStringLiteral("\"sha256:%1\"").arg(QString(64, u'a')) << false;
        QTest::newRow("hash in capitals")
            << "hash" << QStringLiteral("\"%1\"").arg(QString(64, u'A')) << false;
        QTest::newRow("policy hash with prefix")
            << "policy_hash" << QStringLiteral("\"sha256:%1\"").arg(QString(64, u'0')) << true;
        QTest::newRow("policy hash with capital prefix")
            << "policy_hash" << QStringLiteral("\"SHA256:%1\"").arg(QString(64, u'0')) << false;
        QTest::newRow("evidence hash 63 digits")
            << "evidence_hash" << QStringLiteral("\"%1\"").arg(QString(63, u'0')) << false;
        QTest::newRow("inventory hash missing") << "inventory_hash"
                                                << "-" << false;
    }

    void validity()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        json::Object summary = validSummary();
        patchSummary(summary, path, value);
        const auto quality = OrvexResearchEvidenceQuality::fromJson(summary);
        QCOMPARE(quality.isValid(), valid);
        // Counts and cutoff are exposed only when the whole summary is valid. A single bad field
        // anywhere empties both, even when the counts and cutoff themselves read well.
        QCOMPARE(quality.counts().has_value(), valid);
        QCOMPARE(quality.cutoff().has_value(), valid);
        if (valid) {
            QCOMPARE(quality.grade(), orvexResearchEvidenceGradeFromWire(&summary.at("grade")));
        } else {
            QCOMPARE(quality.grade(), OrvexResearchEvidenceGrade::unverified);
            QCOMPARE(orvexResearchEvidenceGradeLabel(quality.grade()), "Legacy / unverified");
        }
        // A downgraded summary still lists its check results.
        QCOMPARE(quality.reasons().size(), 6);
        // The input is handed back as it was, patched value included, even after a refusal.
        QCOMPARE(quality.raw(), summary);
    }

    void builtFaultsAreUnverified_data()
    {
        QTest::addColumn<SampleEvidenceAssessmentFault>("fault");
        QTest::newRow("uppercase qualification hash")
            << SampleEvidenceAssessmentFault::uppercaseHash;
        QTest::newRow("prefixed hash") << SampleEvidenceAssessmentFault::prefixedHash;
        QTest::newRow("zero counts") << SampleEvidenceAssessmentFault::zeroCounts;
    }

    // Two of the faults concern the form of the hash and one the totals. Each makes the whole
    // summary invalid, yet its five dimensions and six reasons can still be listed.
    void builtFaultsAreUnverified()
    {
        QFETCH(SampleEvidenceAssessmentFault, fault);
        const auto quality = OrvexResearchEvidenceQuality::fromJson(validSummary(fault));
        QVERIFY(!quality.isValid());
        QCOMPARE(quality.grade(), OrvexResearchEvidenceGrade::unverified);
        QCOMPARE(quality.dimensions().size(), 5);
        QCOMPARE(quality.reasons().size(), 6);
    }

    void fieldsOfAValidSummary()
    {
        const auto quality = OrvexResearchEvidenceQuality::fromJson(validSummary());
        QVERIFY(quality.isValid());
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(*quality.counts(), (OrvexResearchEvidenceCounts {42, 40, 37}));
        QCOMPARE(*quality.cutoff(), kQualityCutoff);
        QStringList keys;
        // Keys are gathered in the order given, so the comparison below fixes the order of the
        // dimensions as well as their names.
        for (const auto &dimension : quality.dimensions())
            keys.append(dimension.key);
        QCOMPARE(keys,
            QStringList(
                {"completeness", "freshness", "provenance", "consistency", "claim_support"}));
        QCOMPARE(quality.policy(), "orvex-evidence-policy / 2026.3");
        QCOMPARE(quality.version(), "evidence-grade-v1");
        QCOMPARE(quality.assessmentHash().size(), 64);

        // An array where an object belongs is taken as an empty summary: nothing throws, and
        // policy() still joins its two empty parts with the separator.
        const json::Value list = jsonValue("[1]");
        const auto empty = OrvexResearchEvidenceQuality::fromJson(&list);
        QCOMPARE(empty.policy(), " / ");
        QVERIFY(empty.raw().empty());
        QVERIFY(empty.reasons().isEmpty());
    }

    void sampleFinalDossierIsGraded()
    {
        sample::SampleResearchRun run;
        run.id = QStringLiteral("5b0c7a1e-2f3d-4e5a-9b6c-7d8e9f0a1b2c");
        run.symbol = QStringLiteral("NOVA");
        run.createdAt = kQualityCutoff;
        // The last stage plan is the one that yields the final dossier. The time passed here lies
        // 600 seconds after the run's creation, yet the quality cutoff checked below equals the
        // creation time, so the later time must not leak into it.
        const auto artifact = OrvexResearchArtifact::fromJson(
            sample::sampleResearchArtifact(run, sample::sampleResearchStagePlans().back(),
                QStringLiteral("stage-11"), kQualityCutoff.addSecs(600)));
        QCOMPARE(artifact.kind, OrvexResearchArtifactKind::finalDossier);
        const auto quality = orvexResearchBoundQuality(artifact, nullptr);
        QVERIFY(quality.isValid());
        QCOMPARE(quality.grade(), OrvexResearchEvidenceGrade::qualified);
        QCOMPARE(*quality.cutoff(), kQualityCutoff);
    }

    void dossierQuality_data()
    {
        QTest::addColumn<SampleEvidenceAssessmentFault>("fault");
        QTest::addColumn<QString>("effectiveCutoff");
        QTest::addColumn<bool>("valid");
        // The reason count tells the two refusals apart: 0 when the assessment cannot be tied to
        // the dossier, 6 when it can but is malformed.
        QTest::addColumn<int>("reasons");
        QTest::newRow("same cutoff")
            << SampleEvidenceAssessmentFault::none << cutoffText(kQualityCutoff) << true << 6;
        // 22:00 at two hours ahead of UTC is 20:00 UTC, the same instant as kQualityCutoff.
        // Instants are compared, not texts.
        QTest::newRow("same instant in another zone")
            << SampleEvidenceAssessmentFault::none << "2026-06-30T22:00:00+02:00" << true << 6;
        // The cutoffs have to match closely: one second apart is enough to withhold the reasons
        // too.
        QTest::newRow("assessment a second later: nothing shown")
            << SampleEvidenceAssessmentFault::cutoffOneSecondLater << cutoffText(kQualityCutoff)
            << false << 0;
        QTest::newRow("no effective cutoff: nothing shown")
            << SampleEvidenceAssessmentFault::none << QString() << false << 0;
        QTest::newRow("invalid assessment keeps its reasons")
            << SampleEvidenceAssessmentFault::uppercaseHash << cutoffText(kQualityCutoff) << false
            << 6;
    }

    void dossierQuality()
    {
        QFETCH(SampleEvidenceAssessmentFault, fault);
        QFETCH(QString, effectiveCutoff);
        QFETCH(bool, valid);
        QFETCH(int, reasons);
        const json::Object payload = finalDossier(validSummary(fault), effectiveCutoff);
        const auto quality = OrvexResearchEvidenceQuality::fromDossier(&payload);
        QCOMPARE(quality.isValid(), valid);
        QCOMPARE(quality.reasons().size(), reasons);
        // A null payload is an accepted input and gives an invalid quality.
        QVERIFY(!OrvexResearchEvidenceQuality::fromDossier(nullptr).isValid());
    }

    // Two groups of mismatch lead to different results. A wrong artifact, content hash, run or
    // original cutoff means the record belongs to another report, so nothing is shown. A wrong
    // state, revision, record hash or summary cutoff leaves it tied to this report but unusable as
    // a grade, so only its diagnostics are shown.
    void boundQuality_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown"); // "record", "diagnostics" or "nothing"
        QTest::newRow("record of this dossier") << ""
                                                << "record";
        QTest::newRow("record not completed") << "state"
                                              << "diagnostics";
        QTest::newRow("record of another revision") << "revision"
                                                    << "diagnostics";
        QTest::newRow("record hash in capitals") << "hash"
                                                 << "diagnostics";
        QTest::newRow("record summary of another cutoff") << "summary cutoff"
                                                          << "diagnostics";
        QTest::newRow("record of another artifact") << "artifact"
                                                    << "nothing";
        QTest::newRow("record of another content hash") << "content hash"
                                                        << "nothing";
        QTest::newRow("record of another run") << "run"
                                               << "nothing";
        QTest::newRow("record of another cutoff") << "original cutoff"
                                                  << "nothing";
    }

    void boundQuality()
    {
        QFETCH(QString, change);
        QFETCH(QString, shown);
        // The dossier's own assessment is valid: a record that names another report hides it.
        const OrvexResearchArtifact artifact
            = dossierArtifact(finalDossier(validSummary(), cutoffText(kQualityCutoff)));
        // The record claims verified where the dossier itself says qualified, so the resulting
        // grade shows which of the two was used.
        json::Object assessed = validSummary();
        assessed["grade"] = "verified";
        // One reason on its own is not a valid summary, but it can be counted: 1 marks the
        // diagnostics, against the 6 reasons of a full summary and 0 for nothing.
        json::Object diagnostics {{"reasons", json::Array {json::Object {{"code", "stale"}}}}};
        OrvexResearchAssessmentBinding record {QStringLiteral("run-1"), QString(64, u'd'),
            artifact.id, artifact.contentHash, QStringLiteral("completed"),
            QStringLiteral("evidence-assessment-sidecar-v1"), kQualityCutoff,
            OrvexResearchEvidenceQuality::fromJson(assessed),
            OrvexResearchEvidenceQuality::fromJson(diagnostics)};
        if (change == u"state")
            record.state = QStringLiteral("failed");
        else if (change == u"revision")
            record.assessmentRevision = QStringLiteral("evidence-assessment-sidecar-v0");
        else if (change == u"hash")
            record.hash = QString(64, u'D');
        else if (change == u"summary cutoff")
            record.assessment = OrvexResearchEvidenceQuality::fromJson(
                validSummary(SampleEvidenceAssessmentFault::cutoffOneSecondLater));
        else if (change == u"artifact")
            record.originalArtifactId = QStringLiteral("art-0");
        else if (change == u"content hash")
            record.originalArtifactHash = QString(64, u'e');
        else if (change == u"run")
            record.runId = QStringLiteral("run-0");
        else if (change == u"original cutoff")
            record.originalCutoff = kQualityCutoff.addSecs(-1);

        const auto quality = orvexResearchBoundQuality(artifact, &record);
        if (shown == u"record") {
            QCOMPARE(quality.grade(), OrvexResearchEvidenceGrade::verified);
        } else {
            QCOMPARE(quality.grade(), OrvexResearchEvidenceGrade::unverified);
            QCOMPARE(quality.reasons().size(), shown == u"diagnostics" ? 1 : 0);
        }
        // Without a record the dossier's own assessment stands.
        QCOMPARE(orvexResearchBoundQuality(artifact, nullptr).grade(),
            OrvexResearchEvidenceGrade::qualified);
    }

    void sharedGrade_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        // Shifts the report's cutoff against the summary's, which stays at kQualityCutoff.
        QTest::addColumn<int>("secondsOff");
        QTest::addColumn<OrvexResearchEvidenceGrade>("grade");
        const auto qualified = OrvexResearchEvidenceGrade::qualified;
        const auto unverified = OrvexResearchEvidenceGrade::unverified;
        QTest::newRow("as shared") << "grade"
                                   << R"("qualified")" << 0 << qualified;
        QTest::newRow("report cutoff a second later") << "grade"
                                                      << R"("qualified")" << 1 << unverified;
        // This form reads assessment_hash, so the prefix is put there; the summary's hash key
        // stays valid.
        QTest::newRow("assessment hash prefixed")
            << "assessment_hash" << QStringLiteral("\"sha256:%1\"").arg(QString(64, u'a')) << 0
            << unverified;
        QTest::newRow("zero counts")
            << "counts"
            << R"({"expected": 0, "observed": 0, "verified": 0})" << 0 << unverified;
        QTest::newRow("no checker version") << "checker_version"
                                            << "-" << 0 << unverified;
        QTest::newRow("unknown grade word") << "grade"
                                            << R"("excellent")" << 0 << unverified;
    }

    void sharedGrade()
    {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(int, secondsOff);
        QFETCH(OrvexResearchEvidenceGrade, grade);
        json::Object summary = validSummary();
        summary["assessment_hash"] = summary.at("hash");
        patchSummary(summary, path, value);
        QCOMPARE(orvexResearchSharedGrade(summary, kQualityCutoff.addSecs(secondsOff)), grade);
        // Repeated for every row: without a report cutoff there is nothing to match, so even the
        // unchanged qualified summary is unverified.
        QCOMPARE(orvexResearchSharedGrade(summary, std::nullopt),
            OrvexResearchEvidenceGrade::unverified);
    }

    void sharedReasonCodes()
    {
        // Of the five entries two survive: the number, the empty text and the blank are dropped,
        // and " stale " is trimmed. The reasons list is empty, so the titles can only come from
        // the codes.
        const json::Object summary = test::jsonObject(
            R"({"reasons": [], "reason_codes": [" stale ", "", 7, "sample_probe", "  "]})");
        const auto reasons = orvexResearchSharedReasons(summary);
        QStringList titles;
        for (const auto &reason : reasons)
            titles.append(reason.title());
        // The unknown code blocks, so it leads.
        QCOMPARE(titles,
            QStringList({"Unrecognised check (sample_probe)",
                "Source is older than the freshness window"}));
        QCOMPARE(reasons.back().code, "stale");
        // A text in place of the list yields no reasons, even though it is a known code.
        QVERIFY(
            orvexResearchSharedReasons(test::jsonObject(R"({"reason_codes": "stale"})")).isEmpty());
    }
};

ORVEX_TEST_MAIN(ResearchEvidenceQualityTest)
#include "tst_research_evidence_quality.moc"
