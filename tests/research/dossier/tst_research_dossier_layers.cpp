/*
 * Builds the dossier layers as widgets from in-memory fixtures and checks what they contain. A
 * test fills a LayerFixture with artifacts, stages or run fields, hands its inputs to a layer
 * builder, and then looks up widgets by object name or searches their texts. A final report is
 * made apart from the fixture and passed in by pointer, so it is declared before the view and
 * outlives it. Object names and wording are therefore the contract: renaming a key or changing a
 * phrase in a layer breaks these tests. Most views are never shown; the tests that depend on
 * geometry show theirs and wait for exposure first.
 */
#include "app/research/dossier/layers/orvex_research_debate_views.h"
#include "app/research/dossier/layers/orvex_research_overview_layer.h"
#include "app/research/dossier/layers/orvex_research_provenance_layer.h"
#include "app/research/dossier/layers/orvex_research_risk_views.h"
#include "app/research/dossier/layers/orvex_research_source_traces.h"
#include "app/research/dossier/orvex_research_dossier_view.h"
#include "app/research/inspect/orvex_research_inspect_parts.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/research/report/orvex_research_dossier_citations.h"
#include "app/ui/kit_button.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "tests/research/dossier/dossier_layer_fixture.h"
#include "tests/support/picture_display_mode.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace orvex;
using Kind = OrvexResearchArtifactKind;
using test::LayerFixture;

namespace {

// Given to a risk review as its artifact id, so that decision lines in a report and object names
// such as "orvex-research-change-<id>-0" can be written out in the tests.
const QString kRiskId = QStringLiteral("11111111-2222-4333-8444-555555555555");
// The review's id and the "#" that a pointer into it follows.
const QString kRiskReference = kRiskId + QStringLiteral("#");

// Every text the widget shows, in tree order.
QStringList layerTexts(const QWidget *root)
{
    // findChildren() covers descendants at any depth but leaves out root itself, and it returns
    // hidden widgets too. That is why views that were never shown can still be read.
    QStringList texts;
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        // The casts are tried in order and the first match wins, so a widget adds at most one
        // text.
        if (const auto *styled = qobject_cast<const StyledText *>(child))
            texts.append(styled->text());
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            texts.append(label->text());
        else if (const auto *prose = qobject_cast<const ResearchMarkdown *>(child))
            texts.append(prose->renderedData());
        else if (const auto *prose = qobject_cast<const OrvexResearchProse *>(child))
            texts.append(prose->markdown());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts.append(button->text());
    }
    return texts;
}

// Looks for the text inside one widget's text at a time, so a phrase split over two labels is not
// found. The root is dereferenced and must not be null.
bool layerShows(const QWidget *root, const QString &text)
{
    const QStringList texts = layerTexts(root);
    return std::any_of(texts.cbegin(), texts.cend(),
        [&text](const QString &shown) { return shown.contains(text); });
}

// The names come back in tree order and include nested widgets. Comparing the result with a list
// thus checks order, presence and the absence of extras at once.
QStringList keysStartingWith(const QWidget *root, const QString &prefix)
{
    QStringList keys;
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        if (child->objectName().startsWith(prefix))
            keys.append(child->objectName());
    }
    return keys;
}

// A JSON list of `count` traces, the last source's evidence id upper-cased.
std::string tracesJson(int count)
{
    QStringList traces;
    // The index becomes the last two digits of the id, padded with a zero: trace 0 ends in "00"
    // and trace 12 in "12".
    for (int i = 0; i < count; ++i) {
        const QString id
            = QStringLiteral("0f0e0d0c-0b0a-4909-8807-0605040302%1").arg(i, 2, 10, QChar(u'0'));
        // The first arg() fills both "%1" places with the index, which leaves "%2" for the id.
        // With 13 traces only the one at index 12 gets the upper-case form.
        traces.append(QStringLiteral(R"({"narrative_pointer": "/n/%1", "claim_pointer": "/c/%1",
            "support": {"sources": [{"evidence_id": "%2"}]}})")
                          .arg(i)
                          .arg(i == count - 1 ? id.toUpper() : id));
    }
    // The trailing 7 is an item that is not a map, so a count of 13 gives 14 items, of which 13
    // are usable. The count must be at least 1, as an empty join would leave "[, 7]", which is not
    // JSON.
    return QStringLiteral("[%1, 7]").arg(traces.join(u',')).toStdString();
}

} // namespace

