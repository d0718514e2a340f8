#include "app/research/dossier/layers/orvex_research_source_traces.h"
#include "app/research/dossier/orvex_research_controller_dossier_view.h"
#include "app/research/dossier/orvex_research_layer_rail.h"
#include "app/research/evidence/orvex_research_evidence_drawer.h"
#include "app/research/evidence/orvex_research_evidence_loader.h"
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/inspect/orvex_research_inspect_controller.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/orvex_research_lifecycle_controller.h"
#include "app/research/report/orvex_research_dossier_stage_notice.h"
#include "app/ui/display_mode_host.h"
#include "app/ui/styled_text.h"
#include "tests/research/page/research_page_fixture.h"
#include "tests/support/await.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>

using namespace orvex;
using test::ResearchPageFixture;

namespace {

OrvexResearchControllerDossierView *dossierBindingOf(const ResearchPageFixture &f)
{
    return f.window.findChild<OrvexResearchControllerDossierView *>();
}

QString firstRunWithStatus(const ResearchPageFixture &f, OrvexResearchRunStatus status)
{
    for (const OrvexResearchRunSummary &run : f.history().runs())
        if (run.status == status)
            return run.id;
    return {};
}

// Shows the page, reading live, once its history has loaded.
void startDossierPage(ResearchPageFixture &f)
{
    f.show();
    f.page->setActive(true);
    QTRY_VERIFY(!f.history().runs().isEmpty());
}

// Selects `runId` in the history and waits until the dossier shows it.
void showDossierRun(ResearchPageFixture &f, const QString &runId)
{
    test::await(f.history().selectRun(runId));
    QTRY_VERIFY(f.run().observation() && f.run().observation()->run().id == runId);
    QTRY_VERIFY(f.part("orvex-research-stage-progress"));
    ResearchPageFixture::settle();
}

// The id of the account's first run that follows `script`.
QString scriptedRunId(const ResearchPageFixture &f, sample::SampleResearchScript script)
{
    for (const sample::SampleResearchRun *run : f.runs->runsOf(ResearchPageFixture::user()))
        if (run->script == script)
            return run->id;
    return {};
}

// How many parts of the dossier have a key starting with `prefix`.
qsizetype partsStartingWith(const ResearchPageFixture &f, QStringView prefix)
{
    const auto parts = f.window.findChildren<QWidget *>();
    return std::count_if(parts.cbegin(), parts.cend(),
        [prefix](const QWidget *part) { return part->objectName().startsWith(prefix); });
}

QString dossierTextOf(const ResearchPageFixture &f, const char *key)
{
    auto *text = f.part<StyledText>(key);
    return text ? text->text() : QString();
}

} // namespace

// The dossier of the research page over the sample backend.
class ResearchDossierViewTest : public QObject {
    Q_OBJECT
private slots:
    // A succeeded run: all eight layers on the rail beside the content; picking one in the rail
    // goes through the page's selection and keeps the keyboard on it; the evidence layer follows
    // the run, and the inspect layer turns from the diagnostics hook to the inspect view once its
    // controller is bound.
    void succeededRunShowsItsLayers()
    {
        ResearchPageFixture f;
        startDossierPage(f);
        const QString id = firstRunWithStatus(f, OrvexResearchRunStatus::succeeded);
        QVERIFY(!id.isEmpty());
        showDossierRun(f, id);
        QVERIFY(f.part("orvex-research-dossier-layers-side"));
        QCOMPARE(f.window.findChildren<OrvexResearchLayerRailEntry *>().size(), 8);
        QVERIFY(f.part("orvex-research-layer-pane-overview"));
        // The Summary shows the published report, and the header its memo.
        QTRY_VERIFY(f.part("orvex-research-report-body"));
        QVERIFY(f.part("orvex-research-executive-memo"));
        QVERIFY(f.part("orvex-research-verdict-note"));
        QVERIFY(dossierTextOf(f, "orvex-research-progress-counts").contains(u" stages completed"));

        auto *entry = f.part<OrvexResearchLayerRailEntry>("orvex-research-layer-rail-evidence");
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Space);
        QCOMPARE(f.state().selectedLayer(), OrvexResearchLayerSlug::evidence);
        QTRY_VERIFY(f.part("orvex-research-layer-pane-evidence"));
        // Elsewhere the header is compact: the verdict without its note or the memo.
        QVERIFY(f.part("orvex-research-verdict"));
        QTRY_VERIFY(!f.part("orvex-research-executive-memo"));
        QVERIFY(!f.part("orvex-research-verdict-note"));
        // The rebuilt rail keeps the keyboard on the chosen entry.
        QTRY_COMPARE(
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
            QStringLiteral("orvex-research-layer-rail-evidence"));
        QTRY_VERIFY(f.part("orvex-research-evidence-layer")->isVisible());
        QCOMPARE(f.state().evidence().runId(), std::optional(id));

