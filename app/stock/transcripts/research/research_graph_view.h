#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/palette.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the research progress graph shows, from the run's progress and sources: rows, labels,
// counts, the clock text, the layout choice and which joins are drawn. No widgets.
namespace orvex::research_graph {

struct StateLook {
    QString label;
    ColorGetter color;
    char32_t icon;
};
ORVEX_APP_EXPORT StateLook stateLook(const QString &state);
// Running or correcting: the task's mark pulses and the clock runs.
ORVEX_APP_EXPORT bool isBusyState(const QString &state);
ORVEX_APP_EXPORT QString taskLabel(const json::Object &task);
// "" for a reason the graph does not know.
ORVEX_APP_EXPORT QString reasonLabel(const QString &reason);
ORVEX_APP_EXPORT QString phaseTitle(const QString &phase);
// The report node's status text for the synthesis task's state.
ORVEX_APP_EXPORT QString reportStatus(const QString &state);
// The first synthesis task, or a queued stand-in without id.
ORVEX_APP_EXPORT json::Object reportTask(const json::Array &tasks);

// The selected call and the seven quarters before it (placeholders where the run has none),
// then other calls, then other sources. A quarter outside 1-4 gives no placeholders.
ORVEX_APP_EXPORT json::Array displaySources(const json::Array &sources, int year, int quarter);
ORVEX_APP_EXPORT QString kindLabel(const json::Object &source);
// For each source: "Missing source", "Awaiting plan" or "<done> of <chunks> completed".
ORVEX_APP_EXPORT QStringList progressLabels(const json::Array &sources, const json::Array &tasks);

// The distinct compaction rounds, ascending.
ORVEX_APP_EXPORT QList<qint64> rounds(const json::Array &tasks);
ORVEX_APP_EXPORT bool isWide(int width, int roundCount);

struct CountItem {
    QString text;
    qreal size;
    int weight;
    ColorGetter color;
};
// The counts line before the clock: always completed, reading and waiting; the rest when above 0.
ORVEX_APP_EXPORT QList<CountItem> countItems(const json::Object &counts);
ORVEX_APP_EXPORT QString elapsedText(const json::Object &progress, const QDateTime &now);
// "Eligible after HH:MM:SS" in local time for a waiting task whose time reads; "" otherwise.
ORVEX_APP_EXPORT QString eligibleText(const json::Object &task);

// One join of the graph, from a node (a source header or a task mark) to a task's mark.
struct Join {
    QString fromSource; // a source id, or ""
    QString fromTask; // a task id, or ""
    QString toTask;
    bool completed = false;
    bool fresh = false;
};
// Every join of the tasks in order: chunk to source, dependency to task. `synthesisStart`
// freshens the joins into the report. The joins of an earlier input lend their texts.
ORVEX_APP_EXPORT QList<Join> joins(const json::Array &tasks, const QSet<QString> &completedNow,
    bool synthesisStart, const QList<Join> &earlier = {});
// Drawn only between two laid-out points running left to right.
ORVEX_APP_EXPORT bool joinDrawn(
    const std::optional<QPointF> &start, const std::optional<QPointF> &end);

} // namespace orvex::research_graph
