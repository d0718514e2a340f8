/*
 * Pins down the wording rules that turn a run, its stages and its artifact payloads into the short
 * texts of the dossier. The tests call free functions on values built in memory, so no widgets,
 * service or event loop are involved. Many are table driven: a _data function fills the rows, and
 * the test of the same name builds its input from them and compares the text. Much of the input is
 * wrong on purpose, with padding, odd case, wrong JSON types or absent fields, since the fallback
 * texts matter as much as the regular ones.
 */
#include "app/research/dossier/layers/orvex_research_layer_rules.h"
#include "app/research/dossier/layers/orvex_research_overview_facts.h"
#include "app/research/dossier/layers/orvex_research_provenance_rules.h"
#include "app/research/orvex_research_wire_enum.h"
#include "app/research/report/orvex_research_verdict.h"
#include "tests/research/dossier/dossier_layer_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;
using test::layerJson;

namespace {

// Fills the raw texts and the parsed enums together, because the rules read both. Without a
// recommendation the optional stays unset, which is not the same as an empty text.
OrvexResearchRunView rulesRun(const QString &status, const QString &validity,
    const std::optional<QString> &recommendation = std::nullopt)
{
    OrvexResearchRunView run;
    run.id = test::kLayerRunId;
    run.rawStatus = status;
    run.status = research::fromWire<OrvexResearchRunStatus>(status.trimmed());
    run.rawValidity = validity;
    // Validity is trimmed and lowercased before it is parsed, while the status above is only
    // trimmed. " VALID " thus parses like "valid", whereas a status has to be given in its wire
    // case.
    run.validity = research::fromWire<OrvexResearchValidityState>(validity.trimmed().toLower());
    run.rawRecommendation = recommendation;
    return run;
}

json::Value rulesValue(std::string_view text)
{
    // Dereferenced unchecked, so the rows must hold valid JSON. The value is returned by copy and
    // does not depend on the parse result.
    return *json::parse(text);
}

} // namespace

