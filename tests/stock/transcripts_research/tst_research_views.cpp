/*
 * Checks what the research views show: labels, counts, times, layout thresholds and the curves of
 * the progress graph. Most tests pass small JSON literals to free functions and compare the
 * resulting text, often by collecting it into a list so that order is checked too. The graph tests
 * build real widgets. Two of them walk through the same list of completion states, feeding each
 * into one long-lived graph and comparing its pixels with a fresh graph or a whole paint. A
 * leftover from an earlier state would therefore show up as an image difference.
 */
#include "app/stock/transcripts/research/earnings_coverage.h"
#include "app/stock/transcripts/research/earnings_review_view.h"
#include "app/stock/transcripts/research/research_discussion.h"
#include "app/stock/transcripts/research/research_graph_view.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_report_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/transcript_analysis_pane.h"
#include "tests/support/test_main.h"

#include <QLayout>
#include <QScreen>
#include <QTest>

using namespace orvex;
namespace tr = orvex::transcript_research;
namespace rg = orvex::research_graph;
namespace er = orvex::earnings_review;
namespace ec = orvex::earnings_coverage;

namespace {

// The text must parse and hold an object at the top, since the result is dereferenced without a
// check.
json::Object viewJson(std::string_view text)
{
    return json::parse(text)->as_object();
}

json::Array viewList(std::string_view text)
{
    return json::parse(text)->as_array();
}

// Three sources of six chunks and two rounds, the given tasks completed, the rest queued.
ResearchGraphInputs graphRun(const QStringList &completed)
{
    json::Array sources;
    json::Array tasks;
    // Takes the fields by value, adds the id and state, and returns them. The state depends on the
    // id alone, so two calls of graphRun with different lists differ in task states and in nothing
    // else.
    const auto task = [&completed](const QString &id, json::Object fields) {
        fields["id"] = id.toStdString();
        fields["state"] = completed.contains(id) ? "completed" : "queued";
        return fields;
    };
    // Ids are built from the position: source s1 has chunks s1c0 to s1c5 and rounds s1r1 and s1r2,
    // which are the names used in graphSteps. The quarters run 3, 2, 1.
    for (int s = 0; s < 3; ++s) {
        const QString id = QStringLiteral("s%1").arg(s);
        sources.push_back(json::Object {{"id", id.toStdString()}, {"kind", "transcript"},
            {"title", "Call"}, {"year", 2026}, {"quarter", 3 - s}});
        json::Array chunks;
        for (int c = 0; c < 6; ++c) {
            const QString chunk = id + u'c' + QString::number(c);
            chunks.push_back(json::Value(chunk.toStdString()));
            tasks.push_back(task(chunk,
                {{"phase", "extraction"}, {"source_id", id.toStdString()}, {"chunk_index", c}}));
        }
        // Round 1 depends on all six chunks of its source and round 2 on round 1 alone, so the
        // chunk array must be filled before this loop.
        for (int r = 1; r <= 2; ++r)
            tasks.push_back(task(id + u'r' + QString::number(r),
                {{"phase", "compaction"}, {"source_id", id.toStdString()}, {"round", r},
                    {"dependencies",
                        r == 1 ? chunks
                               : json::Array {
                                   json::Value((id + QStringLiteral("r1")).toStdString())}}}));
    }
    return ResearchGraphInputs {json::Object {{"tasks", tasks}}, sources, 2026, 3, 1, {}};
}

// Completions in one row, across rows, in the rounds, then none.
const QList<QStringList> graphSteps {{"s0c0", "s0c1", "s0c2"}, {"s0c1", "s1c0", "s1c5", "s2c3"},
    {"s0r1", "s1r1", "s2r1", "s1r2"}, {"s0c0", "s0c1", "s0c2", "s0c3", "s0c4", "s0c5", "s2c0"}, {}};

} // namespace

