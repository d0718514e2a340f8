/*
 * Measures two costs of the research dossier and reports each as two medians and their ratio. One
 * benchmark gives a generated report to the overview layer and the same prose, with its figures
 * already resolved, to a single markdown widget. The other gives prepared run data to a dossier
 * view kept open across iterations and to a new view in each iteration. Both draw on the same
 * report builder, whose figure names must match the markers in the generated sentences. The input
 * data is made before the timers start, while widget construction, layout and event handling run
 * inside them.
 */
#include "app/research/dossier/layers/orvex_research_overview_layer.h"
#include "app/research/dossier/orvex_research_dossier_view.h"
#include "app/research/report/orvex_research_dossier_narrative.h"
#include "app/ui/research_markdown.h"
#include "base/clock.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

// The Summary layer of the largest dossier the sample writes (60 claims, 13 source traces and
// some 3,000 words of prose with figures), against the same prose alone in one research text:
// each built, shown in a scrolled view as the dossier shows it and its first screen painted.
namespace {

using namespace orvex;

constexpr int kWidth = 700;
constexpr int kClaims = 60;
// Trace i points at claim i, so this must not exceed kClaims or the last traces would point past
// the claim array.
constexpr int kTraces = 13;

// About 100 words with two figures.
QString paragraph(int index)
{
    QString text;
    for (int sentence = 0; sentence < 8; ++sentence) {
        // Eight sentences stay below the step of ten, so no two paragraphs share a segment number:
        // paragraph 3 writes segments 30 to 37 and paragraph 4 starts at 40.
        text += QStringLiteral("Revenue of {{number:/figures/revenue}} grew while margins near "
                               "{{number:/figures/margin}} held for segment %1, and the outlook "
                               "stays balanced. ")
                    .arg(index * 10 + sentence);
    }
    return text;
}

// The offset is the index of the first paragraph. The theses use 0, 20 and 40, giving paragraphs 0
// to 11, 20 to 25 and 40 to 45, so no text occurs twice in a report.
QString prose(int paragraphs, int offset)
{
    QStringList parts;
    for (int i = 0; i < paragraphs; ++i)
        parts.append(paragraph(offset + i));
    return parts.join(QStringLiteral("\n\n"));
}

json::Object largestReport()
{
    json::Object report;
    // The markers in paragraph() point at these two names; renaming one here without the other
    // leaves its marker with no figure to resolve to.
    report["figures"] = json::Object {
        {"revenue",
            json::Object {{"value", "12400000000"}, {"unit", "money"}, {"currency", "USD"}}},
        {"margin", json::Object {{"value", "18.2"}, {"unit", "percent"}}}};
    report["base_thesis"] = json::toStdString(prose(12, 0));
    report["bull_thesis"] = json::toStdString(prose(6, 20));
    report["bear_thesis"] = json::toStdString(prose(6, 40));
    json::Array claims;
    for (int i = 0; i < kClaims; ++i) {
        // Amounts count up and currencies alternate: claim 0 is 1000 USD, claim 1 is 1001 EUR. The
        // claims all cite the same evidence id.
        claims.push_back(json::Object {{"type", "fact"},
            {"statement", "Recorded revenue of segment " + std::to_string(i) + "."},
            {"evidence_ids", json::Array {"0f0e0d0c-0b0a-4909-8807-060504030201"}},
            {"numeric",
                json::Object {{"value", std::to_string(1000 + i)}, {"unit", "money"},
                    {"currency", i % 2 ? "EUR" : "USD"}, {"period", "FY2026"}}}});
    }
    report["valuation_references"] = std::move(claims);
    report["risks"] = json::Array {"Demand", "Input costs"};
    report["invalidation_criteria"] = json::Array {"Two quarters of decline"};
    json::Array traces;
    for (int i = 0; i < kTraces; ++i) {
        traces.push_back(json::Object {{"narrative_pointer", "/base_thesis"},
            {"claim_pointer", "/valuation_references/" + std::to_string(i)},
            {"display", "$1,0" + std::to_string(i) + "0"},
            {"support",
                json::Object {{"class", "exact"},
                    {"sources",
                        json::Array {json::Object {
                            {"evidence_id", "0f0e0d0c-0b0a-4909-8807-060504030201"}}}}}}});
    }
    report["source_traces"] = std::move(traces);
    return report;
}

// Lays `widget` out at the width and lets every research text finish its layout.
void settle(QWidget &widget)
{
    // QWidget answers -1 when its height does not depend on its width; 4000 pixels is then used
    // instead.
    widget.resize(kWidth, widget.heightForWidth(kWidth) > 0 ? widget.heightForWidth(kWidth) : 4000);
    widget.adjustSize();
    // Handling one layout event can post another, so a single pass may stop before the layout has
    // come to rest.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// Shows `content` off screen in a window-high scrolled view and lets it lay out and paint. A
// widget that is never shown leaves its texts unlaid at the widths they are shown at.
void showScrolled(QWidget *content)
{
    QScrollArea area;
    // Must be set before show(), otherwise a real window would appear on the desktop during the
    // run.
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.setWidgetResizable(true);
    // The scroll area takes ownership, so `content` is deleted when `area` goes out of scope.
    // Callers pass a fresh heap widget and must not touch it afterwards.
    area.setWidget(content);
    area.resize(kWidth + 20, 900);
    area.show();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// Times one overview layer from construction to teardown. Run, stages and artifacts stay nearly
// empty, so the published report supplies the content. `inputs` points at the local `report`,
// which is valid because the timed work finishes before this function returns.
double summaryMs(const json::Object &payload, Clock &clock)
{
    OrvexResearchRunView run;
    run.id = QStringLiteral("0f0e0d0c-0b0a-4909-8807-060504030201");
    const QList<OrvexResearchStageView> stages;
    const OrvexResearchArtifactMap artifacts;
    OrvexResearchArtifact report;
    report.id = QStringLiteral("final");
    report.payload = payload;
    const OrvexResearchLayerInputs inputs {.run = run,
        .stages = stages,
        .artifacts = artifacts,
        .published = &report,
        .prose = {clock, {}, {}, {}}};
    return millisecondsOf([&] {
        auto *host = new QWidget;
        auto *column = new QVBoxLayout(host);
        column->addWidget(orvexResearchOverviewLayer(inputs, {}));
        showScrolled(host);
    });
}

// Covers the same span as summaryMs, with construction, showing and deletion all inside the timer,
// so the two results can be divided by each other.
double markdownMs(const QString &text, Clock &clock)
{
    return millisecondsOf([&] {
        showScrolled(new ResearchMarkdown(
            text, [](QString) {}, [](QString) {}, false, {}, clock));
    });
}

void summaryLayer(benchmark::State &state)
{
    const json::Object payload = largestReport();
    ManualClock clock;
    // The same prose, figures resolved the way the layer resolves them, as one text.
    const QString alone = resolveOrvexResearchNarrativeText(prose(12, 0) + QStringLiteral("\n\n")
            + prose(6, 20) + QStringLiteral("\n\n") + prose(6, 40),
        payload);
    // One discarded run of each keeps first-use costs, such as loading fonts, out of the samples.
    summaryMs(payload, clock);
    markdownMs(alone, clock);
    std::vector<double> layer;
    std::vector<double> baseline;
    for (auto _ : state) {
        // Both sides are sampled in every iteration, so a slow spell of the machine tends to
        // affect both medians and not just one.
        layer.push_back(summaryMs(payload, clock));
        baseline.push_back(markdownMs(alone, clock));
    }
    state.counters["layer_ms"] = median(layer);
    state.counters["markdown_alone_ms"] = median(baseline);
    state.counters["x_markdown_alone"] = median(layer) / median(baseline);
}

// A run under way: five analysts have reported (each some 600 words with claims), the risk
// review is running.
OrvexResearchDossierRunData liveRun(bool riskCommitted)
{
    OrvexResearchDossierRunData data;
    data.run.id = QStringLiteral("0f0e0d0c-0b0a-4909-8807-060504030201");
    data.run.symbol = QStringLiteral("ALPN");
    data.run.rawStatus = QStringLiteral("running");
    data.run.status = OrvexResearchRunStatus::running;
    // Appends a succeeded stage and stores its artifact under the id the stage names:
    // "analyst.valuation" gets "art-analyst.valuation". The lambda writes to `data` by reference,
    // so it may only be used inside this function.
    const auto commit = [&data](const QString &nodeKey, OrvexResearchArtifactKind kind,
                            const QString &kindText, json::Object payload) {
        OrvexResearchStageView stage;
        stage.rawNodeKey = nodeKey;
        stage.rawStatus = QStringLiteral("succeeded");
        stage.status = OrvexResearchStageStatus::succeeded;
        stage.currentArtifactId = QStringLiteral("art-") + nodeKey;
        data.stages.append(stage);
        OrvexResearchArtifact artifact;
        artifact.id = *stage.currentArtifactId;
        artifact.runId = data.run.id;
        artifact.stageKey = nodeKey;
        artifact.kind = kind;
        artifact.kindText = kindText;
        artifact.schemaVersion = 1;
        artifact.contentHash = QStringLiteral("hash-") + nodeKey;
        artifact.payload = std::move(payload);
        data.artifacts.insert(artifact.id, artifact);
    };
    const json::Object report = largestReport();
    for (const char *analyst :
        {"fundamentals", "valuation", "sentiment", "news_catalysts", "technical_market"}) {
        json::Array observations;
        for (int i = 0; i < 6; ++i)
            observations.push_back(json::Value(json::toStdString(paragraph(i))));
        // Each analyst gets a copy of all 60 claims, so the five reports together carry 300
        // claims.
        commit(QStringLiteral("analyst.") + QLatin1String(analyst),
            OrvexResearchArtifactKind::analystReport, QStringLiteral("analyst_report"),
            json::Object {{"executive_observations", std::move(observations)},
                {"claims", report.at("valuation_references").as_array()},
                {"figures", report.at("figures")}});
    }
    OrvexResearchStageView risk;
    risk.rawNodeKey = QStringLiteral("risk.neutral.1");
    risk.round = 1;
    risk.rawStatus = QStringLiteral("running");
    risk.status = OrvexResearchStageStatus::running;
    data.stages.append(risk);
    // The running entry is removed first, so the node is not listed twice. Both variants therefore
    // have six stages, with risk last; they hold five or six artifacts.
    if (riskCommitted) {
        data.stages.removeLast();
        commit(QStringLiteral("risk.neutral.1"), OrvexResearchArtifactKind::risk,
            QStringLiteral("risk"), json::Object {{"severity", "high"}});
    }
    return data;
}

// One committed artifact reaching the open Analysts layer of a live run, against building the
// same dossier anew.
void liveCommit(benchmark::State &state)
{
    std::vector<double> update;
    std::vector<double> full;
    const OrvexResearchDossierRunData before = liveRun(false);
    const OrvexResearchDossierRunData after = liveRun(true);
    OrvexResearchDossierView open({});
    open.resize(kWidth + 260, 900);
    open.setRun(before, OrvexResearchLayerSlug::analysts);
    // The first build and layout of the open view are finished here, so the first timed update
    // does not pay for them.
    settle(open);
    bool committed = false;
    for (auto _ : state) {
        // The fresh view is also destroyed inside the timer, whereas the open view lives on and
        // pays for no teardown.
        full.push_back(millisecondsOf([&] {
            OrvexResearchDossierView fresh({});
            fresh.resize(kWidth + 260, 900);
            fresh.setRun(after, OrvexResearchLayerSlug::analysts);
            settle(fresh);
        }));
        // Switching the data each time gives every update a real difference to apply. Iterations
        // 1, 3, 5 add the risk artifact and 2, 4, 6 take it away again, so the median covers both
        // directions.
        committed = !committed;
        update.push_back(millisecondsOf([&] {
            open.setRun(committed ? after : before, OrvexResearchLayerSlug::analysts);
            settle(open);
        }));
    }
    state.counters["update_ms"] = median(update);
    state.counters["full_build_ms"] = median(full);
    state.counters["x_full_build"] = median(update) / median(full);
}

} // namespace

// Without manual time, the time the library prints for an iteration spans both halves of the
// comparison; the counters tell them apart. The fixed count gives ten samples for each median.
BENCHMARK(summaryLayer)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(liveCommit)->Iterations(10)->Unit(benchmark::kMillisecond);