        f.state().setSelectedLayer(OrvexResearchLayerSlug::inspect);
        QTRY_VERIFY(f.part("orvex-research-layer-pane-inspect"));
        QTRY_COMPARE(dossierBindingOf(f)->inspect().runId(), std::optional(id));
        QTRY_VERIFY(!f.part("orvex-research-inspect-hook"));
    }

    // A run under way shows its stages as they come, and the live connection.
    void runningRunShowsStageProgress()
    {
        ResearchPageFixture f;
        f.show();
        f.page->setActive(true);
        const QString id = f.newRun();
        f.runs->advance(id, 4);
        test::await(f.history().refreshNewest());
        showDossierRun(f, id);
        QTRY_VERIFY(dossierTextOf(f, "orvex-research-progress-counts").contains(u" queued"));
        QCOMPARE(dossierTextOf(f, "orvex-research-progress-title"),
            QStringLiteral("Research in progress"));
        QVERIFY(!f.part("orvex-research-stage-cells")->findChildren<QWidget *>().isEmpty());
        QTRY_VERIFY(!dossierTextOf(f, "orvex-research-connection").isEmpty());
        const QString before = dossierTextOf(f, "orvex-research-progress-counts");
        f.runs->advance(id, 6);
        QTRY_VERIFY(dossierTextOf(f, "orvex-research-progress-counts") != before);
    }

    // Another run rebinds the evidence loader and the inspect controller to it, and clears the
    // last action's outcome after the frame.
    void switchingRunsRebinds()
    {
        ResearchPageFixture f;
        startDossierPage(f);
        const QString first = firstRunWithStatus(f, OrvexResearchRunStatus::succeeded);
        const QString second = firstRunWithStatus(f, OrvexResearchRunStatus::failed);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        showDossierRun(f, first);
        QTRY_COMPARE(dossierBindingOf(f)->inspect().runId(), std::optional(first));
        showDossierRun(f, second);
        QTRY_COMPARE(dossierBindingOf(f)->inspect().runId(), std::optional(second));
        QCOMPARE(f.state().evidence().runId(), std::optional(second));
        QVERIFY(dossierTextOf(f, "orvex-research-progress-counts").contains(u"failed"));
    }

    // Reports that could not be fetched leave the rest on screen under a caution banner whose
    // "Try again" reads the run again.
    void missingReportsBannerRetries()
    {
        ResearchPageFixture f;
        startDossierPage(f);
        const QString id = firstRunWithStatus(f, OrvexResearchRunStatus::succeeded);
        f.runs->faults(id).artifactsForbidden = true;
        showDossierRun(f, id);
        QTRY_VERIFY(f.part("orvex-research-missing-reports-banner"));
        QVERIFY(f.part("orvex-research-layer-rail-overview"));
        f.runs->faults(id).artifactsForbidden = false;
        auto *retry = f.part<QAbstractButton>("orvex-research-missing-reports-retry");
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(f.run().failedArtifactIds().isEmpty());
        QTRY_VERIFY(!f.part("orvex-research-missing-reports-banner"));
    }

    // A citation opens its item in the drawer, by the id before the "#".
    void citationOpensTheDrawer()
    {
        ResearchPageFixture f;
        startDossierPage(f);
        showDossierRun(f, firstRunWithStatus(f, OrvexResearchRunStatus::succeeded));
        OrvexResearchEvidenceSheet *sheet
            = dossierBindingOf(f)->dossier()->openEvidence(QStringLiteral("abc#/items/0"));
        QVERIFY(sheet);
        QTRY_VERIFY(f.state().evidence().loadFor(QStringLiteral("abc")).has_value());
        QVERIFY(!f.state().evidence().loadFor(QStringLiteral("abc#/items/0")).has_value());
        sheet->close();
    }

    // From the sidebar's page to a published run's Summary and Debate, and a citation in the
    // report opens its item in the drawer.
    void summaryCitationOpensTheDrawer()
    {
        ResearchPageFixture f({1240, 860}, true, true);
        startDossierPage(f);
        showDossierRun(f, firstRunWithStatus(f, OrvexResearchRunStatus::succeeded));
        QTRY_VERIFY(f.part("orvex-research-report-valuation"));
        f.state().setSelectedLayer(OrvexResearchLayerSlug::debate);
        QTRY_VERIFY(f.part("orvex-research-debate-chair"));
        f.state().setSelectedLayer(OrvexResearchLayerSlug::overview);
        QTRY_VERIFY(f.part("orvex-research-report-valuation"));
        QAbstractButton *chip = nullptr;
        for (auto *button :
            f.part("orvex-research-report-valuation")->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(u"orvex-research-citation-") && button->isEnabled())
                chip = button;
        }
        QVERIFY(chip);
        chip->click();
        QTRY_VERIFY(f.window.findChild<OrvexResearchEvidenceSheet *>());
        QTRY_VERIFY(!f.state().evidence().runId().value_or(QString()).isEmpty());
    }

    // The published buy's two debate rounds, each side answering the other by artifact and
    // pointer, and its two rounds of three risk reviews with the final chair's decision on every
    // change they proposed.
    void publishedRunShowsItsRounds()
    {
        ResearchPageFixture f;
        startDossierPage(f);
        const QString id = scriptedRunId(f, sample::SampleResearchScript::publishedBuy);
        showDossierRun(f, id);
        QTRY_COMPARE(dossierTextOf(f, "orvex-research-verdict"), "Recommendation: Buy");

        f.state().setSelectedLayer(OrvexResearchLayerSlug::debate);
        QTRY_VERIFY(f.part("orvex-research-debate-round-2"));
        QVERIFY(f.part("orvex-research-debate-round-1"));
        QVERIFY(!f.part("orvex-research-debate-round-3"));
        for (const char *turn : {"bull.1", "bear.1", "bull.2", "bear.2"}) {
            const QByteArray key = QByteArray("orvex-research-turn-research.") + turn;
            QVERIFY2(f.part(key.constData()), key.constData());
        }
        QStringList answers;
        for (const auto *button :
            f.part("orvex-research-turn-research.bull.2")->findChildren<QAbstractButton *>())
            answers << button->text();
        QVERIFY(answers.contains(u"/arguments/1"));
        QVERIFY(answers.contains(u"argument"));
        QVERIFY(
            !f.part("orvex-research-debate-chair")->findChild<OrvexResearchStageStatusNotice *>());

        f.state().setSelectedLayer(OrvexResearchLayerSlug::risks);
        QTRY_VERIFY(f.part("orvex-research-risk-round-2"));
        QVERIFY(f.part("orvex-research-risk-round-1"));
        QCOMPARE(partsStartingWith(f, u"orvex-research-review-risk."), 6);
        QCOMPARE(partsStartingWith(f, u"orvex-research-change-decision-"), 7);
        QCOMPARE(partsStartingWith(f, u"orvex-research-change-pending-"), 0);
        QVERIFY(f.part("orvex-research-final-risks"));
        QVERIFY(!f.part("orvex-research-layer-pane-risks")
                     ->findChild<OrvexResearchStageStatusNotice *>());
    }

    // The history's other endings on the whole graph: an abstention is published without a
    // direction, and a report whose publication failed stays a candidate.
    void scriptedEndingsShowTheirVerdicts()
    {
        for (const auto &[script, verdict, candidate] :
            {std::tuple(sample::SampleResearchScript::abstained, "No recommendation", false),
                std::tuple(
                    sample::SampleResearchScript::publishFailed, "No recommendation", true)}) {
            ResearchPageFixture f;
            startDossierPage(f);
            const QString id = scriptedRunId(f, script);
            QVERIFY(!id.isEmpty());
            showDossierRun(f, id);
            QTRY_COMPARE(dossierTextOf(f, "orvex-research-verdict"),
                QStringLiteral("Recommendation: ") + QLatin1String(verdict));
            QCOMPARE(bool(f.part("orvex-research-candidate-note")), candidate);
            f.state().setSelectedLayer(OrvexResearchLayerSlug::debate);
            QTRY_VERIFY(f.part("orvex-research-debate-round-2"));
        }
    }

    // Below 760 the rail stacks above the content.
    void narrowStacksTheRail()
    {
        ResearchPageFixture f({700, 900});
        f.show();
        f.page->setActive(true);
        QTRY_VERIFY(f.run().observation().has_value());
        QTRY_VERIFY(f.part("orvex-research-dossier-layers-stacked"));
        QVERIFY(!f.part("orvex-research-dossier-layers-side"));
    }

    // Not a check: pictures of a succeeded run's layers and of a run under way, wide and
    // narrow, in both palettes, for the eye. "-full" pictures hold the whole scrolled content.
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-dossier")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            const test::PictureDisplayMode palette(mode);
            for (const QSize size : {QSize(1240, 860), QSize(940, 680)}) {
                const auto shoot = [&](ResearchPageFixture &f, const QString &name) {
                    ResearchPageFixture::settle();
                    const QString stem = QStringLiteral("%1%2-%3-%4")
                                             .arg(folder, name)
                                             .arg(f.window.width())
                                             .arg(displayModeName(mode));
                    QVERIFY(f.window.grab().save(stem + QStringLiteral(".png")));
                    // The whole content on the page's canvas, which shows through it.
                    QWidget *content
                        = f.part<QScrollArea>("orvex-research-dossier-scroll")->widget();
                    QPixmap whole(content->size());
                    whole.fill(canvas());
                    content->render(&whole, QPoint(), QRegion(), QWidget::DrawChildren);
                    QVERIFY(whole.save(stem + QStringLiteral("-full.png")));
                };
                {
                    ResearchPageFixture f(size);
                    f.show();
                    f.page->setActive(true);
                    QTRY_VERIFY(!f.history().runs().isEmpty());
                    showDossierRun(f, firstRunWithStatus(f, OrvexResearchRunStatus::succeeded));
                    QTRY_VERIFY(f.part("orvex-research-report-body"));
                    f.part<OrvexResearchSourceTraces>("orvex-research-source-traces")
                        ->disclosure()
                        ->setExpanded(true);
                    shoot(f, QStringLiteral("1-summary"));
                    for (const auto &[layer, name] :
                        {std::pair(OrvexResearchLayerSlug::analysts, "2-analysts"),
                            std::pair(OrvexResearchLayerSlug::proposal, "3-proposal"),
                            std::pair(OrvexResearchLayerSlug::provenance, "4-provenance"),
                            std::pair(OrvexResearchLayerSlug::evidence, "5-evidence"),
                            std::pair(OrvexResearchLayerSlug::debate, "7-debate"),
                            std::pair(OrvexResearchLayerSlug::risks, "8-risk")}) {
                        f.state().setSelectedLayer(layer);
                        const QString pane = QStringLiteral("orvex-research-layer-pane-")
                            + orvexResearchLayerSlugText(layer);
                        QTRY_VERIFY(f.window.findChild<QWidget *>(pane));
                        shoot(f, QString::fromLatin1(name));
                    }
                }
                {
                    ResearchPageFixture f(size);
                    f.show();
                    f.page->setActive(true);
                    const QString id = f.newRun();
                    f.runs->advance(id, 6);
                    test::await(f.history().refreshNewest());
                    showDossierRun(f, id);
                    shoot(f, QStringLiteral("6-running"));
                }
            }
        }
    }
};

ORVEX_TEST_MAIN(ResearchDossierViewTest)
#include "tst_research_dossier_view.moc"
