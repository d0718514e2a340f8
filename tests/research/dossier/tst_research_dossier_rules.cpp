/*
 * Checks the wording and the look of the progress card and the layer rail. The text rules are
 * called directly as functions, with rows of stage states or connection modes as input, while the
 * widgets are built from small runs and searched by object name. A helper turns a list of statuses
 * into stages for both kinds of test. The rail keeps no choice of its own: it reports one through
 * a callback, and the caller has to hand the selection back.
 */
#include "app/research/dossier/orvex_research_dossier_rules.h"
#include "app/research/dossier/orvex_research_layer_rail.h"
#include "app/research/dossier/orvex_research_stage_progress_card.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvex;

namespace {

// Ids and node keys come from the position in the list: the first stage is "0" with key
// "analyst.n0". The size is read before the append, so numbering starts at 0.
QList<OrvexResearchStageView> dossierStagesOf(const QList<OrvexResearchStageStatus> &statuses)
{
    QList<OrvexResearchStageView> stages;
    for (const OrvexResearchStageStatus status : statuses) {
        OrvexResearchStageView stage;
        stage.id = QString::number(stages.size());
        stage.rawNodeKey = QStringLiteral("analyst.n%1").arg(stages.size());
        stage.status = status;
        stages.append(stage);
    }
    return stages;
}

} // namespace

// Test data columns carry their values through Qt's metatype system. The declarations stand at
// global scope, ahead of the first use in addColumn() and QFETCH.
Q_DECLARE_METATYPE(QList<OrvexResearchStageStatus>)
Q_DECLARE_METATYPE(OrvexResearchConnectionMode)
Q_DECLARE_METATYPE(std::optional<QString>)