// The Summary, Analysts, Debate, Proposal, Risk review and Provenance layers against fixtures.
class ResearchDossierLayersTest : public QObject {
    Q_OBJECT
private slots:
    // Analysts by node key; a payload with only claims shows them without subheadings.
    void analystsInKeyOrder()
    {
        LayerFixture f;
        // Added against key order: sentiment goes in before fundamentals, so a view that kept
        // insertion order would fail the comparison below.
        f.add("analyst.sentiment", Kind::analystReport,
            R"({"claims": [{"statement": "Mood is calm.", "type": "fact"}]})");
        f.add("analyst.fundamentals", Kind::analystReport,
            R"({"executive_observations": ["Sales rose."], "limitations": ["One year only."]})");
        // The builder returns a parentless widget, and the unique_ptr frees the whole tree when
        // the test ends.
        const std::unique_ptr<QWidget> view(orvexResearchAnalystView(f.inputs()));
        QCOMPARE(keysStartingWith(view.get(), "orvex-research-analyst-"),
            (QStringList {"orvex-research-analyst-analyst.fundamentals",
                "orvex-research-analyst-analyst.sentiment"}));
        auto *sentiment = view->findChild<QWidget *>("orvex-research-analyst-analyst.sentiment");
        QVERIFY(layerShows(sentiment, "Mood is calm."));
        // The heading is missing from the sentiment card but present in the view as a whole, so it
        // comes from the other analyst, whose payload has limitations.
        QVERIFY(!layerShows(sentiment, "Limitations"));
        QVERIFY(layerShows(view.get(), "Limitations"));
    }

    // Rounds ascending, one card per round; a side without a stage keeps its pane with a notice;
    // the chair card stays even without debate stages.
    void debateRounds()
    {
        LayerFixture f;
        // The three targets are placeholders, replaced below because their real values are built
        // from kRiskId at run time.
        OrvexResearchArtifact &bullTurn = f.add("research.bull.2", Kind::debate,
            R"({"position": "Growth holds.", "rebuttal_targets": ["a", "a", "b"]})");
        json::Array &targets = bullTurn.payload["rebuttal_targets"].as_array();
        // Three shapes of target: an id with a pointer, a bare id, and 120 characters that are no
        // id. The first two become buttons reading "/arguments/0" and "argument"; the third stays
        // plain text.
        targets[0] = json::toStdString(kRiskId + QStringLiteral("#/arguments/0"));
        targets[1] = json::toStdString(kRiskId);
        bullTurn.payload["rebuttal_targets"].as_array()[2] = json::toStdString(QString(120, u'x'));
        f.add("research.bear.1", Kind::debate, R"({"position": "Margins fall."})");
        f.add("research.bull.1", Kind::debate, R"({"position": "Sales rise."})");
        const std::unique_ptr<QWidget> view(orvexResearchDebateView(f.inputs()));
        // Round 2 was added first, yet round 1 has to lead. The side panes are named
        // "orvex-research-turn-…", so this prefix picks up only the round cards and the chair
        // card.
        QCOMPARE(keysStartingWith(view.get(), "orvex-research-debate-"),
            (QStringList {"orvex-research-debate-round-1", "orvex-research-debate-round-2",
                "orvex-research-debate-chair"}));
        // No bear turn was added for round 2, so this pane can only come from the view filling the
        // gap beside the bull turn.
        auto *missingBear = view->findChild<QWidget *>("orvex-research-turn-research.bear.2");
        QVERIFY(missingBear);
        QVERIFY(layerShows(missingBear, "This layer is not part of this run."));
        auto *bull = view->findChild<QWidget *>("orvex-research-turn-research.bull.2");
        QVERIFY(layerShows(bull, "Bull case, round 2"));
        const auto buttons = bull->findChildren<OrvexResearchArtifactRefButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(), QStringLiteral("/arguments/0"));
        QCOMPARE(buttons[1]->text(), QStringLiteral("argument"));
        // Together the two checks pin the cut: 80 of the 120 characters are shown, and not one
        // more.
        QVERIFY(layerShows(bull, QString(80, u'x')));
        QVERIFY(!layerShows(bull, QString(81, u'x')));

