/*
 * Checks how the stages of a research run are ordered, counted and gathered into the layers a
 * report shows. A stage's raw key, or its parsed form, decides its layer; the statuses inside a
 * layer then decide the layer's state and its detail line. Stage lists are written as compact
 * "key:status" texts that a shared fixture expands. The last test covers the texts used to name
 * layers in links and on screen.
 */
#include "app/research/report/orvex_research_layers.h"
#include "app/research/report/orvex_research_stage_order.h"
#include "tests/research/report/report_rules_fixture.h"
#include "tests/support/test_main.h"

#include <algorithm>

using namespace orvex;
using namespace orvex::test;

// Test columns are stored in QVariant, so these enums have to be known to the meta-type system.
// The macro belongs outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(orvex::OrvexResearchLayerSlug)
Q_DECLARE_METATYPE(orvex::OrvexResearchLayerState)

class ResearchReportLayersTest : public QObject {
    Q_OBJECT
private slots:
    void stagesSortByPhaseRoundAndKey()
    {
        // The keys are given out of order on purpose, with the unknown "zeta" near the front, so
        // that a sort that does nothing can't pass.
        QList<OrvexResearchStageView> stages = reportStages(QStringLiteral(
            "publish:queued,zeta:queued,risk.neutral.1:queued,research.bull.2:queued,"
            "final_dossier:queued,research.bear.1:queued,research_chair:queued,"
            "analyst.valuation:queued,analyst.fundamentals:queued,proposal:queued,evidence:"
            "queued"));
        // The round is the third dotted part: "research.bull.2" gives 2. Keys without that part
        // give an empty text, which converts to 0.
        for (OrvexResearchStageView &stage : stages)
            stage.round = stage.rawNodeKey.section(u'.', 2).toLongLong();
        // The comparison is three-way, while std::sort needs a strict "less than". Testing for < 0
        // keeps equal stages from counting as less than each other.
        std::sort(stages.begin(), stages.end(),
            [](const auto &a, const auto &b) { return orvexResearchStageSortCompare(a, b) < 0; });
        QStringList keys;
        for (const OrvexResearchStageView &stage : stages)
            keys.append(stage.rawNodeKey);
        // Round comes before key, since "proposal" and the debate are told apart earlier by phase.
        // The two analysts share round 0 and fall back to their names, and the unknown key goes
        // last, even after publish.
        QCOMPARE(keys,
            QStringList({"evidence", "analyst.fundamentals", "analyst.valuation", "research_chair",
                "research.bear.1", "research.bull.2", "proposal", "risk.neutral.1", "final_dossier",
                "publish", "zeta"}));
        QCOMPARE(orvexResearchStageSortCompare(stages[0], stages[0]), 0);
    }

    void totalsPutEveryStatusInOneBucket()
    {
        // "paused" is no recognised status and is counted as blocked, so no stage drops out of the
        // totals.
        const OrvexResearchStageTotals totals = orvexResearchStageTotals(
            reportStages(QStringLiteral("a:queued,b:pending,c:blocked,d:ready,e:running,"
                                        "f:retrying,g:succeeded,h:failed,i:skipped,j:canceled,"
                                        "k:paused")));
        // The buckets succeeded, active, queued, blocked, skipped, failed and canceled add up to
        // the total: 1+2+3+2+1+1+1 = 11. Finished is not a further bucket; it repeats succeeded
        // and skipped.
        const OrvexResearchStageTotals expected {.total = 11,
            .finished = 2,
            .succeeded = 1,
            .active = 2,
            .queued = 3,
            .blocked = 2,
            .skipped = 1,
            .failed = 1,
            .canceled = 1};
        QCOMPARE(totals, expected);
    }

    void layerOfNode_data()
    {
        QTest::addColumn<QString>("rawKey");
        QTest::addColumn<OrvexResearchLayerSlug>("slug");
        using L = OrvexResearchLayerSlug;
        QTest::newRow("evidence, trimmed") << " evidence " << L::evidence;
        QTest::newRow("analyst") << "analyst.custom" << L::analysts;
        QTest::newRow("debate turn") << "research.bull.1" << L::debate;
        QTest::newRow("chair") << "research_chair" << L::debate;
        QTest::newRow("proposal") << "proposal" << L::proposal;
        QTest::newRow("risk reviewer") << "risk.neutral.1" << L::risks;
        QTest::newRow("final") << "final_dossier" << L::overview;
        QTest::newRow("publish") << "publish" << L::overview;
        // Unrecognised keys land in the overview layer, so the stage still belongs somewhere.
        QTest::newRow("unknown") << "zeta" << L::overview;
    }
    void layerOfNode()
    {
        QFETCH(QString, rawKey);
        const auto parsed = research::fromWire<OrvexResearchNodeKey>(rawKey.trimmed());
        // The raw key is passed untrimmed on purpose, while the parser gets a trimmed one. Keys
        // that parse to unknown can be placed by their raw text alone, so the second check leaves
        // them out.
        QTEST(orvexResearchLayerOfNode(rawKey, parsed), "slug");
        // The parsed key alone places the stage too.
        if (parsed != OrvexResearchNodeKey::unknown)
            QTEST(orvexResearchLayerOfNode(u"", parsed), "slug");
    }

