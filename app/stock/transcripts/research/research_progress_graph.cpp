/*
 * Shows a research run as a graph of sources, tasks and the final report, and keeps it current.
 * Each input goes through setInputs, which derives the task list and source rows, then compares a
 * key of everything that shapes the layout: a changed key rebuilds the widgets, an equal one only
 * updates texts and marks. The shown tasks are usually a pointer into the stored inputs, so the
 * two must change together. Pulse, flash and the one-second tick are started or halted according
 * to visibility and the run's phase. The join layer reads its curves from joins(), which is
 * computed when first asked for after an input.
 */
#include "app/stock/transcripts/research/research_progress_graph.h"

#include "app/stock/transcripts/research/research_graph_parts.h"
#include "app/stock/transcripts/research/research_graph_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/framed_group.h"
#include "app/ui/reduced_motion.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"

#include <QBoxLayout>
#include <QEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace orvex {

namespace tr = transcript_research;
namespace rg = research_graph;

namespace {

bool isTerminal(const QString &phase)
{
    return phase == u"completed" || phase == u"failed";
}

} // namespace

ResearchProgressGraph::ResearchProgressGraph(Clock &clock, QWidget *parent)
    : QWidget(parent), _clock(clock)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // The test binding moves nothing either.
    _animate = !engine::Engine::isTestBinding() && !reducedMotion();
}

ResearchProgressGraph::~ResearchProgressGraph()
{
    // The tick's callback captures this graph, so it is dropped before the members it works on go.
    _clock1s.reset();
}

qreal ResearchProgressGraph::pulseValue() const
{
    return _pulse && _pulse->state() == QAbstractAnimation::Running
        ? _pulse->currentValue().toReal()
        : 0.0;
}

qreal ResearchProgressGraph::flashValue() const
{
    if (!_animate || !_completion || _completion->state() != QAbstractAnimation::Running)
        return 0.0;
    // The animation runs from 0 to 1 and the flash fades the other way: full at the start, 0.75
    // after a quarter of the run, nothing at the end.
    return 1.0 - _completion->currentValue().toReal();
}

const QList<rg::Join> &ResearchProgressGraph::joins() const
{
    // Computed at most once per input, however often the curves are painted. The stale list is
    // passed in to lend its texts and is replaced only after the new one is complete.
    if (!_joinsCurrent) {
        _joinList = rg::joins(*_tasks, _inputs.completedNow, _synthesisStart, _joinList);
        _joinsCurrent = true;
    }
    return _joinList;
}

bool ResearchProgressGraph::pulsing() const
{
    return _pulse && _pulse->state() == QAbstractAnimation::Running;
}

bool ResearchProgressGraph::flashing() const
{
    return _completion && _completion->state() == QAbstractAnimation::Running;
}

void ResearchProgressGraph::setInputs(ResearchGraphInputs inputs)
{
    // The comparisons with the previous revision and phase must come before the move below, which
    // overwrites the one and empties the other.
    const bool revisionChanged = inputs.revision != _inputs.revision;
    const QString phase = tr::text(inputs.progress, "phase");
    // True for a single input. Compaction at revision 7 followed by synthesis at revision 8 sets
    // it; synthesis at revision 9, or revision 8 given again, clears it.
    _synthesisStart = revisionChanged && _previousPhase != u"synthesis" && phase == u"synthesis";
    _previousPhase = phase;
    _inputs = std::move(inputs);
    // Read in place when every entry is a task object, as the server sends them.
    const json::Value *given = _inputs.progress.if_contains("tasks");
    if (given && given->is_array()
        && std::ranges::all_of(given->get_array(), &json::Value::is_object)) {
        // Points into `_inputs`, so it is taken after the move and holds until the next input
        // replaces it. Copying hundreds of task objects on each update is avoided this way.
        _tasks = &given->get_array();
        _keptTasks.clear();
    } else {
        _keptTasks = tr::objects(_inputs.progress, "tasks");
        _tasks = &_keptTasks;
    }
    // Only marked stale: the old list stays because the next joins() call reuses its texts.
    _joinsCurrent = false;
    _shownSources = rg::displaySources(_inputs.sources, _inputs.year, _inputs.quarter);
    // The same revision given again does not flash a second time, and neither does a change that
    // arrives while the graph is off screen.
    if (_animate && _onScreen && revisionChanged
        && (!_inputs.completedNow.isEmpty() || _synthesisStart)) {
        if (!_completion) {
            _completion = new QVariantAnimation(this);
            _completion->setStartValue(0.0);
            _completion->setEndValue(1.0);
            _completion->setDuration(kFlashMs);
            connect(_completion, &QVariantAnimation::valueChanged, this,
                &ResearchProgressGraph::repaintMarks);
        }
        // Stopping first makes a flash that is still running begin again from full strength for
        // the newly completed tasks.
        _completion->stop();
        _completion->start();
    }
    // The key reads the task pointer and the shown sources, so both have to be set by now.
    const QByteArray shape = shapeKey();
    if (shape != _shape || !_content) {
        rebuild();
    } else {
        updateInPlace();
        // Task states recolour the curves; the clock's tick leaves them as they are.
        if (_joins)
            _joins->refresh();
    }
    // Comes last in either case, since new states or a new phase can end or begin the pulse and
    // the tick.
    syncClocks();
}