// The verdict, the header's facts and the texts the debate, proposal, risk and provenance layers
// read from their payloads.
class ResearchDossierLayerRulesTest : public QObject {
    Q_OBJECT
private slots:
    void verdict_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("recommendation");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tone");
        using Tone = OrvexResearchVerdictTone;
        // The recommendation stays padded and capitalised in the run, so the verdict rule itself
        // has to read " Sell " as sell.
        QTest::newRow("padded valid sell") << "succeeded"
                                           << " VALID "
                                           << " Sell "
                                           << "Sell" << int(Tone::sell);
        QTest::newRow("actionable buy") << "succeeded"
                                        << "actionable"
                                        << "buy"
                                        << "Buy" << int(Tone::buy);
        // The word "buy" is present, yet an abstained run must not show a direction: validity is
        // decided before the recommendation is read.
        QTest::newRow("abstained buy is no direction") << "succeeded"
                                                       << "abstained"
                                                       << "buy"
                                                       << "No recommendation" << int(Tone::none);
        QTest::newRow("invalid") << "succeeded"
                                 << "invalid"
                                 << "buy"
                                 << "No recommendation" << int(Tone::none);
        // The run is actionable but its word is not a known one. That is labelled Unavailable, to
        // keep it apart from a run that deliberately gives no recommendation.
        QTest::newRow("unreadable word") << "succeeded"
                                         << "actionable"
                                         << "strong buy"
                                         << "Unavailable" << int(Tone::none);
        // A run being canceled has not ended yet, so it still counts as pending; the canceled row
        // below has ended and gets a final label.
        QTest::newRow("canceling") << "canceling"
                                   << "pending"
                                   << ""
                                   << "Pending" << int(Tone::pending);
        QTest::newRow("canceled") << "canceled"
                                  << "abstained"
                                  << ""
                                  << "No recommendation" << int(Tone::none);
    }
    void verdict()
    {
        QFETCH(QString, status);
        QFETCH(QString, validity);
        QFETCH(QString, recommendation);
        QFETCH(int, tone);
        // An empty cell in the table stands for no recommendation at all, so it is passed as an
        // unset optional.
        const OrvexResearchVerdict verdict = orvexResearchVerdictFor(rulesRun(status, validity,
            recommendation.isEmpty() ? std::nullopt : std::optional(recommendation)));
        // QTEST fetches the expected value from the column of that name, which is why `label` is
        // not fetched above with the others.
        QTEST(verdict.label, "label");
        QCOMPARE(int(verdict.tone), tone);
        // The status check leaves out the canceled row, which is abstained as well but is not held
        // to this sentence.
        if (validity == u"abstained" && status == u"succeeded")
            QVERIFY(verdict.explanation.endsWith(u"This is not a Hold."));
    }

    // The five facts: horizon from the report else the configuration, the cutoff's label by
    // input mode, validity texts, the job's raw status.
    void headerFacts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("horizon"); // the report's "horizon" JSON, empty for none
        // Holds, in this order, the horizon's value, the cutoff's label, the validity's value and
        // the job's value.
        QTest::addColumn<QStringList>("values");
        QTest::newRow("not reviewed, configured horizon")
            << "succeeded"
            << "not_reviewed"
            << ""
            << QStringList {"12 months · long term", "Effective cutoff",
                   "Not actionable (not reviewed)", "Succeeded"};
        // A horizon in the report replaces the configured one as a whole. With only a style given,
        // the configured 12 months are not mixed in.
        QTest::newRow("style only")
            << "succeeded"
            << "valid"
            << R"({"style": "swing_trade"})"
            << QStringList {"swing trade", "Effective cutoff", "Actionable", "Succeeded"};
        // The duration is the text "3", not a number, so it is not used, and the unit goes with
        // it, leaving the style alone.
        QTest::newRow("textual duration drops the length")
            << "succeeded"
            << "valid"
            << R"({"duration": "3", "unit": "weeks", "style": "trading"})"
            << QStringList {"trading", "Effective cutoff", "Actionable", "Succeeded"};
        // An empty validity reads as Pending. The status "paused" is shown as written, in lower
        // case, unlike the worded "Succeeded" in the rows above.
        QTest::newRow("paused job, empty validity")
            << "paused"
            << ""
            << "" << QStringList {"12 months · long term", "Effective cutoff", "Pending", "paused"};
        QTest::newRow("unknown empty status")
            << ""
            << "insufficient_evidence"
            << ""
            << QStringList {
                   "12 months · long term", "Effective cutoff", "Insufficient evidence", "Unknown"};
    }
    void headerFacts()
    {
        QFETCH(QString, status);
        QFETCH(QString, validity);
        QFETCH(QString, horizon);
        QFETCH(QStringList, values);
        OrvexResearchRunView run = rulesRun(status, validity);
        // This is the fallback horizon, 12 with "months" and "long_term", which reads "12 months ·
        // long term" in the rows without a report.
        run.config.horizon.duration = 12;
        run.config.horizon.rawUnit = QStringLiteral("months");
        run.config.horizon.rawStyle = QStringLiteral("long_term");
        std::optional<OrvexResearchArtifact> report;
        if (!horizon.isEmpty()) {
            // The cell is pasted in as raw JSON, so the style-only row becomes {"horizon":
            // {"style": "swing_trade"}}.
            report = test::layerArtifact(QStringLiteral("final_dossier"),
                OrvexResearchArtifactKind::finalDossier,
                QStringLiteral(R"({"horizon": %1})").arg(horizon).toStdString());
        }
        // The report lives in the optional above, so the pointer stays valid for the call; null
        // means that the run has no report.
        const auto facts = orvexResearchHeaderFacts(run, report ? &*report : nullptr, nullptr, {});
        QCOMPARE(facts.size(), 5);
        QCOMPARE(facts[0].value, values[0]);
        QCOMPARE(facts[1].label, values[1]);
        // The indexes jump from 1 to 3 because fact 2 is the evidence quality, which
        // evidenceQualityWhileLoading covers.
        QCOMPARE(facts[3].value, values[2]);
        QCOMPARE(facts[4].value, values[3]);
        // Set only now, so the checks above ran without an input mode and got the default label.
        // With "saved" the same fact is named after the captured inputs.
        run.rawInputMode = QStringLiteral("saved");
        QCOMPARE(orvexResearchHeaderFacts(run, nullptr, nullptr, {})[1].label,
            QStringLiteral("Saved inputs captured"));
    }

    // A published report still loading is not graded as a run that never had one; a running run
    // is not assessed yet; an ended run without a report is unverified.
    void evidenceQualityWhileLoading()
    {
        OrvexResearchArtifactLookupResult loading;
        loading.status = OrvexResearchArtifactStatus::loading;
        const OrvexResearchRunView succeeded = rulesRun("succeeded", "valid", "buy");
        // Taking the fact by value copies it out of the temporary list before that list is
        // destroyed.
        const auto whileLoading = orvexResearchHeaderFacts(succeeded, nullptr, &loading, {})[2];
        QCOMPARE(whileLoading.value, QStringLiteral("Not assessed yet"));
        QVERIFY(whileLoading.note.contains(u"loaded"));
        const auto running
            = orvexResearchHeaderFacts(rulesRun("running", ""), nullptr, nullptr, {})[2];
        // The value is the same as while loading; only the note tells a report that is on its way
        // from one that is not published yet.
        QCOMPARE(running.value, QStringLiteral("Not assessed yet"));
        QCOMPARE(running.note, QStringLiteral("Source quality appears after publication"));
        // Same run as in the loading case, but with no lookup passed. That difference alone
        // changes the grade from not assessed to unverified.
        const auto ended = orvexResearchHeaderFacts(succeeded, nullptr, nullptr, {})[2];
        QCOMPARE(ended.value, QStringLiteral("Legacy / unverified"));
        QCOMPARE(ended.note, QStringLiteral("No structured source verification is attached"));
    }

    void severityLabels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        // The cells are JSON text, so the quotes inside them belong to the value: "critical" in
        // quotes is a string, while a bare 3 is a number.
        QTest::newRow("padded upper") << R"("  HIGH ")"
                                      << "High";
        QTest::newRow("medium") << R"("medium")"
                                << "Medium";
        // A word outside the known levels is passed through unchanged instead of being hidden,
        // while a number or an empty text gives Unrated.
        QTest::newRow("other text") << R"("critical")"
                                    << "critical";
        QTest::newRow("number") << "3"
                                << "Unrated";
        QTest::newRow("empty") << R"("")"
                               << "Unrated";
    }
    void severityLabels()
    {
        QFETCH(QString, value);
        // Kept in a local because the rule takes a pointer to the value.
        const json::Value parsed = rulesValue(value.toStdString());
        QTEST(orvexResearchSeverityLabel(&parsed), "label");
    }

    void proposalSubtitle_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("actionable hold")
            << R"({"validity": "actionable", "recommendation": "Hold", "horizon": {"duration": 2, "unit": "weeks"}})"
            << "Provisional view: Hold · 2 weeks";
        // Here validity must match exactly: "Actionable" with a capital is not accepted, although
        // the recommendation in the row above may be capitalised.
        QTest::newRow("capitalised validity")
            << R"({"validity": "Actionable", "recommendation": "buy"})"
            << "No directional view: insufficient evidence";
        // An unknown word leads to the same text as a missing validity, so no unreadable word
        // reaches the subtitle.
        QTest::newRow("no word") << R"({"validity": "actionable", "recommendation": "accumulate"})"
                                 << "No directional view: insufficient evidence";
    }
    void proposalSubtitle()
    {
        QFETCH(QString, payload);
        QTEST(orvexResearchProposalSubtitle(layerJson(payload.toStdString())), "subtitle");
    }

    void roundsAndTargets()
    {
        // Round 2 comes first and occurs for both bear and bull, so the expected {1, 2} proves
        // that rounds are sorted and listed once. The key "research.chair" has no number and fits
        // neither prefix.
        const QList<OrvexResearchStageView> stages {test::layerStage("research.bear.2"),
            test::layerStage("research.bull.1"), test::layerStage("research.bull.2"),
            test::layerStage("risk.neutral.1"), test::layerStage("research.chair")};
        QCOMPARE(orvexResearchRoundsFor(stages, {"research.bull.", "research.bear."}),
            (QList<qint64> {1, 2}));
        QCOMPARE(orvexResearchRoundsFor(stages, {"risk."}), QList<qint64> {1});
        const auto target = splitOrvexResearchRebuttalTarget("abc#/items/0#x");
        QCOMPARE(target.artifactId, QStringLiteral("abc"));
        // The split is at the first "#" only; the later one stays part of the pointer.
        QCOMPARE(target.pointer, QStringLiteral("/items/0#x"));
        // Without a "#" the whole text is the artifact id and the pointer is empty.
        QCOMPARE(splitOrvexResearchRebuttalTarget("abc").pointer, QString());
    }

    void modelPlan()
    {
        // The trader is written first but expected last, as the rows come out ordered by role.
        // "graph" holds a text instead of an object and gives no row, so four entries make three
        // rows.
        const auto rows = orvexResearchModelPlanRows(layerJson(R"({
            "trader": {"requested": {"provider": "p", "model": "m"},
                "resolved": {"provider": "p", "model": "m"}, "approved_fallbacks": [1, 2]},
            "analyst_fundamentals": {"requested": "p/m", "resolved": {"model": "m2"}},
            "risk_neutral": {"requested": {"provider": "p", "model": "m"},
                "resolved": {"provider": "q", "model": "m3"}, "approved_fallbacks": [1]},
            "graph": "not a map"})"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].role, QStringLiteral("analyst_fundamentals"));
        // The requested side is the text "p/m", not an object, and so counts as not recorded. The
        // resolved side lacks a provider and shows its model alone.
        QCOMPARE(orvexResearchModelPlanText(rows[0]), QStringLiteral("Not recorded → m2"));
        // Requested and resolved differ, so both are shown, and the count in brackets is the
        // length of approved_fallbacks.
        QCOMPARE(orvexResearchModelPlanText(rows[1]),
            QStringLiteral("p / m → q / m3 (1 approved fallbacks)"));
        // Requested and resolved are the same, so the model is named once and the two approved
        // fallbacks go unmentioned.
        QCOMPARE(orvexResearchModelPlanText(rows[2]), QStringLiteral("p / m"));
    }

    // Hashes are cut where they are long, missing values read "Not recorded", attempts without a
    // maximum read "?", and a saved run without parent says nothing of one.
    void provenanceFacts()
    {
        OrvexResearchRunView run = rulesRun("succeeded", "valid");
        run.configHash = QString(64, u'a');
        run.rawInputMode = QStringLiteral("saved");
        run.revision.value = 7;
        const auto config = orvexResearchConfigurationFacts(run);
        // The hash is looked up by label, so its position in the list may change, but the label
        // has to exist because the result is dereferenced directly.
        const auto hash = std::find_if(config.cbegin(), config.cend(),
            [](const auto &fact) { return fact.label == u"Configuration hash"; });
        // 64 characters are cut to the first 24.
        QCOMPARE(hash->value, QString(24, u'a'));
        // The revision was set to 7 and the generation was not; the missing half is spelled out
        // instead of dropping the fact.
        QCOMPARE(config.last().value, QStringLiteral("7 · generation Not recorded"));
        QCOMPARE(config[0].value, QStringLiteral("Not recorded"));
        QVERIFY(!orvexResearchInputModeExplanation(run).contains(u"parent below"));
        // Assigning an id, even an empty one, is enough to count as having a parent. The check
        // above ran while it was still unset.
        run.parentRunId = QString();
        QVERIFY(orvexResearchInputModeExplanation(run).contains(u" (parent below)."));
        QCOMPARE(orvexResearchCaptureFacts(run).size(), 3);

        OrvexResearchArtifactMap artifacts;
        auto own = test::layerArtifact("proposal", OrvexResearchArtifactKind::proposal, "{}");
        own.contentHash = QStringLiteral("0123456789");
        own.createdAtText = QStringLiteral("2026-12-01T10:00:00Z");
        auto older
            = test::layerArtifact("evidence", OrvexResearchArtifactKind::evidenceManifest, "{}");
        older.contentHash = QString(40, u'f');
        older.createdAtText = QStringLiteral("2026-12-01T09:00:00Z");
        auto foreign = test::layerArtifact("risk", OrvexResearchArtifactKind::risk, "{}");
        foreign.runId = QStringLiteral("other");
        // The newer report goes in first and the foreign one last, so neither the order nor the
        // count expected below can come from insertion alone.
        for (const auto &artifact : {own, older, foreign})
            artifacts.insert(artifact.id, artifact);
        const auto reports = orvexResearchLoadedReportFacts(run.id, artifacts);
        // The artifact with the run id "other" is left out, which leaves two of the three.
        QCOMPARE(reports.size(), 2);
        // The report created at 09:00 comes before the one from 10:00. Its hash of 40 characters
        // is cut to 16, while the one of 10 characters below stays whole.
        QVERIFY(reports[0].value.endsWith(QStringLiteral(" · content hash ") + QString(16, u'f')));
        QVERIFY(reports[1].value.endsWith(u" · content hash 0123456789"));

        OrvexResearchStageView stage;
        stage.attempts.value = 2;
        // Clears the maximum explicitly, so the text has to show "?" in its place and not a
        // number.
        stage.maxAttempts.value.reset();
        QCOMPARE(orvexResearchAttemptsText(stage), QStringLiteral("Attempts 2 of ?"));
    }

    void traceTexts()
    {
        // Holds a usable and an unusable entry side by side: a complete source, one with an
        // upper-case id and a bare 4, then a full lineage step and an empty one.
        const auto full = orvexResearchTraceTexts(layerJson(R"({
            "narrative_pointer": "/base_thesis", "claim_pointer": "/claims/0",
            "display_text": " $1.2B ", "provenance_label": "filing",
            "support": {"class": "exact", "interpretation_only": true,
                "sources": [{"evidence_id": "0f0e0d0c-0b0a-4909-8807-060504030201",
                    "span": {"json_pointer": "/revenue"}, "fact_id": "f1"},
                    {"evidence_id": "0F0E0D0C-0B0A-4909-8807-060504030201"}, 4],
                "lineage": [{"stage": "analyst.valuation", "artifact_id": "a1", "pointer": "/claims/2"}, {}]}})"));
        QCOMPARE(full.header, QStringLiteral("/base_thesis → /claims/0"));
        QCOMPARE(full.figure, QStringLiteral("Figure: $1.2B · Provenance: filing"));
        // The support names no verification result, so "unverified" is filled in; the last part
        // comes from interpretation_only.
        QCOMPARE(full.support,
            QStringLiteral("exact · unverified · interpretation, not mechanically verified"));
        // The bare 4 is dropped because it is not an object, while the source with the upper-case
        // id is still listed.
        QCOMPARE(full.sources.size(), 2);
        QCOMPARE(full.sources[0].details,
            QStringLiteral("Version unknown · fact f1 · context unknown\nRaw SHA: unknown\n"
                           "Source pointer: unknown\nFrozen leaf: /revenue"));
        QVERIFY(!full.sources[0].evidenceId.isEmpty());
        // The upper-case id is not accepted as an evidence id, so the source stays without one,
        // although it spells the same value as the first.
        QVERIFY(full.sources[1].evidenceId.isEmpty());
        // The artifact id and the pointer are joined without a separator, as the pointer brings
        // its own slash. An empty step is kept with placeholders, so the chain does not look
        // shorter than it is.
        QCOMPARE(full.lineage,
            (QStringList {"analyst.valuation · a1/claims/2", "Unknown stage · Unknown artifact"}));
        // A support of the wrong type is treated like an absent one, and with neither a display
        // text nor a provenance label the figure line stays empty.
        const auto empty = orvexResearchTraceTexts(layerJson(R"({"support": "wrong"})"));
        QCOMPARE(empty.header, QStringLiteral("Unknown location → Unknown claim"));
        QVERIFY(empty.figure.isEmpty());
        QCOMPARE(empty.support, QStringLiteral("Unclassified · unverified"));
    }
};

ORVEX_TEST_MAIN(ResearchDossierLayerRulesTest)
#include "tst_research_dossier_layer_rules.moc"
