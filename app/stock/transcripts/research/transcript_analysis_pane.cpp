/*
 * Builds the pane that shows a transcript's research run and keeps its widgets in line with the
 * controller. Everything runs through refresh, which the constructor, the controller's changed
 * signal and a switch between wide and narrow call. It reduces the situation to a key from
 * bodyState and builds a new body only when that key differs from the last one. The header strip
 * and error banner are replaced on each refresh that shows the frame, while graph, report and
 * discussion are updated in place. A completed run is placed by hand in layOutBody: side by side
 * when wide, report with a chat drawer when narrow.
 */
#include "app/stock/transcripts/research/transcript_analysis_pane.h"

#include "app/stock/transcripts/research/earnings_coverage_header.h"
#include "app/stock/transcripts/research/research_discussion.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_report_view.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/stock/transcripts/research/transcript_research_controller.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace orvex {

namespace tr = transcript_research;

namespace {

// Stands in when a run that ended carries no error text of its own.
const QString kFailedRun
    = QStringLiteral("Analysis could not complete. Retry to create a new run.");
const QString kSaved = QStringLiteral("You can close this window. Progress is saved.");

// The grip between report and discussion; dragging it reports the horizontal moves.
class SplitDivider : public QWidget {
public:
    explicit SplitDivider(std::function<void(double dx)> dragged) : _dragged(std::move(dragged))
    {
        setObjectName(QStringLiteral("research-chat-divider"));
        setCursor(Qt::SplitHCursor);
        setFixedWidth(9);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), line());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor grip = muted();
        grip.setAlphaF(0.4f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grip);
        painter.drawRoundedRect(QRectF(3, (height() - 28) / 2.0, 3, 28), 2, 2);
    }
    // Global positions are used because the divider itself moves during a drag, which would shift
    // local coordinates under the pointer.
    void mousePressEvent(QMouseEvent *event) override { _last = event->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double x = event->globalPosition().x();
        // Reports the step since the previous event, not since the press, so the receiver has to
        // add the steps up.
        _dragged(x - _last);
        _last = x;
    }

private:
    std::function<void(double)> _dragged;
    double _last = 0;
};

// The dimming layer under the drawer; a tap closes the drawer.
class Scrim : public QWidget {
public:
    explicit Scrim(std::function<void()> tapped) : _tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("research-chat-scrim"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 66));
    }
    void mouseReleaseEvent(QMouseEvent *) override { _tapped(); }

private:
    std::function<void()> _tapped;
};

// The completed body, which places report, divider, discussion and drawer itself.
class SplitBody : public QWidget {
public:
    explicit SplitBody(std::function<void()> resized) : _resized(std::move(resized)) { }

protected:
    // This widget has no layout, so its children follow a new size only through this callback.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        _resized();
    }

private:
    std::function<void()> _resized;
};