class ResearchViewsTest : public QObject {
    Q_OBJECT
private slots:
    void sourcesFillEightQuarterSlots()
    {
        // The financial record comes first and the calls are out of order on purpose: the display
        // order has to come from displaySources, not from the input.
        const json::Array given = viewList(R"([
            {"id":"fin","kind":"income_statement","title":"Income"},
            {"id":"old","kind":"transcript","year":2022,"quarter":1,"title":"Q1 2022"},
            {"id":"q4","kind":"transcript","year":2024,"quarter":4,"title":"Q4 2024"},
            {"id":"q1","kind":"transcript","year":2025,"quarter":1,"title":"Q1 2025"}])");
        const json::Array tasks = viewList(R"([
            {"id":"a","phase":"extraction","source_id":"q1","state":"completed"},
            {"id":"c","phase":"extraction","source_id":"q4","state":"completed"},
            {"id":"b","phase":"extraction","source_id":"q1","state":"running"}])");
        QStringList rows;
        // Eight quarters back from Q1 2025 end at Q2 2023. Two of them are given and six become
        // placeholders; the call from Q1 2022 lies outside that span and follows them, with the
        // financial record last.
        const json::Array shown = rg::displaySources(given, 2025, 1);
        // Labels are matched to sources by index, so progress[i] belongs to shown[i]. Source q1
        // has one completed and one running task, giving "1 of 2"; a given source without tasks
        // reads "Awaiting plan".
        const QStringList progress = rg::progressLabels(shown, tasks);
        for (qsizetype i = 0; i < progress.size(); ++i) {
            const json::Object &s = shown[i].as_object();
            rows << tr::text(s, "id") + u' ' + rg::kindLabel(s) + u' ' + progress[i];
        }
        QCOMPARE(rows,
            (QStringList {"q1 Selected call 1 of 2 completed", "q4 Earlier call 1 of 1 completed",
                "missing-2024-3 Earlier call Missing source",
                "missing-2024-2 Earlier call Missing source",
                "missing-2024-1 Earlier call Missing source",
                "missing-2023-4 Earlier call Missing source",
                "missing-2023-3 Earlier call Missing source",
                "missing-2023-2 Earlier call Missing source", "old Earlier call Awaiting plan",
                "fin Financial record Awaiting plan"}));
        // A quarter outside 1-4 makes no placeholders (and no negative arithmetic).
        QCOMPARE(rg::displaySources(given, 2025, 0).size(), std::size_t(4));
        QCOMPARE(rg::displaySources(given, 2025, 5).size(), std::size_t(4));
    }

    void wideFromThresholdByRounds()
    {
        // The threshold is inclusive and grows with the rounds: 760 is enough for two, while four
        // need 912. With no rounds at all, 760 still suffices.
        QVERIFY(rg::isWide(760, 2));
        QVERIFY(!rg::isWide(759, 2));
        QVERIFY(rg::isWide(912, 4));
        QVERIFY(!rg::isWide(911, 4));
        QVERIFY(rg::isWide(760, 0));
    }

    // Rows taller than a fresh widget's default box: the curves reach the last of them.
    void graphJoinsCoverTheWholeArea()
    {
        json::Array sources;
        json::Array tasks;
        for (int s = 0; s < 8; ++s) {
            const std::string id = "src-" + std::to_string(s);
            sources.push_back(json::Object {{"id", id}, {"kind", "transcript"},
                {"title", "Call " + std::to_string(s)}, {"year", 2026}, {"quarter", 3}});
            for (int c = 0; c < 30; ++c)
                tasks.push_back(json::Object {{"id", id + "-" + std::to_string(c)},
                    {"phase", "extraction"}, {"source_id", id}, {"chunk_index", c}});
            tasks.push_back(json::Object {{"id", id + "-r1"}, {"phase", "compaction"},
                {"source_id", id}, {"round", 1}, {"dependencies", json::Array {}}});
        }
        // Declared before the graph, so it is destroyed after it.
        ManualClock clock;
        ResearchProgressGraph graph(clock);
        graph.resize(1240, 600);
        graph.setInputs({json::Object {{"tasks", tasks}}, sources, 2026, 3, 1, {}});
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        QVERIFY(graph.isWideLayout());
        QWidget *area = graph.graphArea();
        // Qt gives a widget that was never sized a height of 480. Unless the area is taller, the
        // geometry check below could pass without the curves having been resized.
        QVERIFY(area->height() > 480);
        // Retries while events are processed, because the overlay may get its final geometry after
        // the window is exposed. The lookup depends on the object name of the overlay.
        QTRY_COMPARE(area->findChild<QWidget *>("research-graph-joins")->geometry(), area->rect());
    }

    // An update redraws only the curves whose colour changed; the curves must look as a
    // graph built for the new states draws them.
    void graphCurvesAfterUpdatesMatchAFreshBuild()
    {
        const auto curves = [](ResearchProgressGraph &graph) {
            // These graphs are never shown, so no show event lays them out. Activating the layout
            // puts the graph area at its real size before the grab.
            graph.layout()->activate();
            return graph.graphArea()
                ->findChild<QWidget *>("research-graph-joins")
                ->grab()
                .toImage();
        };
        ManualClock clock;
        ResearchProgressGraph updated(clock);
        updated.resize(1240, 700);
        updated.setInputs(graphRun({}));
        QVERIFY(updated.isWideLayout());
        // The image is dropped on purpose: the grab makes the curves paint their first state, so
        // the loop below tests updates to curves already drawn.
        curves(updated);
        // Each entry is the full set of completed tasks, not an addition to the one before. Task
        // s0c0 is completed in the first step and queued again in the second, so colours must
        // change in both directions, and the last step returns everything to queued.
        for (const QStringList &completed : graphSteps) {
            updated.setInputs(graphRun(completed));
            ResearchProgressGraph fresh(clock);
            fresh.resize(1240, 700);
            fresh.setInputs(graphRun(completed));
            // Size, clock and inputs are the same for both graphs, which leaves the history of
            // updates as the one difference between the images.
            QCOMPARE(curves(updated), curves(fresh));
        }
    }

    // On screen an update repaints only where curves changed colour: the window then shows what
    // a whole paint of the graph shows.
    void graphOnScreenAfterUpdatesMatchesAWholePaint()
    {
        ManualClock clock;
        ResearchProgressGraph graph(clock);
        graph.resize(1240, 700);
        graph.setInputs(graphRun({}));
        graph.show();
        QVERIFY(QTest::qWaitForWindowExposed(&graph));
        const auto onScreen = [&graph] {
            // Lets the pending repaints reach the window before its pixels are read.
            QCoreApplication::processEvents();
            return graph.screen()
                ->grabWindow(graph.winId())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        for (const QStringList &completed : graphSteps) {
            graph.setInputs(graphRun(completed));
            // Read from the screen before grab() renders the graph in full, so the whole paint
            // cannot stand in for the partial one. Both images are brought to one format, as
            // images of different formats do not compare equal.
            const QImage shown = onScreen();
            QCOMPARE(shown, graph.grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }

    void countsAndClock()
    {
        QStringList texts;
        for (const rg::CountItem &item :
            rg::countItems(viewJson(R"({"total":10,"completed":4,"running":3})")))
            texts << item.text;
        // Waiting is not worked out from the rest: 10 less 4 and 3 would leave 3, yet without a
        // count of its own it shows 0.
        QCOMPARE(texts, (QStringList {"Completed 4 of 10", "Reading 3", "Waiting 0"}));
        texts.clear();
        for (const rg::CountItem &item :
            rg::countItems(viewJson(R"({"correcting":1,"failed":2,"canceled":1})")))
            texts << item.text;
        // Skips the three items that are present in any case. The others appear when their counts
        // are given, as the first list shows by leaving them out.
        QCOMPARE(texts.mid(3), (QStringList {"Checking 1", "Failed 2", "Canceled 1"}));

        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        // Minutes do not roll over into hours: 1 h 40 min 5 s reads 100:05. The finish time is
        // used here, not now, which is twenty minutes later.
        QCOMPARE(rg::elapsedText(viewJson(R"({"started_at":"2025-03-01T10:00:00Z",
            "finished_at":"2025-03-01T11:40:05Z"})"),
                     now),
            QStringLiteral("Elapsed 100:05"));
        QCOMPARE(rg::elapsedText(viewJson(R"({"started_at":"2025-03-01T11:59:30Z"})"), now),
            QStringLiteral("Elapsed 00:30"));
        // The start is ten minutes after now and the finish cannot be read, so the difference must
        // not show as a negative time.
        QCOMPARE(rg::elapsedText(viewJson(R"({"started_at":"2025-03-01T12:10:00Z",
            "finished_at":"soon"})"),
                     now),
            QStringLiteral("Elapsed 00:00"));
        QCOMPARE(rg::elapsedText(viewJson(R"({"started_at":"yesterday"})"), now),
            QStringLiteral("Elapsed —"));
    }

    void taskLabelsAndReasons()
    {
        // Batch and chunk indexes count from zero and are shown from one, while the round is shown
        // as given.
        QCOMPARE(rg::taskLabel(viewJson(R"({"phase":"compaction","round":1,"batch_index":0})")),
            QStringLiteral("Round 1, batch 1"));
        QCOMPARE(rg::taskLabel(viewJson(R"({"phase":"extraction","chunk_index":0})")),
            QStringLiteral("Chunk 1"));
        // An unknown phase is labelled like a chunk, and a missing index counts as 0.
        QCOMPARE(rg::taskLabel(viewJson(R"({"phase":"mystery"})")), QStringLiteral("Chunk 1"));
        QCOMPARE(rg::reasonLabel("quota_cooldown"), QStringLiteral("Provider cooldown"));
        QCOMPARE(rg::reasonLabel("generation_error"), QStringLiteral("Generation failed"));
        QCOMPARE(rg::reasonLabel("unknown"), QString());
        QCOMPARE(rg::stateLook("weird").label, QStringLiteral("Queued"));
        QCOMPARE(rg::reportStatus(tr::text(rg::reportTask({}), "state")),
            QStringLiteral("Awaits evidence"));
        const json::Object waiting = viewJson(R"({"state":"waiting_for_quota",
            "not_before":"2025-03-01T14:05:09Z"})");
        // The expected time is converted to local time here as well, so the test holds in any time
        // zone.
        QCOMPARE(rg::eligibleText(waiting),
            QStringLiteral("Eligible after ")
                + QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC)
                      .toLocalTime()
                      .toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(rg::eligibleText(viewJson(R"({"state":"waiting_for_quota","not_before":"x"})")),
            QString());
    }

    void joinsAndTheirEmphasis()
    {
        const json::Array tasks = viewList(R"([
            {"id":"c1","phase":"extraction","source_id":"s","state":"completed"},
            {"id":"c2","phase":"extraction","source_id":"s","state":"running"},
            {"id":"r1","phase":"compaction","round":1,"dependencies":["c1","c2","ghost"]},
            {"id":"rep","phase":"synthesis","dependencies":["r1"]},
            {"phase":"extraction","source_id":"s"}])");
        // Writes a join as from>to, with @ before a source, + or - for completed, and ! or . for
        // fresh.
        const auto drawn = [](const QList<rg::Join> &joins) {
            QStringList shown;
            for (const rg::Join &join : joins)
                shown << (join.fromSource.isEmpty() ? join.fromTask : u'@' + join.fromSource) + u'>'
                        + join.toTask + (join.completed ? u'+' : u'-') + (join.fresh ? u'!' : u'.');
            return shown;
        };
        // Source joins come first, then the dependencies. A source join takes its completion from
        // the task it leads to, a dependency from the task it starts at. The unknown "ghost" still
        // gives a join, the task without an id gives none, and r1>rep shows that a join can be
        // fresh without being completed.
        const QStringList expected {
            "@s>c1+!", "@s>c2-.", "c1>r1+!", "c2>r1-.", "ghost>r1-.", "r1>rep-!"};
        QCOMPARE(drawn(rg::joins(tasks, {"c1"}, true)), expected);
        // Joins of an earlier input, alike in part, lend their texts and nothing else.
        const json::Array earlierTasks = viewList(R"([
            {"id":"c1","phase":"extraction","source_id":"t","state":"queued"},
            {"id":"c3","phase":"extraction","source_id":"s","state":"completed"},
            {"id":"r1","phase":"compaction","round":1,"dependencies":["c1","c3"]}])");
        // The earlier input also has a join into c1, but from source t and not completed. Taking
        // it over whole would give "@t>c1-" in place of "@s>c1+!".
        QCOMPARE(drawn(rg::joins(tasks, {"c1"}, true, rg::joins(earlierTasks, {"c3"}, false))),
            expected);
        // Both ends must be known, and the second must lie further right: equal x values give no
        // curve, while one unit is enough.
        QVERIFY(!rg::joinDrawn(QPointF(10, 0), QPointF(10, 5)));
        QVERIFY(!rg::joinDrawn(std::nullopt, QPointF(20, 5)));
        QVERIFY(rg::joinDrawn(QPointF(10, 0), QPointF(11, 5)));
    }

    void comparisonSummaries_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("summary");
        // The ratio is multiplied by 100 for display, but the change is taken as percentage points
        // already: 1.2 stays +1.2 pp.
        QTest::newRow("ratio") << R"({"metric":"gross_margin","basis":"qoq","state":"ok",
            "unit":"ratio","value":0.4531,"change":1.2})"
                               << "Gross margin · QoQ  45.3%  (+1.2 pp)";
        // An empty currency shows as a dollar sign, with the minus before it. The change is
        // printed in full, not shortened like the value.
        QTest::newRow("amount by change") << R"({"metric":"free_cash_flow","basis":"yoy",
            "state":"ok","value":-950000,"currency":"","change":-5000})"
                                          << "Free cash flow · YoY  -$950.0K  (-5000.0)";
        QTest::newRow("amount by percent") << R"({"metric":"revenue","basis":"yoy","state":"ok",
            "value":1230000000,"currency":"USD","change_pct":12.5})"
                                           << "Revenue · YoY  $1.23B  (+12.5%)";
        QTest::newRow("missing prior") << R"({"metric":"revenue","basis":"ttm",
            "state":"missing_prior_period"})"
                                       << "Revenue · TTM  missing prior period";
        QTest::newRow("empty state") << R"({"metric":"revenue","basis":"qoq","state":""})"
                                     << "Revenue · QoQ  unavailable";
        // The value must be a JSON number; the text "12" is left out and just the heading remains.
        QTest::newRow("numeric text is no number") << R"({"metric":"x","basis":"qoq",
            "state":"ok","value":"12"})"
                                                   << "X · QoQ";
    }
    void comparisonSummaries()
    {
        QFETCH(QString, row);
        QFETCH(QString, summary);
        QCOMPARE(er::comparisonRowSummary(viewJson(row.toStdString())), summary);
    }

    void compactBounds()
    {
        QCOMPARE(er::compact(999, ""), QStringLiteral("$999"));
        QCOMPARE(er::compact(1000, "USD"), QStringLiteral("$1.0K"));
        // The unit is chosen before rounding: the amount is below 1e12, so it stays in billions,
        // and 999.999999999 then rounds to 1000.00.
        QCOMPARE(er::compact(999999999999.0, ""), QStringLiteral("$1000.00B"));
        QCOMPARE(er::compact(1e12, ""), QStringLiteral("$1.00T"));
        QCOMPARE(er::compact(1e6, "EUR"), QStringLiteral("EUR 1.0M"));
        // Zero takes a plus sign.
        QCOMPARE(er::signedText(0, "%"), QStringLiteral("+0.0%"));
        QCOMPARE(er::signedText(-3.44, " pp"), QStringLiteral("-3.4 pp"));
    }

    void reviewLabels()
    {
        QCOMPARE(er::gapKindLabel("budget"), QStringLiteral("Other gap"));
        QCOMPARE(er::gapKindLabel("no_guidance"), QStringLiteral("No guidance found"));
        QCOMPARE(er::stateFor("mystery").label, QStringLiteral("Unrated"));
        QCOMPARE(er::subtitle(viewJson(R"({"year":2025,"quarter":3})")), QStringLiteral("Q3 2025"));
        // The year must be a number here; unlike the text readers, the subtitle does not accept
        // "2025" as text.
        QVERIFY(!er::subtitle(viewJson(R"({"year":"2025","quarter":3})")));
        // When two rows share an id, the later one wins.
        QCOMPARE(er::rowsById(
                     viewJson(R"({"rows":[{"id":"r1","metric":"a"},{"id":"r1","metric":"b"}]})"))
                     .value("r1")
                     .at("metric"),
            "b");
        // References are trimmed, empty and null ones are dropped, and the number 2 becomes text.
        QCOMPARE(er::refs(viewJson(R"({"comparison_refs":[" r1 ","",null,2]})")),
            (QStringList {"r1", "2"}));
        QCOMPARE(er::periodLine(viewJson(R"({"due_period":"Q4"})")), QStringLiteral("Due Q4"));
        QVERIFY(!er::guidanceIsWide(719));
        QVERIFY(er::guidanceIsWide(720));
    }

    void coverageChips()
    {
        QCOMPARE(ec::kindLabel("filing"), QStringLiteral("Periodic filing"));
        // An unknown kind is shown as it stands, whereas an unknown state falls back to the look
        // of a missing source.
        QCOMPARE(ec::kindLabel("segment_data"), QStringLiteral("segment_data"));
        QCOMPARE(ec::stateStyle("unindexed").label, QStringLiteral("Not indexed"));
        QCOMPARE(ec::stateStyle("stale").label, QStringLiteral("Missing"));
        // Compares addresses: the style points at the shared colour and does not hold a copy.
        QVERIFY(ec::stateStyle("stale").color == &negative);
        const json::Object answer = viewJson(R"({"aligned":"false","period_end":"2025-06-28",
            "sources":[{"kind":"filing","state":"unindexed","reason":"Filing not parsed yet"},7]})");
        // The text "false" is not the boolean false, so this answer still counts as aligned.
        QVERIFY(ec::aligned(answer));
        QVERIFY(!ec::aligned(viewJson(R"({"aligned":false})")));
        QCOMPARE(ec::title(answer, 2025, 3),
            QStringLiteral("Sources for 2025 Q3 · period ended 2025-06-28"));
        // The bare 7 among the sources is skipped and adds no line.
        QCOMPARE(ec::reasonLines(answer), QStringList {"Periodic filing: Filing not parsed yet"});
    }

    void layoutThresholds()
    {
        QCOMPARE(gradeCardWidth(559), 559);
        // From 560 on, two cards share the width: 2 × 274 is 548, which leaves 12 between them.
        QCOMPARE(gradeCardWidth(560), 274);
        // A distance of 71 still counts as near, 72 no longer does.
        QVERIFY(nearLatest(171, 100));
        QVERIFY(!nearLatest(172, 100));
        // The drag is divided by the total and added to the split: 0.66 + 1 is held at 0.74, and
        // 0.66 - 1 at 0.42. A small drag of 100 in 1000 moves 0.5 to 0.6 without meeting either
        // limit.
        QCOMPARE(draggedSplit(0.66, 1000, 1000), 0.74);
        QCOMPARE(draggedSplit(0.66, -1000, 1000), 0.42);
        QCOMPARE(draggedSplit(0.5, 100, 1000), 0.6);
    }
};

ORVEX_TEST_MAIN(ResearchViewsTest)
#include "tst_research_views.moc"