// Task states are left out on purpose: a task going from running to completed keeps its key and is
// updated in place, while a new task, a renamed source or a change of layout gives another key.
QByteArray ResearchProgressGraph::shapeKey() const
{
    // Read on every update: texts go in as their bytes, without a copy of their own.
    QByteArray key;
    const auto add = [&key](const json::Object &object, std::string_view field, char end) {
        const json::Value *value = object.if_contains(field);
        if (value && value->is_string())
            key.append(value->get_string().data(), qsizetype(value->get_string().size()));
        else
            key.append(tr::textOf(value).toUtf8());
        // The end character keeps neighbouring fields apart: without it the ids "a" and "bc" would
        // read the same as "ab" and "c".
        key.append(end);
    };
    for (const json::Value &source : _shownSources) {
        add(source.as_object(), "id", '|');
        add(source.as_object(), "title", '\n');
    }
    key.append("#\n");
    for (const json::Value &task : *_tasks) {
        const json::Object &t = task.as_object();
        add(t, "id", '|');
        add(t, "source_id", '|');
        add(t, "phase", '|');
        add(t, "round", '\n');
    }
    QStringList expanded(_expanded.cbegin(), _expanded.cend());
    // The set has no fixed order. Unsorted, the same expanded rows could give different keys and
    // cause needless rebuilds.
    expanded.sort();
    // Expanded rows list every detail of their tasks, so they rebuild on each update.
    key.append(wideAtWidth() ? "wide\n" : "narrow\n");
    key.append(expanded.join(u'\n').toUtf8());
    // With nothing expanded the revision stays out, or every update would rebuild the graph.
    if (!expanded.isEmpty())
        key.append('\n' + QByteArray::number(_inputs.revision));
    return key;
}

void ResearchProgressGraph::toggleSource(const QString &id)
{
    // Removing succeeds only for a source that was expanded, so one call serves both directions.
    if (!_expanded.remove(id))
        _expanded.insert(id);
    // The rebuild replaces the row that was toggled; its id lets the new row take the keyboard
    // focus.
    _focusedSource = id;
    rebuild();
}

bool ResearchProgressGraph::wideAtWidth() const
{
    return rg::isWide(width(), int(rg::rounds(*_tasks).size()));
}

void ResearchProgressGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Widths on the same side of the limit need no new widgets. With two rounds or fewer, going
    // from 759 to 760 pixels rebuilds, and going from 760 to 900 does not.
    if (wideAtWidth() != _wide)
        rebuild();
}

void ResearchProgressGraph::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void ResearchProgressGraph::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set before syncClocks, which decides by it whether anything may run.
    _onScreen = true;
    syncClocks();
}

void ResearchProgressGraph::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _onScreen = false;
    syncClocks();
}