    void layerSummaries_data()
    {
        QTest::addColumn<QString>("stages");
        QTest::addColumn<bool>("runEnded");
        QTest::addColumn<OrvexResearchLayerSlug>("slug");
        QTest::addColumn<OrvexResearchLayerState>("state");
        QTest::addColumn<QString>("detail");
        using L = OrvexResearchLayerSlug;
        using S = OrvexResearchLayerState;
        // Valuation is fixed as succeeded, and the four placeholders set the other analysts. A row
        // therefore has five stages, one of them done from the start.
        const QString analysts = QStringLiteral(
            "analyst.valuation:succeeded,analyst.sentiment:%1,analyst.fundamentals:%2,"
            "analyst.news_catalysts:%3,analyst.technical_market:%4");
        // A layer without stages is reported as unknown even when other layers have some.
        QTest::newRow("no stages")
            << "evidence:succeeded" << false << L::debate << S::unknown << "Not reported";
        QTest::newRow("completed with a skip")
            << "proposal:succeeded,proposal:skipped,proposal:succeeded" << false << L::proposal
            << S::completed << "Completed, 1 skipped";
        QTest::newRow("all skipped")
            << "risk:skipped" << false << L::risks << S::skipped << "Skipped";
        // Valuation and sentiment make 2 of 5. One running stage outranks those queued or blocked.
        QTest::newRow("running") << analysts.arg("succeeded", "running", "queued", "blocked")
                                 << false << L::analysts << S::running
                                 << "Running, 2 of 5 complete";
        // A failure outranks work still running.
        QTest::newRow("failed first")
            << analysts.arg("failed", "running", "queued", "blocked") << false << L::analysts
            << S::failed << "Failed, 1 of 5 complete";
        // A skipped stage leaves both sides of the count: of five analysts one is skipped, so two
        // successes read as 2 of 4.
        QTest::newRow("queued") << analysts.arg("succeeded", "queued", "skipped", "blocked")
                                << false << L::analysts << S::queued << "Queued, 2 of 4 complete";
        // The end of the run changes only the wording. The state stays queued.
        QTest::newRow("queued of an ended run")
            << analysts.arg("succeeded", "queued", "skipped", "blocked") << true << L::analysts
            << S::queued << "Did not run, 2 of 4 complete";
        // With nothing complete in an ended run the count is left out, whereas a live run below
        // still shows 0 of 1.
        QTest::newRow("waiting of an ended run, nothing done")
            << "risk.neutral.1:blocked" << true << L::risks << S::waiting << "Did not run";
        QTest::newRow("waiting") << "risk.neutral.1:blocked" << false << L::risks << S::waiting
                                 << "Waiting, 0 of 1 complete";
        // Cancelled stages stay in the total, unlike skipped ones.
        QTest::newRow("cancelled once the rest finished")
            << "research.bull.1:succeeded,research.bear.1:canceled" << false << L::debate
            << S::cancelled << "Cancelled, 1 of 2 complete";
        // Blocked work doesn't hide the cancellation, and the ended run doesn't turn the wording
        // into "Did not run".
        QTest::newRow("cancelled beside blocked work")
            << "research.bull.1:blocked,research.bear.1:canceled" << true << L::debate
            << S::cancelled << "Cancelled, 0 of 2 complete";
        // Provenance counts the stages of all layers together, here one each from evidence,
        // analysts and overview.
        QTest::newRow("provenance spans every stage")
            << "evidence:succeeded,analyst.valuation:running,publish:queued" << false
            << L::provenance << S::running << "Running, 1 of 3 complete";
        QTest::newRow("overview holds final and publish")
            << "evidence:succeeded,final_dossier:succeeded,publish:succeeded" << false
            << L::overview << S::completed << "Completed";
    }
    void layerSummaries()
    {
        QFETCH(QString, stages);
        QFETCH(bool, runEnded);
        QFETCH(OrvexResearchLayerSlug, slug);
        const QList<OrvexResearchLayerSummary> summaries
            = summarizeOrvexResearchLayers(reportStages(stages), runEnded);
        // A summary is returned for each layer, with or without stages, and in enum order. That
        // order is what lets a slug serve directly as the index below.
        QCOMPARE(summaries.size(), 8);
        for (qsizetype i = 0; i < summaries.size(); ++i)
            QCOMPARE(summaries[i].slug, OrvexResearchLayerSlug(i));
        const OrvexResearchLayerSummary &summary = summaries[qsizetype(slug)];
        QCOMPARE(summary.label, orvexResearchLayerLabel(slug));
        QTEST(summary.state, "state");
        QTEST(summary.detail, "detail");
    }

    void slugsParseFromDeepLinks()
    {
        using L = OrvexResearchLayerSlug;
        // The link text for the overview layer is "summary", not the enumerator's name.
        QCOMPARE(tryParseOrvexResearchLayerSlug(u"summary"), L::overview);
        QCOMPARE(tryParseOrvexResearchLayerSlug(u"risks"), L::risks);
        QCOMPARE(tryParseOrvexResearchLayerSlug(u"inspect"), L::inspect);
        // Matching is exact: neither other capitals nor a shortened word is accepted.
        QCOMPARE(tryParseOrvexResearchLayerSlug(u"Risks"), std::nullopt);
        QCOMPARE(tryParseOrvexResearchLayerSlug(u"risk"), std::nullopt);
        // Text and parser have to agree for each listed slug, so a slug added to the list but not
        // to both of them fails here.
        for (const L slug : kOrvexResearchLayerSlugs)
            QCOMPARE(tryParseOrvexResearchLayerSlug(orvexResearchLayerSlugText(slug)), slug);
        QCOMPARE(orvexResearchLayerLabel(L::risks), "Risk review");
        QCOMPARE(orvexResearchLayerStateLabel(OrvexResearchLayerState::unknown), "Not reported");
        QCOMPARE(orvexResearchLayerStateGlyph(OrvexResearchLayerState::skipped), "–");
    }
};

ORVEX_TEST_MAIN(ResearchReportLayersTest)
#include "tst_research_report_layers.moc"
