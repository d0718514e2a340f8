// The right rail's hot paths. The Log tab of a 500-turn conversation taking one more request
// and its answer (a pending turn, then the settled one), beside building the 500-turn log once;
// and the memo of a 100-widget panel with saved evidence, beside serialising the same evidence
// with Boost.JSON. Counters give the medians and their ratio.
#include "app/panels/memo/memo_export.h"
#include "app/panels/rail/panel_log_tab.h"
#include "bench/bench_timing.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace orvex;
namespace bj = boost::json;

namespace {

// Turns are a minute apart from 09:00, so with 500 of them the last falls at 17:19 the same day,
// before the pending turn of the next morning, and the log stays in time order. The statuses
// repeat every four turns, with half of them applied.
QList<PanelPromptTurn> conversationOf(int turns)
{
    QList<PanelPromptTurn> list;
    const char *const statuses[] {"applied", "clarification", "unsupported", "applied"};
    for (int index = 0; index < turns; ++index)
        list.append({QStringLiteral("turn-%1").arg(index),
            QStringLiteral("add company number %1 to this panel").arg(index),
            QStringLiteral("Added company %1.").arg(index),
            QString::fromLatin1(statuses[index % 4]), {},
            QDateTime(QDate(2024, 1, 2), QTime(9, 0), Qt::UTC).addSecs(index * 60)});
    return list;
}

// Matches the callback that setTurns takes and gives each turn an empty set of actions.
PanelTurnActions noActions(const PanelPromptTurn &, bool)
{
    return {};
}

// The log in a window, as the rail shows it.
struct LogWindow {
    LogWindow()
    {
        window.resize(420, 800);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
        window.show();
    }
    // Must run before the first show(), as the list is null until then. QScrollArea deletes its
    // former widget when given a new one, so pointers to the old list are dead after this call.
    void fresh()
    {
        list = new PanelLogList({});
        scroll->setWidget(list);
    }
    // Forces the layout, delivers posted events and then runs the event loop once, so that a timed
    // call includes the work setTurns puts off.
    void show(const QList<PanelPromptTurn> &turns)
    {
        list->setTurns(turns, now, &noActions);
        window.layout()->activate();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QWidget window;
    QScrollArea *scroll = nullptr;
    PanelLogList *list = nullptr;
    QDateTime now = QDateTime(QDate(2024, 1, 3), QTime(9, 0), Qt::UTC);
};

void submitAndSettleOneMore(benchmark::State &state)
{
    const QList<PanelPromptTurn> history = conversationOf(500);
    PanelPromptTurn pending {QStringLiteral("local-1"), QStringLiteral("add one more"), {},
        QStringLiteral("pending"), {}, QDateTime(QDate(2024, 1, 3), QTime(8, 0), Qt::UTC)};
    // The settled turn keeps the prompt and time of the pending one but has another id, so the log
    // can't match the two by id and has to exchange one row for the other.
    PanelPromptTurn settled = pending;
    settled.id = QStringLiteral("turn-500");
    settled.status = QStringLiteral("applied");
    settled.message = QStringLiteral("Added one more.");
    LogWindow log;
    // The baseline has a window of its own, so building its log leaves the measured one untouched.
    LogWindow baseline;
    std::vector<double> rounds;
    std::vector<double> builds;
    for (auto _ : state) {
        log.fresh();
        // The 500 turns are in place before the timer starts. A round is then two updates, pending
        // and settled, each of 501 turns, and its time is set against a single build of 500.
        log.show(history);
        rounds.push_back(millisecondsOf([&] {
            log.show(history + QList<PanelPromptTurn> {pending});
            log.show(history + QList<PanelPromptTurn> {settled});
        }));
        // The library takes seconds, while the samples are in milliseconds.
        state.SetIterationTime(rounds.back() / 1000);
        baseline.fresh();
        builds.push_back(millisecondsOf([&] { baseline.show(history); }));
        // 500 turns and the settled one. A count of 502 would mean that the pending row had stayed
        // beside it, and the timing would be of the wrong work.
        if (log.list->rowCount() != 501)
            state.SkipWithError("the settled turn did not replace the pending one");
    }
    const double roundMs = median(rounds);
    const double buildMs = median(builds);
    state.counters["median_ms"] = roundMs;
    state.counters["baseline_ms"] = buildMs;
    state.counters["ratio"] = buildMs > 0 ? roundMs / buildMs : 0;
}
BENCHMARK(submitAndSettleOneMore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// 100 widgets of every kind the memo writes, each with a saved evidence object.
struct MemoFixture {
    MemoFixture()
    {
        const char *const types[] {"table", "metric_grid", "company", "stock_chart"};
        for (int index = 0; index < 100; ++index) {
            const std::string id = "w" + std::to_string(index);
            widgets.append(PanelWidget::fromJson(
                bj::object {{"id", id}, {"type", types[index % 4]}, {"title", "Widget " + id}}));
            bj::array rows;
            // The note's line break needs an escape in JSON, and both it and the bar have a
            // meaning in a Markdown table, so neither writer gets by with plain text alone.
            for (int row = 0; row < 8; ++row)
                rows.push_back({{"symbol", "SYM" + std::to_string(row)}, {"price", 100.25 + row},
                    {"change", -0.5 * row}, {"note", "line one\nline | two"}});
            bj::object saved {{"as_of", "2024-01-02T15:00:00Z"}, {"source", "Filings"},
                {"rows", std::move(rows)}, {"summary", {{"count", 8}, {"ok", true}}}};
            // The copy for the memo is taken first, because the next line moves the object away.
            // Both sides thus write the same evidence.
            evidence.insert(QString::fromStdString(id), saved);
            all[id] = std::move(saved);
        }
    }
    QList<PanelWidget> widgets;
    MemoEvidence evidence;
    bj::object all;
};

void memoOfAHundredWidgets(benchmark::State &state)
{
    const MemoFixture fixture;
    // Held outside the lambdas so that the last outputs outlive the timing and their sizes can be
    // reported beside the ratio.
    std::string json;
    QString memo;
    measureAgainst(
        state, [&] { json = bj::serialize(fixture.all); },
        [&] {
            memo = buildMemoMarkdown(QStringLiteral("2024-01-02T15:00:00Z"), fixture.evidence,
                QStringLiteral("Bench"), fixture.widgets);
        });
    state.counters["memo_chars"] = double(memo.size());
    state.counters["json_chars"] = double(json.size());
}
BENCHMARK(memoOfAHundredWidgets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