// The one place that decides whether pulse and tick run. It can be called at any time and as often
// as needed, because it starts only what is not running yet.
void ResearchProgressGraph::syncClocks()
{
    const QString phase = tr::text(_inputs.progress, "phase");
    bool busy = false;
    for (const json::Value &task : *_tasks) {
        const QString state = tr::text(task.as_object(), "state");
        busy = busy || rg::isBusyState(state);
    }
    if (_animate && _onScreen && busy && !isTerminal(phase)) {
        if (!_pulse) {
            // One loop rises from 0 to 1 and falls back over two pulse lengths, so it ends where
            // the next begins and repeats without a jump.
            _pulse = new QVariantAnimation(this);
            _pulse->setKeyValueAt(0, 0.0);
            _pulse->setKeyValueAt(0.5, 1.0);
            _pulse->setKeyValueAt(1, 0.0);
            _pulse->setDuration(2 * kPulseMs);
            _pulse->setLoopCount(-1);
            connect(_pulse, &QVariantAnimation::valueChanged, this,
                &ResearchProgressGraph::repaintBusyMarks);
        }
        // A pulse under way is left alone, so frequent updates do not throw the marks back to the
        // start of the beat.
        if (_pulse->state() != QAbstractAnimation::Running)
            _pulse->start();
    } else if (_pulse) {
        _pulse->stop();
    }
    // A paused flash does not count as running, so flashValue() gives 0 and flashing() gives
    // false.
    if ((!_animate || !_onScreen) && _completion)
        _completion->pause();
    const json::Value *started = _inputs.progress.if_contains("started_at");
    // A start time that is absent or null means there is no elapsed time to advance yet.
    if (_onScreen && !isTerminal(phase) && started && !started->is_null()) {
        // Made only when there is none: replacing it on each update would begin the second anew,
        // and updates less than a second apart would hold the tick back.
        if (!_clock1s)
            _clock1s = _clock.repeating(Millis(1000), this, [this] { updateInPlace(); });
    } else {
        _clock1s.reset();
    }
}

void ResearchProgressGraph::repaintBusyMarks()
{
    // Only running marks pulse; the curves and the other marks stay as they are.
    for (const auto &node : std::as_const(_taskNodes)) {
        // The cast gives null for a node that is gone or is not a mark, so both are passed over.
        const auto *mark = qobject_cast<ResearchMark *>(node.data());
        if (mark && mark->busy())
            node->update();
    }
}

void ResearchProgressGraph::repaintMarks()
{
    // Each frame of the flash touches all nodes, and the curves as well, unlike the pulse. In the
    // narrow layout there is no join layer to refresh.
    for (const auto &node : std::as_const(_taskNodes)) {
        if (node)
            node->update();
    }
    if (_joins)
        _joins->refresh();
}