        // With an empty fixture there are no rounds at all, which leaves the notice and the chair
        // card.
        LayerFixture none;
        const std::unique_ptr<QWidget> empty(orvexResearchDebateView(none.inputs()));
        QVERIFY(layerShows(empty.get(), "No debate stages have been reported for this run yet."));
        QVERIFY(empty->findChild<QWidget *>("orvex-research-debate-chair"));
    }

    // Narrow stacks the bull pane above the bear pane.
    void narrowStacksPanes()
    {
        LayerFixture f;
        f.narrow = true;
        f.add("research.bull.1", Kind::debate, R"({"position": "Up."})");
        f.add("research.bear.1", Kind::debate, R"({"position": "Down."})");
        const std::unique_ptr<QWidget> view(orvexResearchDebateView(f.inputs()));
        // Positions mean something only after the layouts have run, hence the size, the show and
        // the wait before comparing them.
        view->resize(500, 2000);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        auto *bull = view->findChild<QWidget *>("orvex-research-turn-research.bull.1");
        auto *bear = view->findChild<QWidget *>("orvex-research-turn-research.bear.1");
        // mapTo() brings both panes into the view's coordinates, so the comparison of heights
        // holds even if they have different parents.
        QVERIFY(bull->mapTo(view.get(), QPoint()).y() < bear->mapTo(view.get(), QPoint()).y());
        QCOMPARE(bull->x(), bear->x());
    }

    // The headline is put together from separate payload fields: "Hold" from the recommendation,
    // and "2 weeks" from the horizon's duration and unit.
    void proposalHeadline()
    {
        LayerFixture f;
        f.add("proposal", Kind::proposal,
            R"({"validity": "actionable", "recommendation": "Hold", "horizon": {"duration": 2, "unit": "weeks"},
                "thesis": "Wait for results."})");
        const std::unique_ptr<QWidget> view(orvexResearchProposalView(f.inputs()));
        QVERIFY(layerShows(view.get(), "Provisional view: Hold · 2 weeks"));
        QVERIFY(view->findChild<QWidget *>("orvex-research-proposal-disclaimer"));
    }

    // One role in a round gives three panes; a change is numbered from 1 and carries the final
    // report's decision on "/proposed_changes/0"; without a report every change is pending and
    // there is no final risks card.
    void riskRoundsAndDecisions()
    {
        LayerFixture f;
        // The severity has outer spaces and capitals on purpose: " HIGH " has to read "High" in
        // the line checked below.
        f.add("risk.conservative.1", Kind::risk,
            R"({"severity": " HIGH ", "category": "liquidity", "scenario": "Credit tightens.",
                "proposed_changes": ["Trim the position", "Add a stop"]})",
            kRiskId);
        const std::unique_ptr<QWidget> pending(orvexResearchRiskView(f.inputs()));
        // The roles keep a fixed order that is not alphabetical, and the two without an artifact
        // still get their panes.
        QCOMPARE(keysStartingWith(pending.get(), "orvex-research-review-"),
            (QStringList {"orvex-research-review-risk.opportunity.1",
                "orvex-research-review-risk.conservative.1",
                "orvex-research-review-risk.neutral.1"}));
        QVERIFY(layerShows(pending.get(), "Severity: High · liquidity"));
        // The number in the object name counts from 0, as the JSON pointer does, while the text
        // shown to the reader counts from 1.
        QVERIFY(pending->findChild<QWidget *>("orvex-research-change-pending-" + kRiskId + "-0"));
        QVERIFY(!pending->findChild<QWidget *>("orvex-research-final-risks"));

        // A decision line reads: verb, reference, "::", role, "::", reason. kRiskReference already
        // ends in "#", so the reference becomes "<id>#/proposed_changes/0", which points at "Trim
        // the position".
        const OrvexResearchArtifact report = test::layerArtifact("final_dossier",
            Kind::finalDossier,
            QStringLiteral(
                R"({"risks": ["Credit"], "dissent": ["ACCEPT %1/proposed_changes/0 :: conservative :: Sound."]})")
                .arg(kRiskReference)
                .toStdString());
        const std::unique_ptr<QWidget> decided(orvexResearchRiskView(f.inputs(&report)));
        auto *first = decided->findChild<QWidget *>("orvex-research-change-" + kRiskId + "-0");
        QVERIFY(layerShows(first, "1. Trim the position"));
        auto *lead
            = decided->findChild<StyledText *>("orvex-research-change-decision-" + kRiskId + "-0");
        QVERIFY(lead);
        QVERIFY(lead->text().startsWith(u"Accepted"));
        // The report decides change 0 only, so change 1 stays pending even though a report now
        // exists.
        QVERIFY(decided->findChild<QWidget *>("orvex-research-change-pending-" + kRiskId + "-1"));
        QVERIFY(decided->findChild<QWidget *>("orvex-research-final-risks"));
    }

    // A published report: a decision that names the risk review reads its change, one that
    // names nothing known reads generically; free dissent lines are the remaining
    // disagreement; "What would change this view" always shows.
    void summaryReport()
    {
        LayerFixture f;
        // The review has a single change, so pointer 0 resolves and pointer 5 in the report below
        // does not.
        f.add("risk.neutral.1", Kind::risk,
            R"({"role": "neutral", "proposed_changes": ["Trim the position"]})", kRiskId);
        const OrvexResearchArtifact report
            = test::layerArtifact("final_dossier", Kind::finalDossier,
                QStringLiteral(R"({"base_thesis": "Steady.", "dissent": [
                "REJECT %1/proposed_changes/0 :: neutral :: Too early.",
                "ACCEPT %1/proposed_changes/5 :: neutral :: Fine.", "The bear disagrees."],
                "source_traces": []})")
                    .arg(kRiskReference)
                    .toStdString());
        const std::unique_ptr<QWidget> view(orvexResearchOverviewLayer(f.inputs(&report), {}));
        // The report names no criteria, yet the card has to be there and say so.
        QVERIFY(view->findChild<QWidget *>("orvex-research-report-invalidation"));
        QVERIFY(layerShows(view.get(), "No criteria were recorded."));
        // The decision's object name joins the review id and the pointer with "-" and drops the
        // "#" that stood between them in the report.
        auto *rejected = view->findChild<StyledText *>(
            "orvex-research-decision-" + kRiskId + "-/proposed_changes/0");
        QVERIFY(rejected);
        QVERIFY(rejected->text().startsWith(u"Rejected"));
        QVERIFY(rejected->text().contains(u"neutral"));
        auto *unknown = view->findChild<StyledText *>(
            "orvex-research-decision-" + kRiskId + "-/proposed_changes/5");
        // Change 5 does not exist, so there is no wording to quote and the sentence falls back to
        // "make a change". The decision itself is still listed.
        QVERIFY(unknown->text().contains(u"make a change"));
        QVERIFY(layerShows(view->findChild<QWidget *>("orvex-research-report-disagreement"),
            "The bear disagrees."));
        // The report's list of source traces is empty, and the section is present all the same.
        QVERIFY(view->findChild<QWidget *>("orvex-research-source-traces"));

        // The only dissent line does not have the form of a decision. It must land under
        // disagreement, and the card for decided changes must not appear.
        const OrvexResearchArtifact free = test::layerArtifact(
            "final_dossier", Kind::finalDossier, R"({"dissent": ["Only a view."]})");
        const std::unique_ptr<QWidget> freeView(orvexResearchOverviewLayer(f.inputs(&free), {}));
        QVERIFY(!freeView->findChild<QWidget *>("orvex-research-report-changes"));
        QVERIFY(freeView->findChild<QWidget *>("orvex-research-report-disagreement"));
    }

    // A layer is built hidden and its layouts ask for widths it is never shown at: the theses are
    // laid out only once shown, and are then as tall as their text at the width they have.
    void summaryThesesLayOutAtTheirShownWidth()
    {
        LayerFixture f;
        const QString paragraph
            = QStringLiteral("Revenue grew while margins held and the outlook stays balanced. ")
                  .repeated(6);
        // The doubled backslashes put the two characters \n into the JSON text, where the parser
        // turns them into line breaks. A raw line break inside a JSON string would be invalid.
        const QString thesis = paragraph + QStringLiteral("\\n\\n") + paragraph;
        const OrvexResearchArtifact report
            = test::layerArtifact("final_dossier", Kind::finalDossier,
                QStringLiteral(R"({"base_thesis": "%1", "bull_thesis": "%1", "bear_thesis": "%1"})")
                    .arg(thesis)
                    .toStdString());
        QScrollArea area;
        area.setWidgetResizable(true);
        // setWidget() takes ownership of the layer, so no unique_ptr holds it here.
        area.setWidget(orvexResearchOverviewLayer(f.inputs(&report), {}));
        const QList<ResearchMarkdown *> theses = area.widget()->findChildren<ResearchMarkdown *>();
        QCOMPARE(theses.size(), 3);
        // A null page size means the document has not been given a width yet, so building the
        // layer alone must not have laid out the text.
        for (const ResearchMarkdown *text : theses)
            QVERIFY(text->findChild<QTextEdit *>()->document()->pageSize().isNull());
        area.resize(720, 900);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Lets layout work still queued after the exposure finish before heights are read.
        QCoreApplication::processEvents();
        for (ResearchMarkdown *text : theses) {
            // A new widget with the same text gives the reference height for the shown width. A
            // height left over from some earlier, narrower width would differ from it.
            ResearchMarkdown fresh(text->renderedData(), {}, {}, false, {}, f.clock);
            QCOMPARE(text->height(), fresh.heightForWidth(text->width()));
            // The parent must be exactly as tall as the text, with no spare space and nothing cut
            // off.
            QCOMPARE(text->parentWidget()->height(), text->height());
        }
    }

    // Without a published report: loading, a candidate with a failed publish stage, or nothing.
    void summaryWithoutReport()
    {
        LayerFixture f;
        f.run.status = OrvexResearchRunStatus::failed;
        // The failed publish stage also gets a row in the layer, where the key "publish" reads
        // "Publication".
        f.stages.append(test::layerStage("publish", "failed"));
        const OrvexResearchArtifact candidate
            = test::layerArtifact("final_dossier", Kind::finalDossier, "{}");
        // A local set of inputs, changed in two steps: first the candidate is set, later the
        // lookup. Both are pointers to locals that outlive the views.
        OrvexResearchLayerInputs inputs = f.inputs();
        inputs.candidate = &candidate;
        const std::unique_ptr<QWidget> view(orvexResearchOverviewLayer(inputs, {}));
        QVERIFY(layerShows(
            view.get(), "A candidate final report was committed but has not been published"));
        QVERIFY(layerShows(
            view->findChild<QWidget *>("orvex-research-overview-stage-publish"), "Publication"));

        // The candidate and the failed stage stay in place, so this also checks that the loading
        // text still appears beside them.
        OrvexResearchArtifactLookupResult loading;
        loading.status = OrvexResearchArtifactStatus::loading;
        inputs.publishedLookup = &loading;
        const std::unique_ptr<QWidget> loadingView(orvexResearchOverviewLayer(inputs, {}));
        QVERIFY(layerShows(loadingView.get(), "Published. Loading the final report…"));
    }

    // Traces are built when the list first opens. 13 traces show 12 and offer all 13; a press
    // shows all and offers fewer; an upper-case
    // evidence id gets no button; items that are not maps are dropped from list and count.
    void sourceTraces()
    {
        // Records the ids passed to the callback, so the test can tell which evidence was opened
        // and how often.
        QStringList opened;
        const json::Array traces = json::parse(tracesJson(13))->as_array();
        OrvexResearchSourceTraces view(traces, [&opened](const QString &id) { opened.append(id); });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Closed, the list has not been built.
        QVERIFY(!view.findChild<QWidget *>("orvex-research-trace-0"));
        // Opening the disclosure is what builds the trace rows, so it has to come before the row
        // and button lookups below.
        view.disclosure()->setExpanded(true);
        // The parsed array has 14 items; the heading says 13 because the bare number is not
        // counted.
        QVERIFY(layerShows(&view, "Claim and source traces (13)"));
        // A trace in the short list has one evidence button, so counting the names with
        // "-evidence-" counts the traces. The trace with the upper-case id is the 13th and is not
        // in the list yet.
        QCOMPARE(keysStartingWith(&view, "orvex-research-trace-").filter(u"-evidence-").size(), 12);
        auto *more = view.findChild<KitButton *>("orvex-research-traces-more");
        QCOMPARE(more->text(), QStringLiteral("Show all 13 traces"));
        more->click();
        QCOMPARE(more->text(), QStringLiteral("Show fewer traces"));
        // After the press the last trace is there, but its upper-case id gives it no evidence
        // button.
        QVERIFY(view.findChild<QWidget *>("orvex-research-trace-12"));
        QVERIFY(!view.findChild<QWidget *>("orvex-research-trace-12-evidence-0"));
        view.findChild<KitButton *>("orvex-research-trace-0-evidence-0")->click();
        // One click must report one id, in full: index 0 gives the ending "00".
        QCOMPARE(opened, QStringList {"0f0e0d0c-0b0a-4909-8807-060504030200"});

        const json::Array twelve = json::parse(tracesJson(12))->as_array();
        const OrvexResearchSourceTraces exact(twelve, {});
        QVERIFY(!exact.findChild<QWidget *>("orvex-research-traces-more"));
    }

    // A live run's commit to another layer leaves the open layer's content in place; a commit to
    // the open layer builds it anew.
    void liveCommitKeepsTheOpenLayer()
    {
        LayerFixture f;
        f.run.status = OrvexResearchRunStatus::running;
        f.add("analyst.valuation", Kind::analystReport, R"({"claims": [{"statement": "Cheap."}]})");
        OrvexResearchDossierView view({});
        view.resize(1000, 800);
        // Hands the fixture's present state to the view, as a live update would, and returns the
        // analysts pane found afterwards. A QPointer turns null when its widget is destroyed, so
        // it shows whether a pane survived.
        const auto show = [&] {
            view.setRun({.run = f.run, .stages = f.stages, .artifacts = f.artifacts},
                OrvexResearchLayerSlug::analysts);
            return QPointer(view.findChild<QWidget *>("orvex-research-layer-pane-analysts"));
        };
        const QPointer<QWidget> pane = show();
        QVERIFY(pane);
        f.add("risk.neutral.1", Kind::risk, "{}");
        // The same pointer means the pane was kept and not replaced by an equal one.
        QCOMPARE(show(), pane);
        f.add("analyst.sentiment", Kind::analystReport, R"({"claims": [{"statement": "Calm."}]})");
        show();
        // Retries while events run, since the old pane may be deleted only after setRun() has
        // returned.
        QTRY_VERIFY(!pane);
        QVERIFY(layerShows(&view, "Calm."));
    }

    // Not a check: a Debate of two rounds and a Risk review round with decisions, wide and
    // narrow, in both palettes, for the eye (the sample runs have no such rounds).
    void pictures()
    {
        const QString folder = test::outputPath(QStringLiteral("research-dossier-layers")) + u'/';
        QVERIFY(QDir().mkpath(folder));
        LayerFixture f;
        // Two sides times two rounds give four turns, so both round cards have both panes filled.
        for (const char *side : {"bull", "bear"}) {
            for (const int round : {1, 2}) {
                f.add(QStringLiteral("research.%1.%2").arg(QLatin1String(side)).arg(round),
                    Kind::debate,
                    R"({"position": "Revenue growth of 14% outruns the sector while margins hold near 19%.",
                        "arguments": [{"type": "fact", "statement": "Sales grew 14% in FY2026."}],
                        "unresolved_questions": ["How much of the growth is price?"]})");
            }
        }
        f.add("research.chair", Kind::researchChair,
            R"({"proposed_thesis": "A steady compounder priced near fair value.",
                "rejected_claims": ["Margins will double."]})");
        // Only the conservative review gets the known id, so the report's decisions attach to that
        // pane and the other two show pending changes. Comparing through string_view compares
        // characters; two plain char pointers would compare addresses.
        for (const char *role : {"opportunity", "conservative", "neutral"}) {
            f.add(QStringLiteral("risk.%1.1").arg(QLatin1String(role)), Kind::risk,
                R"({"severity": "medium", "category": "concentration",
                    "scenario": "Demand for the main product line softens for two quarters.",
                    "trigger": "Two quarters of falling unit sales.",
                    "proposed_changes": ["Cap the position at half weight.", "Add a margin trigger."]})",
                role == std::string_view("conservative") ? kRiskId : QString());
        }
        // One change is accepted and the other rejected, so both looks appear in the picture.
        const OrvexResearchArtifact report
            = test::layerArtifact("final_dossier", Kind::finalDossier,
                QStringLiteral(R"({"risks": ["Sector demand"], "dissent": [
                "ACCEPT %1/proposed_changes/0 :: conservative :: Sizing follows the risk.",
                "REJECT %1/proposed_changes/1 :: conservative :: Already covered."]})")
                    .arg(kRiskReference)
                    .toStdString());
        for (const DisplayMode mode : {DisplayMode::light, DisplayMode::dark}) {
            // Held until the end of this mode's pass, so the views are built and rendered while it
            // is alive.
            const test::PictureDisplayMode palette(mode);
            for (const bool narrow : {false, true}) {
                f.narrow = narrow;
                const int width = narrow ? 560 : 900;
                for (const auto &[name, view] :
                    {std::pair("debate", orvexResearchDebateView(f.inputs())),
                        std::pair("risk", orvexResearchRiskView(f.inputs(&report)))}) {
                    const std::unique_ptr<QWidget> owned(view);
                    // heightForWidth() gives -1 for a widget whose height does not depend on its
                    // width; 600 then serves as the starting height.
                    view->resize(
                        width, view->heightForWidth(width) > 0 ? view->heightForWidth(width) : 600);
                    view->show();
                    // adjustSize() may change the width as well, so the next line restores the
                    // chosen width and keeps only the hinted height.
                    view->adjustSize();
                    view->resize(width, view->sizeHint().height());
                    QCoreApplication::processEvents();
                    QPixmap picture(view->size());
                    // render() is called without the flag that draws the window background, so the
                    // canvas colour has to be painted first.
                    picture.fill(canvas());
                    view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                    // The name carries layer, width and mode; two of each make eight saves in a
                    // run.
                    QVERIFY(picture.save(QStringLiteral("%1%2-%3-%4.png")
                                             .arg(folder, QLatin1String(name))
                                             .arg(width)
                                             .arg(displayModeName(mode))));
                }
            }
        }
    }

    void provenanceSections()
    {
        LayerFixture f;
        // The raw mode "saved" is what the input mode section has to turn into "Saved report".
        f.run.rawInputMode = QStringLiteral("saved");
        f.run.resolvedPlan = test::layerJson(
            R"({"trader": {"requested": {"model": "m"}, "resolved": {"model": "m"}}})");
        f.add("proposal", Kind::proposal, "{}");
        const OrvexResearchArtifact report
            = test::layerArtifact("final_dossier", Kind::finalDossier,
                R"({"provenance": {"graph_version": "g-9", "data_source_ids": ["ev-1"]}})");
        const std::unique_ptr<QWidget> view(orvexResearchProvenanceLayer(f.inputs(&report)));
        // This is the full list in page order, so a section that is added, removed or moved has to
        // be changed here too.
        QCOMPARE(keysStartingWith(view.get(), "orvex-research-provenance-"),
            (QStringList {"orvex-research-provenance-capture",
                "orvex-research-provenance-input-mode", "orvex-research-provenance-config",
                "orvex-research-provenance-versions", "orvex-research-provenance-models",
                "orvex-research-provenance-stages", "orvex-research-provenance-reports",
                "orvex-research-provenance-sources"}));
        QVERIFY(layerShows(view.get(), "g-9"));
        QVERIFY(layerShows(view.get(), "Saved report"));
        // The test sets no attempt numbers, and unknown ones are printed as "?".
        QVERIFY(layerShows(view.get(), "Attempts ? of ?"));
    }
};

// The class is declared in a .cpp file, so the moc output for Q_OBJECT is included below, after
// the class is complete.
ORVEX_TEST_MAIN(ResearchDossierLayersTest)
#include "tst_research_dossier_layers.moc"
