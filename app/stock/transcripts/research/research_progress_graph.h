#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/stock/transcripts/research/research_graph_view.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVBoxLayout;
class QVariantAnimation;

namespace orvex {

class ResearchJoinLayer;

// The inputs the pane hands the graph on every change of the run.
struct ResearchGraphInputs {
    json::Object progress;
    json::Array sources;
    int year = 0;
    int quarter = 0;
    int revision = 0;
    QSet<QString> completedNow;
};

// How far the analysis of a run has come: sources with one mark per chunk, a column per
// compaction round and the report node, joined by curves in the wide layout; running marks
// pulse and newly completed ones flash. Source rows expand to list their tasks.
class ORVEX_APP_EXPORT ResearchProgressGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1800;
    static constexpr int kFlashMs = 620;

    explicit ResearchProgressGraph(Clock &clock, QWidget *parent = nullptr);
    ~ResearchProgressGraph() override;

    void setInputs(ResearchGraphInputs inputs);
    const ResearchGraphInputs &inputs() const { return _inputs; }
    // The progress's task objects, read once per input.
    const json::Array &tasks() const { return *_tasks; }
    // The curves' joins of those tasks, worked out once per input when first asked for.
    const QList<research_graph::Join> &joins() const;

    bool isWideLayout() const { return _wide; }
    bool pulsing() const;
    bool flashing() const;
    bool clockRunning() const { return _clock1s != nullptr; }
    // The latest update moved the phase to synthesis.
    bool synthesisStart() const { return _synthesisStart; }
    qreal pulseValue() const;
    // 1 just after a completion, falling to 0 over the flash.
    qreal flashValue() const;
    void toggleSource(const QString &id);
    bool isExpanded(const QString &id) const { return _expanded.contains(id); }
    // The mark of a task and the header of a source, where laid out.
    QWidget *taskNode(const QString &id) const { return _taskNodes.value(id); }
    const QHash<QString, QPointer<QWidget>> &taskNodes() const { return _taskNodes; }
    QWidget *sourceNode(const QString &id) const { return _sourceNodes.value(id); }
    QWidget *graphArea() const { return _graphArea; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    bool wideAtWidth() const;
    // What decides the widgets: rows, tasks, rounds, layout and expansion.
    QByteArray shapeKey() const;
    void updateInPlace();
    void syncClocks();
    QWidget *buildSourceRow(const json::Object &source, const QString &progress,
        const json::Array &tasks, const QList<qint64> &rounds);
    QWidget *buildDetails(const json::Array &tasks);
    QWidget *buildMark(const json::Object &task, int size);
    QWidget *buildReportNode(const json::Array &tasks);
    QWidget *buildCountsLine();
    // The counts and the clock, in the line's texts.
    void fillCountsLine(QWidget *line);
    void repaintMarks();
    void repaintBusyMarks();

    Clock &_clock;
    ResearchGraphInputs _inputs;
    // The progress's own list, or the task objects kept out of a list with other entries.
    const json::Array *_tasks = &_keptTasks;
    json::Array _keptTasks;
    // The sources in the order shown, placeholders included, worked out once per input.
    json::Array _shownSources;
    mutable QList<research_graph::Join> _joinList;
    mutable bool _joinsCurrent = false;
    QString _previousPhase;
    bool _synthesisStart = false;
    bool _wide = false;
    bool _animate = false;
    bool _onScreen = false;
    QSet<QString> _expanded;
    QHash<QString, QPointer<QWidget>> _taskNodes;
    QHash<QString, QPointer<QWidget>> _sourceNodes;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    QWidget *_graphArea = nullptr;
    ResearchJoinLayer *_joins = nullptr;
    QVariantAnimation *_pulse = nullptr;
    QVariantAnimation *_completion = nullptr;
    std::unique_ptr<ClockTimer> _clock1s;
    QString _focusedSource;
    QByteArray _shape;
    QHash<QString, QPointer<StyledText>> _progressLabels;
    QPointer<StyledText> _title;
    QPointer<QWidget> _counts;
    QPointer<StyledText> _reportStatus;
    QPointer<QWidget> _reportMark;
};

} // namespace orvex