void ResearchProgressGraph::rebuild()
{
    // Sized before its first resize event, the graph takes the layout its width asks for
    // instead of being built again when that event arrives.
    _wide = wideAtWidth();
    // Recorded from the state the widgets are built from, so the next input compares with what is
    // really on screen, after a toggle or resize too.
    _shape = shapeKey();
    const QString focused = _focusedSource;
    discardLater(_content);
    // Everything that points into the old content is emptied together, before building starts, so
    // that a later update cannot write to widgets that were replaced.
    _taskNodes.clear();
    _sourceNodes.clear();
    _progressLabels.clear();
    _joins = nullptr;
    _graphArea = nullptr;
    const json::Array &tasks = *_tasks;
    const QList<qint64> rounds = rg::rounds(tasks);

    auto *card = new FramedGroup(&paper, 4);
    card->setObjectName(QStringLiteral("research-progress-graph"));
    _content = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    _title = new StyledText(rg::phaseTitle(tr::text(_inputs.progress, "phase")), {15, 600}, &ink);
    column->addWidget(_title);
    column->addSpacing(10);
    _counts = buildCountsLine();
    column->addWidget(_counts);
    column->addSpacing(12);

    const json::Array &sources = _shownSources;
    const QStringList progress = rg::progressLabels(sources, tasks);
    auto *area = new QWidget;
    _graphArea = area;
    area->setObjectName(QStringLiteral("research-graph-area"));
    if (_wide) {
        if (!rounds.isEmpty()) {
            auto *combine = new StyledText(QStringLiteral("Combine evidence"), {13, 600}, &ink);
            combine->setAlignment(Qt::AlignRight);
            combine->setContentsMargins(0, 0, 175, 0);
            column->addWidget(combine);
            column->addSpacing(12);
        }
        auto *row = new QHBoxLayout(area);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        auto *heads = new QHBoxLayout;
        heads->setContentsMargins(7, 0, 0, 7);
        heads->setSpacing(0);
        auto *sourcesHead = new StyledText(QStringLiteral("Sources"), {12}, &muted);
        // The heads line up with the rows by width: a fixed source column, an evidence column that
        // takes the rest, and 76 pixels for each round.
        sourcesHead->setFixedWidth(258);
        heads->addWidget(sourcesHead);
        heads->addWidget(new StyledText(QStringLiteral("Evidence"), {12}, &muted), 1);
        for (const qint64 round : rounds) {
            auto *head = new StyledText(QStringLiteral("Round %1").arg(round), {12}, &muted);
            head->setFixedWidth(76);
            heads->addWidget(head);
        }
        rows->addLayout(heads);
        // There is one label for each shown source, in the same order, so one index serves both
        // lists.
        for (qsizetype i = 0; i < progress.size(); ++i)
            rows->addWidget(buildSourceRow(sources[i].as_object(), progress[i], tasks, rounds));
        row->addLayout(rows, 1);
        row->addSpacing(52);
        QWidget *report = buildReportNode(tasks);
        report->setFixedWidth(110);
        row->addWidget(report, 0, Qt::AlignVCenter);
        // Only the wide layout has curves. In the narrow one the pointer stays null, and the code
        // that refreshes or raises the layer tests for that.
        _joins = new ResearchJoinLayer(*this, area);
    } else {
        auto *stack = new QVBoxLayout(area);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(new StyledText(QStringLiteral("Sources and evidence"), {13}, &muted));
        for (qsizetype i = 0; i < progress.size(); ++i)
            stack->addWidget(buildSourceRow(sources[i].as_object(), progress[i], tasks, rounds));
        if (!rounds.isEmpty()) {
            stack->addSpacing(12);
            stack->addWidget(new StyledText(QStringLiteral("Combine evidence"), {15, 600}, &ink));
            for (const qint64 round : rounds) {
                stack->addSpacing(12);
                stack->addWidget(
                    new StyledText(QStringLiteral("Round %1").arg(round), {12}, &muted));
                // With no round columns here, each round gets its own list of details, holding its
                // compaction tasks in their original order.
                json::Array ofRound;
                for (const json::Value &task : tasks) {
                    const json::Object &t = task.as_object();
                    if (tr::text(t, "phase") == u"compaction" && tr::integer(t, "round") == round)
                        ofRound.push_back(task);
                }
                stack->addWidget(buildDetails(ofRound));
            }
        }
        stack->addSpacing(10);
        stack->addWidget(new IconGlyph(researchIcon(0xE5D5), 16, &muted), 0, Qt::AlignHCenter);
        stack->addSpacing(10);
        stack->addWidget(buildReportNode(tasks), 0, Qt::AlignHCenter);
    }
    column->addWidget(area);
    column->addSpacing(12);
    column->addWidget(wrappedText(
        QStringLiteral("Expand a source to inspect its chunks and evidence joins."), {11}, &muted));
    _column->addWidget(card);
    // Raised once the rows and the report are in place, so that none of them covers the curves.
    if (_joins)
        _joins->raise();
    // The row is found by object name, as the widget that had the focus belonged to the old
    // content. If the source is no longer shown, the focus is left alone.
    if (QWidget *row = findChild<QWidget *>(QStringLiteral("research-source-") + focused))
        row->setFocus(Qt::OtherFocusReason);
}

// Runs for an input of unchanged shape and on each tick of the clock. It adds and removes no
// widgets, so focus and layout structure stay as they are.
void ResearchProgressGraph::updateInPlace()
{
    if (!_content)
        return;
    const json::Array &tasks = *_tasks;
    for (const json::Value &task : tasks) {
        const json::Object &t = task.as_object();
        // A task without a mark of its own on screen gives null here and is skipped.
        if (auto *mark = qobject_cast<ResearchMark *>(_taskNodes.value(tr::text(t, "id"))))
            mark->setTask(t);
    }
    const json::Object report = rg::reportTask(tasks);
    if (auto *mark = qobject_cast<ResearchMark *>(_reportMark.data()))
        mark->setTask(report);
    if (_reportStatus)
        _reportStatus->setText(rg::reportStatus(tr::text(report, "state")));
    const QStringList progress = rg::progressLabels(_shownSources, tasks);
    for (qsizetype i = 0; i < progress.size(); ++i) {
        const json::Object &source = _shownSources[i].as_object();
        // Labels are found by source id, and a source without one is passed over. The text is
        // composed anew because the completed count changes with the task states.
        if (StyledText *label = _progressLabels.value(tr::text(source, "id")))
            label->setText(rg::kindLabel(source) + QStringLiteral(" · ") + progress[i]);
    }
    if (_title)
        _title->setText(rg::phaseTitle(tr::text(_inputs.progress, "phase")));
    // Refilled on every call, the tick's included, which is why the tick needs nothing beyond this
    // method.
    if (_counts)
        fillCountsLine(_counts);
}

} // namespace orvex

#include "moc_research_progress_graph.cpp"