// The equal stretches above and below share the spare height and hold the parts in the vertical
// middle. Adding the parts to the layout makes them children of the box, which then owns them.
QWidget *centredColumn(std::initializer_list<QWidget *> parts, int padding)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addStretch(1);
    for (QWidget *part : parts)
        column->addWidget(part, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

// A fixed-height widget serves as spacing because centredColumn takes nothing but widgets.
QWidget *gap(int height)
{
    auto *space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

StyledText *centredText(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *label = wrappedText(text, style, color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// Turns a move in pixels into a share of the width. At width 1000, a split of 0.5 dragged by 50
// becomes 0.55; dragged by 400 it would be 0.9 and stops at 0.74. The limits leave both columns a
// usable part.
double draggedSplit(double split, double dx, int width)
{
    // Guards the division; the split comes back as it was.
    if (width <= 0)
        return split;
    return std::clamp(split + dx / width, 0.42, 0.74);
}

TranscriptAnalysisPane::TranscriptAnalysisPane(
    OrvexApi &api, const QString &symbol, int year, int quarter, QWidget *parent)
    : QWidget(parent),
      _controller(new TranscriptResearchController(api, symbol, year, quarter, this))
{
    setObjectName(QStringLiteral("transcript-analysis-pane"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    connect(_controller, &TranscriptResearchController::changed, this,
        &TranscriptAnalysisPane::refresh);
    // The scroll position has to be read before the controller applies an event, since new content
    // moves the end of the list. The answer is kept in _nearBefore for the applied handler.
    // Without a discussion it counts as near.
    connect(_controller, &TranscriptResearchController::aboutToApply, this,
        [this] { _nearBefore = !_discussion || _discussion->isNearLatest(); });
    connect(_controller, &TranscriptResearchController::applied, this, [this] {
        if (_discussion)
            _discussion->afterMessage(_nearBefore);
    });
    // After sending, the discussion is told the reader was at the latest message, wherever they
    // had scrolled to.
    connect(_controller, &TranscriptResearchController::sent, this, [this] {
        if (_discussion)
            _discussion->afterMessage(true);
    });
    refresh();
}

// The key names everything that calls for a different set of widgets: the kind of body, the run id
// and, for a completed run, the arrangement. Run 42 gives "completed/42w" when wide and
// "completed/42n" when narrow. rebuildBody picks its branch by the prefix, so the two methods must
// change together.
QString TranscriptAnalysisPane::bodyState() const
{
    const TranscriptResearchController &c = *_controller;
    if (!c.allowed())
        return QStringLiteral("off");
    if (c.loading())
        return QStringLiteral("loading");
    const auto &run = c.run();
    if (!run)
        return QStringLiteral("none");
    const QString id = tr::text(*run, "id");
    if (tr::isCompleted(run))
        return QStringLiteral("completed/") + id + (_wide ? u'w' : u'n');
    // Tested before isActive, so a run that failed but has a progress object keeps its graph
    // instead of the plain "ended/" message.
    const json::Value *progress = run->if_contains("analysis_progress");
    if (progress && progress->is_object())
        return QStringLiteral("progress/") + id;
    return tr::isActive(run) ? QStringLiteral("stage/") + id : QStringLiteral("ended/") + id;
}

// Makes a strip from the controller's present state and never updates it; refreshHeader replaces
// it with a new one instead.
QWidget *TranscriptAnalysisPane::buildHeaderStrip()
{
    const TranscriptResearchController &c = *_controller;
    auto *strip = new FilledBox(&paper, &line);
    strip->setObjectName(QStringLiteral("research-header"));
    auto *flow = new FlowLayout(strip, 12, 8);
    flow->setContentsMargins(10, 10, 10, 11);
    const auto &run = c.run();
    if (run) {
        const QString title = tr::isActive(run) ? QStringLiteral("Analysis in progress")
            : tr::isCompleted(run)              ? QStringLiteral("Completed analysis")
                                                : QStringLiteral("Analysis failed");
        flow->addWidget(new StyledText(title, {13, 600}, &ink));
        QStringList model;
        for (const char *key : {"provider", "model"}) {
            const QString part = tr::text(*run, key);
            if (!part.isEmpty())
                model << part;
        }
        flow->addWidget(new StyledText(model.join(QStringLiteral(" · ")), {11}, &muted));
        auto *status = new StyledText(c.connectionStatus(), {11}, &muted);
        status->setObjectName(QStringLiteral("research-connection"));
        flow->addWidget(status);
    }
    if (c.connectionStatus() == u"Reconnecting") {
        // The strip is the context of the connection, so the handler is dropped together with the
        // strip.
        auto *reconnect = researchButton(
            KitButton::Kind::text, QStringLiteral("Reconnect"), 0,
            [this] { _controller->connectStream(); }, strip);
        reconnect->setObjectName(QStringLiteral("research-reconnect"));
        flow->addWidget(reconnect);
    }
    // `starting` is tested first and so wins over any run still held. The last label covers failed
    // and active runs alike; for an active one the button is disabled below.
    const QString label = c.starting() ? QStringLiteral("Starting…")
        : !run                         ? QStringLiteral("Run analysis")
        : tr::isCompleted(run)         ? QStringLiteral("Run again")
                                       : QStringLiteral("Retry analysis");
    auto *start = researchButton(
        KitButton::Kind::filled, label, 0xEEA9, [this] { _controller->start(); }, strip);
    start->setObjectName(QStringLiteral("research-run"));
    start->setEnabled(!c.starting() && !tr::isActive(run));
    flow->addWidget(start);
    if (tr::isCompleted(run)) {
        // The report text is fetched when the button is pressed, not when the strip is built.
        auto *copy = researchButton(
            KitButton::Kind::outlined, QStringLiteral("Copy report"), 0xEF7F,
            [this] { QGuiApplication::clipboard()->setText(_controller->reportText()); }, strip);
        copy->setObjectName(QStringLiteral("research-copy-report"));
        flow->addWidget(copy);
    }
    return strip;
}

// Has two layers. Off and loading fill the whole column with a fixed message; every other state
// shares a frame of header strip, coverage, error banner and body. It can be called as often as
// needed, because the costly parts are built only when the key changes.
void TranscriptAnalysisPane::refresh()
{
    const TranscriptResearchController &c = *_controller;
    const QString state = bodyState();
    if (state == u"off" || state == u"loading") {
        if (state != _bodyState) {
            clearLayout(_column);
            // With _frame null, the next refresh outside these two states builds the frame afresh.
            _frame = nullptr;
            _coverage = nullptr;
            _body = nullptr;
            if (state == u"off") {
                auto *text = centredText(
                    QStringLiteral("AI research is not enabled for this account."), {13}, &muted);
                _column->addWidget(centredColumn({text}, 24));
            } else {
                _column->addWidget(centredColumn({new ProgressRing(28, 2, &accent)}, 0));
            }
            _bodyState = state;
        }
        return;
    }
    if (!_frame) {
        clearLayout(_column);
        _frame = new QWidget;
        auto *frameColumn = new QVBoxLayout(_frame);
        frameColumn->setContentsMargins(0, 0, 0, 0);
        frameColumn->setSpacing(0);
        // The strip and the empty banner are needed here even though refreshHeader replaces both
        // right away, because it swaps widgets that already sit in the layout.
        _headerStrip = buildHeaderStrip();
        frameColumn->addWidget(_headerStrip);
        _coverage = new EarningsCoverageHeader(c.api(), c.symbol(), c.year(), c.quarter());
        frameColumn->addWidget(_coverage);
        _errorBanner = new QWidget;
        frameColumn->addWidget(_errorBanner);
        _column->addWidget(_frame);
        _frame->setVisible(isVisible());
        // bodyState never returns an empty key, so the comparison below is certain to differ and
        // the new frame gets a body.
        _bodyState.clear();
    }
    refreshHeader();
    if (state != _bodyState) {
        // Stored before the call because rebuildBody reads _bodyState to choose what to build.
        _bodyState = state;
        rebuildBody();
    }
    // Progress within one run leaves the key unchanged, so the graph gets its new inputs here and
    // not through a rebuild.
    if (_graph && c.run()) {
        _graph->setInputs(
            {tr::object(*c.run(), "analysis_progress"), tr::objects(*c.run(), "sources"), c.year(),
                c.quarter(), c.taskRevision(), c.justCompleted()});
    }
    if (_report)
        _report->refresh();
    if (_discussion)
        _discussion->refresh();
}

// Swaps strip and banner in their places in the frame's layout. It needs _frame, _headerStrip and
// _errorBanner to exist, which refresh sees to before calling.
void TranscriptAnalysisPane::refreshHeader()
{
    auto *frameColumn = static_cast<QVBoxLayout *>(_frame->layout());
    QWidget *strip = buildHeaderStrip();
    // replaceWidget hands back the old layout item, which now belongs to the caller. Deleting it
    // frees the item alone, so the old widget is disposed of separately.
    delete frameColumn->replaceWidget(_headerStrip, strip);
    // The old strip may hold the very button whose click is being handled, so it must not be
    // destroyed on the spot.
    discardLater(_headerStrip);
    _headerStrip = strip;

    QWidget *banner = new QWidget;
    if (!_controller->error().isEmpty()) {
        auto *box = new FilledBox(&negativeSurface);
        box->setObjectName(QStringLiteral("research-error"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->addWidget(new SelectableText(_controller->error(), {12}, &negative), 1);
        if (!_controller->run())
            row->addWidget(researchButton(
                KitButton::Kind::text, QStringLiteral("Reload"), 0, [this] { _controller->load(); },
                box));
        banner = box;
    } else {
        // Without an error a widget of no height keeps the slot, so the next refresh has something
        // to replace.
        banner->setFixedHeight(0);
    }
    delete frameColumn->replaceWidget(_errorBanner, banner);
    discardLater(_errorBanner);
    _errorBanner = banner;
}

void TranscriptAnalysisPane::rebuildBody()
{
    auto *frameColumn = static_cast<QVBoxLayout *>(_frame->layout());
    discardLater(_body);
    // These point into the old body. Each branch below sets only the ones it creates, and refresh
    // and layOutBody use null to tell which parts are present.
    _report = nullptr;
    _discussion = nullptr;
    _graph = nullptr;
    _divider = nullptr;
    _scrim = nullptr;
    _drawer = nullptr;
    const auto &run = _controller->run();
    if (!run) {
        auto *icon = new IconGlyph(researchIcon(0xEEAF), 28, &accent);
        auto *title
            = new StyledText(QStringLiteral("Review this call in context"), {15, 600}, &ink);
        auto *text = centredText(
            QStringLiteral("Run analysis to compare guidance, execution, earnings quality, capital "
                           "allocation and candor across eight fiscal-quarter slots.\n\nOpening "
                           "this tab only reads saved research."),
            {13, 400, 0, 1.6}, &muted);
        text->setMaximumWidth(560);
        _body = centredColumn({icon, gap(14), title, gap(10), text}, 24);
    } else if (_bodyState.startsWith(u"progress/")) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(0);
        _graph = new ResearchProgressGraph(_controller->api().clock());
        column->addWidget(_graph);
        column->addSpacing(12);
        const bool active = tr::isActive(run);
        const QString error = tr::text(*run, "error");
        // An active run shows the note that progress is saved. One that has ended shows its own
        // error, or the general failure text when that is empty.
        column->addWidget(wrappedText(active ? kSaved
                : error.isEmpty()            ? kFailedRun
                                             : error,
            {12}, active ? &muted : &negative));
        column->addStretch(1);
        scroll->setWidget(content);
        _body = scroll;
    } else if (_bodyState.startsWith(u"stage/")) {
        const QString stage = tr::text(*run, "stage");
        // Before the run names a stage its status is shown, for example "queued".
        _body = centredColumn(
            {new IconGlyph(researchIcon(0xE327), 28, &accent), gap(14),
                new StyledText(stage.isEmpty() ? tr::text(*run, "status") : stage, {15, 600}, &ink),
                gap(8), new StyledText(kSaved, {12}, &muted)},
            0);
    } else if (_bodyState.startsWith(u"ended/")) {
        const QString error = tr::text(*run, "error");
        _body = centredColumn(
            {new SelectableText(error.isEmpty() ? kFailedRun : error, {13}, &negative)}, 12);
    } else {
        // The parts below are made children of the body, so they go with it when the body is
        // discarded.
        _body = new SplitBody([this] { layOutBody(); });
        _report = new ResearchReportView(*_controller, _body);
        // The discussion knows a source only by id, so the id is wrapped as a minimal citation for
        // the report to open. The report is looked up at the time of the call.
        const auto openSource = [this](const QString &id) {
            if (_report)
                _report->openSource(json::Object {{"source_id", json::toStdString(id)}});
        };
        if (_wide) {
            _divider = new SplitDivider([this](double dx) {
                // The body's width is read anew at each move; without a body it is 0 and
                // draggedSplit leaves the split alone.
                setSplit(draggedSplit(_split, dx, _body ? _body->width() : 0));
            });
            // No layout will adopt the divider, so it has to be given its parent by hand.
            _divider->setParent(_body);
            _discussion = new ResearchDiscussion(*_controller, false, openSource, nullptr, _body);
        } else {
            auto *open = researchButton(
                KitButton::Kind::outlined, QStringLiteral("Open chat"), 0xE155,
                [this] { setChatOpen(true); }, _body);
            open->setObjectName(QStringLiteral("research-open-chat"));
            open->setParent(_body);
            _scrim = new Scrim([this] { setChatOpen(false); });
            _scrim->setParent(_body);
            _discussion = new ResearchDiscussion(
                *_controller, true, openSource, [this] { setChatOpen(false); }, _body);
            // In the narrow arrangement drawer and discussion are one widget: refresh updates it
            // through _discussion, and layOutBody places and shows it through _drawer.
            _drawer = _discussion;
        }
    }
    frameColumn->addWidget(_body, 1);
    _body->setVisible(isVisible());
    // Gives the new children their first geometry. For bodies without a report it returns at once,
    // as those have layouts of their own.
    layOutBody();
}

void TranscriptAnalysisPane::layOutBody()
{
    if (!_body || !_report)
        return;
    const QRect area = _body->rect();
    const int width = area.width();
    if (_wide) {
        // The discussion takes what is left after rounding down, so no gap appears. At width 1010
        // and split 0.5 the report gets 500, the divider 9 and the discussion 501.
        const int reportWidth = int((width - 9) * _split);
        _report->setGeometry(0, 0, reportWidth, area.height());
        if (_divider)
            _divider->setGeometry(reportWidth, 0, 9, area.height());
        if (_discussion)
            _discussion->setGeometry(reportWidth + 9, 0, width - reportWidth - 9, area.height());
        return;
    }
    // No member is kept for this button, so it is found by the object name that rebuildBody gives
    // it.
    auto *open = _body->findChild<QWidget *>(QStringLiteral("research-open-chat"));
    const QSize button = open ? open->sizeHint() : QSize();
    // The button sits 8 below the top edge and the report starts where it ends: a button 32 high
    // gives 40.
    const int top = button.height() + 8;
    if (open)
        open->setGeometry(width - 16 - button.width(), 8, button.width(), button.height());
    _report->setGeometry(0, top, width, area.height() - top);
    if (_scrim) {
        _scrim->setGeometry(area);
        _scrim->setVisible(_chatOpen);
        // The order of the raises matters: first the scrim over report and button, then the drawer
        // over the scrim. Reversed, the scrim would cover the chat and take its clicks.
        _scrim->raise();
    }
    if (_drawer) {
        // At width 800 the drawer starts at 360; at 400 it covers the full width.
        const int drawerWidth = std::min(440, width);
        _drawer->setGeometry(width - drawerWidth, 0, drawerWidth, area.height());
        _drawer->setVisible(_chatOpen);
        _drawer->raise();
    }
}

// Takes the split as given; the limits are applied in draggedSplit. The value lives in the pane,
// so it outlasts a rebuilt body.
void TranscriptAnalysisPane::setSplit(double split)
{
    _split = split;
    layOutBody();
}

void TranscriptAnalysisPane::setChatOpen(bool open)
{
    // Read before the layout changes, because showing and resizing the drawer can move the scroll
    // position.
    const bool near = !_discussion || _discussion->isNearLatest();
    _chatOpen = open;
    layOutBody();
    if (open && _discussion)
        _discussion->afterMessage(near);
}

void TranscriptAnalysisPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kResearchSplitWidth;
    // Crossing the threshold changes the key of a completed run, so refresh rebuilds its body in
    // the other arrangement. Other bodies keep their key and widgets.
    if (wide != _wide) {
        _wide = wide;
        refresh();
    }
    layOutBody();
}

} // namespace orvex

#include "moc_transcript_analysis_pane.cpp"