// The rail's and the progress card's texts and looks, from stage lists.
class ResearchDossierRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with countsLine() by the "_data" suffix and runs that test once per row.
    void countsLine_data()
    {
        using S = OrvexResearchStageStatus;
        QTest::addColumn<QList<S>>("statuses");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("text");
        QTest::newRow("all done") << QList {S::succeeded, S::succeeded} << false
                                  << "2 of 2 stages completed";
        // A retrying stage counts as running, and pending ones count as queued. No stage is done,
        // yet the completed part still leads with 0.
        QTest::newRow("running") << QList {S::retrying, S::pending, S::pending} << false
                                 << "0 of 3 stages completed · 1 running · 2 queued";
        // Ready counts as queued; blocked and unknown together make the 2 waiting.
        QTest::newRow("waiting") << QList {S::succeeded, S::blocked, S::unknown, S::ready} << false
                                 << "1 of 4 stages completed · 1 queued · 2 waiting";
        // Once the run has ended, nothing can be queued or waiting any more: the two queued stages
        // and the blocked one become "3 did not run".
        QTest::newRow("ended: did not run") << QList {S::succeeded, S::failed, S::queued, S::queued,
            S::blocked} << true << "1 of 5 stages completed · 3 did not run · 1 failed";
        // The statuses are given in another order than the text lists them, so the order must come
        // from the rule. A stage still marked running keeps that word even after the end.
        QTest::newRow("skipped, failed, cancelled in order")
            << QList {S::canceled, S::failed, S::skipped, S::running} << true
            << "0 of 4 stages completed · 1 running · 1 skipped · 1 failed · 1 cancelled";
    }
    void countsLine()
    {
        QFETCH(QList<OrvexResearchStageStatus>, statuses);
        QFETCH(bool, ended);
        QFETCH(QString, text);
        QCOMPARE(orvexResearchProgressCountsText(
                     orvexResearchStageTotals(dossierStagesOf(statuses)), ended),
            text);
    }

    void statusLine_data()
    {
        QTest::addColumn<OrvexResearchConnectionMode>("mode");
        QTest::addColumn<std::optional<QString>>("notice");
        QTest::addColumn<QString>("text");
        const QString failed
            = QStringLiteral("The latest refresh failed; showing what was last saved.");
        QTest::newRow("idle") << OrvexResearchConnectionMode::idle << std::optional<QString>()
                              << QString();
        // A notice that is present but empty is treated like no notice.
        QTest::newRow("idle, empty notice")
            << OrvexResearchConnectionMode::idle << std::optional(QString()) << QString();
        QTest::newRow("live") << OrvexResearchConnectionMode::live << std::optional<QString>()
                              << "Live updates on";
        // The notice only switches the fixed sentence on; its own words, "Timed out", are not
        // shown. The dot joins the two parts, and the idle row below has none.
        QTest::newRow("polling with notice")
            << OrvexResearchConnectionMode::polling << std::optional(QStringLiteral("Timed out"))
            << "Live updates unavailable; checking for new layers periodically · " + failed;
        QTest::newRow("idle with notice")
            << OrvexResearchConnectionMode::idle << std::optional(QStringLiteral("x")) << failed;
    }
    void statusLine()
    {
        QFETCH(OrvexResearchConnectionMode, mode);
        QFETCH(std::optional<QString>, notice);
        QFETCH(QString, text);
        QCOMPARE(orvexResearchProgressStatusLine(mode, notice), text);
    }

    // The limit itself is wide: 759 is narrow and 760 is not. An unknown width counts as wide.
    void narrowBelow760()
    {
        QVERIFY(isOrvexResearchDossierNarrow(759));
        QVERIFY(!isOrvexResearchDossierNarrow(760));
        QVERIFY(!isOrvexResearchDossierNarrow(std::nullopt));
    }

    // A run without stages: no counts, the not-reported text, and a rail of all eight layers.
    void noStages()
    {
        OrvexResearchRunView run;
        run.status = OrvexResearchRunStatus::queued;
        // No elapsed time, an idle connection and no notice: each of these leaves its label out of
        // the card, instead of leaving an empty one.
        OrvexResearchStageProgressCard card(
            run, {}, std::nullopt, OrvexResearchConnectionMode::idle, std::nullopt);
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("orvex-research-progress-counts")));
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("orvex-research-connection")));
        QVERIFY(!card.findChild<QWidget *>(QStringLiteral("orvex-research-elapsed")));
        // The message is searched for by its text among the card's labels, without relying on an
        // object name.
        bool said = false;
        for (const StyledText *text : card.findChildren<StyledText *>())
            said |= text->text() == QStringLiteral("Stage progress has not been reported yet.");
        QVERIFY(said);
        // The rail gets no stages and no callback, and still has to list its full set of layers.
        OrvexResearchLayerRail rail(
            {}, OrvexResearchLayerSlug::overview, nullptr, false, OrvexResearchLayerRailForm::side);
        QCOMPARE(rail.findChildren<OrvexResearchLayerRailEntry *>().size(), 8);
        QVERIFY(rail.findChild<QWidget *>(QStringLiteral("orvex-research-layer-rail-risks")));
    }

    void stageCellsInDisplayOrder()
    {
        OrvexResearchRunView run;
        run.status = OrvexResearchRunStatus::running;
        auto stages = dossierStagesOf({OrvexResearchStageStatus::running});
        // 65,000 ms is 65 seconds, shown as "1m 05s" with the seconds padded to two digits.
        OrvexResearchStageProgressCard card(run, stages, std::chrono::milliseconds(65'000),
            OrvexResearchConnectionMode::live, std::nullopt);
        auto *cell
            = card.findChild<QWidget *>(QStringLiteral("orvex-research-stage-cell-analyst.n0"));
        QVERIFY(cell);
        QVERIFY(cell->toolTip().endsWith(QStringLiteral(": Running")));
        QCOMPARE(card.findChild<StyledText *>(QStringLiteral("orvex-research-elapsed"))->text(),
            QStringLiteral("Elapsed 1m 05s"));
        QCOMPARE(card.findChild<StyledText *>(QStringLiteral("orvex-research-connection"))->text(),
            QStringLiteral("Live updates on"));
    }

    // Borders: the selected entry keeps its accent border; an unselected row shows none until
    // hovered or focused; a chip shows the line colour. Space on a focused entry chooses it,
    // and the entry shows the choice only once the caller hands it back.
    void entryBordersAndKeys()
    {
        QWidget window;
        QList<OrvexResearchLayerSlug> chosen;
        // The callback only records the slug and never updates the rail, which is what the
        // selection check at the end relies on. The window is the parent of both rails and deletes
        // them.
        auto *rail = new OrvexResearchLayerRail(
            {}, OrvexResearchLayerSlug::evidence,
            [&chosen](OrvexResearchLayerSlug slug) { chosen.append(slug); }, false,
            OrvexResearchLayerRailForm::side, &window);
        auto *chips = new OrvexResearchLayerRail({}, OrvexResearchLayerSlug::evidence, nullptr,
            false, OrvexResearchLayerRailForm::stacked, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto entry = [](QWidget *in, const char *slug) {
            return in->findChild<OrvexResearchLayerRailEntry *>(
                QStringLiteral("orvex-research-layer-rail-") + QLatin1String(slug));
        };
        QCOMPARE(entry(rail, "evidence")->borderColor(), accent());
        QVERIFY(entry(rail, "evidence")->isSelected());
        // An unselected side entry has a border in the surface colour, so it blends in; the
        // stacked form uses the line colour.
        QCOMPARE(entry(rail, "risks")->borderColor(), surface());
        QCOMPARE(entry(chips, "risks")->borderColor(), line());
        auto *risks = entry(rail, "risks");
        risks->setFocus();
        // Focus may arrive only after events have run, so the check is retried. The accent border
        // below depends on it.
        QTRY_VERIFY(risks->isHighlighted());
        QCOMPARE(risks->borderColor(), accent());
        QTest::keyClick(risks, Qt::Key_Space);
        QTest::keyClick(risks, Qt::Key_Return);
        // Space and Return each choose the entry once, which gives two equal records.
        QCOMPARE(chosen, (QList {OrvexResearchLayerSlug::risks, OrvexResearchLayerSlug::risks}));
        QVERIFY(!risks->isSelected());
        // The accessible name has further text after ": ", so only the part before it is compared.
        QCOMPARE(risks->accessibleName().section(QStringLiteral(": "), 0, 0),
            QStringLiteral("Risk review"));
    }
};

ORVEX_TEST_MAIN(ResearchDossierRulesTest)
#include "tst_research_dossier_rules.moc"
