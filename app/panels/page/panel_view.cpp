/*
 * Shows one panel tab as a scrolling column of rows, as a single focused widget, or as an empty
 * notice. build() makes the whole canvas and records what it was made from in _builtRows,
 * _builtFocus and _frames; update() compares new inputs with that record and rebuilds everything,
 * replaces single frames or changes them in place. Frame buttons go back out through the callbacks
 * in _inputs, which may call update() before they return. Scrolling to a place is queued until the
 * rows are laid out, and a canvas that is not current reports its page as hidden to its bodies.
 */
#include "app/panels/page/panel_view.h"

#include "app/panels/page/panel_view_layout.h"
#include "app/panels/page/panel_view_time.h"
#include "app/panels/page/panel_widget_frame.h"
#include "app/panels/page/panels_page_icons.h"
#include "app/panels/page/panels_page_view.h"
#include "app/panels/page/panels_scroll_area.h"
#include "app/panels/thesis/thesis_note_editor.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/panels/widgets/panel_widget_body.h"
#include "app/panels/widgets/panel_widget_naming.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/panels/widgets/panels_visibility.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace orvex {

namespace {

constexpr int kCanvasGap = 12;

// Compares order, ids, widths and heights. Only when this holds does a row's index in the new list
// still name the same row widget, which update() relies on.
bool sameRows(const QList<LayoutRow> &a, const QList<LayoutRow> &b)
{
    return std::ranges::equal(a, b, [](const LayoutRow &x, const LayoutRow &y) {
        return x.height == y.height
            && std::ranges::equal(x.items, y.items, [](const LayoutItem &p, const LayoutItem &q) {
                   return p.id == q.id && p.width == q.width;
               });
    });
}

} // namespace

// One row of frames: side by side, or one under another when a frame would be too narrow.
class PanelRowWidget : public QWidget {
public:
    PanelRowWidget(LayoutRow row, QList<QWidget *> frames) : _row(std::move(row)), _frames(frames)
    {
        // A row must have at least one item; the first one's id names it.
        const QString first = _row.items.first().id;
        setObjectName(QStringLiteral("panels-row-") + first);
        setAccessibleName(QStringLiteral("panels-row-") + first);
        _box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _box->setContentsMargins(0, 0, 0, 0);
        _box->setSpacing(kCanvasGap);
        // Frames and items run in parallel: the frame at an index takes its stretch from the item
        // at that index.
        for (qsizetype index = 0; index < _frames.size(); ++index)
            _box->addWidget(_frames.at(index), panelItemFlex(_row.items.at(index)));
        applyWidth(width());
    }

    // Puts `frame` where `old` was; `old` goes.
    void replaceFrame(QWidget *old, QWidget *frame)
    {
        const qsizetype index = _frames.indexOf(old);
        if (index < 0)
            return;
        _frames[index] = frame;
        // replaceWidget() hands back the old layout item, which is ours to delete; the widget
        // itself is not deleted with it.
        delete _box->replaceWidget(old, frame);
        // A click in the old frame may be what led here.
        old->hide();
        old->deleteLater();
        // Forgetting the shape gets applyWidth() past its early return, so the new frame receives
        // the row's height and alignment.
        _stacked.reset();
        applyWidth(width());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        applyWidth(width());
    }
    // A body that loaded may need more room than before.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            applyWidth(width());
        return QWidget::event(event);
    }

private:
    void applyWidth(int width)
    {
        // Stacked, the row needs only its widest frame: the canvas never grows wider than its
        // view for a row, and a row whose frames do not fit side by side stacks instead.
        int sideBySide = kCanvasGap * int(_frames.size() - 1);
        // The widest frame sets the row's minimum width, while the sum of all decides whether they
        // fit in a line.
        int widest = 0;
        for (const QWidget *frame : _frames) {
            const int least = frame->minimumSizeHint().width();
            sideBySide += least;
            widest = std::max(widest, least);
        }
        setMinimumWidth(widest);
        // Frames that need at least 300, 200 and 250 take 750 + 2 * 12 = 774 in a line, so at a
        // width of 700 they stack, and the row's minimum width is 300.
        const bool stacks = panelRowStacks(_row, width) || sideBySide > width;
        const std::optional<int> height = panelRowHeight(_row);
        // What follows depends only on the row and on whether it stacks. Stopping here keeps the
        // resize and layout events, which call this often, from setting off more layout work.
        if (_stacked == stacks)
            return;
        _stacked = stacks;
        _box->setDirection(stacks ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        const QString first = _row.items.first().id;
        setProperty("rowShape",
            (stacks ? QStringLiteral("panels-row-stack-") : QStringLiteral("panels-row-line-"))
                + first);
        for (QWidget *frame : _frames) {
            if (height)
                frame->setFixedHeight(*height);
            // Frames in a line without a set height keep their own heights and line up at the top;
            // otherwise each fills its cell.
            _box->setAlignment(frame, height || stacks ? Qt::Alignment() : Qt::AlignTop);
        }
    }

    LayoutRow _row;
    QList<QWidget *> _frames;
    QBoxLayout *_box;
    // Empty until a shape is applied and after a frame is replaced; empty equals neither true nor
    // false, so the next applyWidth() goes through.
    std::optional<bool> _stacked;
};

// The same JSON record settles it at once; two different records are compared by content, and a
// missing one equals only another missing one.
bool PanelView::FrameShape::sameWidget(const FrameShape &other) const
{
    return widget == other.widget || (widget && other.widget && *widget == *other.widget);
}

// Title and label are left out on purpose: setHeading() can change them on a standing frame, while
// a change in these two needs a new one.
bool PanelView::FrameShape::sameBox(const FrameShape &other) const
{
    return fill == other.fill && moveOptions == other.moveOptions;
}

PanelView::PanelView(PanelViewInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("panel-view-") + _inputs.tab->id());
    if (_inputs.scope) {
        _page = &_inputs.scope->visibility;
        _visibility = new PanelsVisibility(this);
        // The bodies get a scope that follows this canvas's own visibility rather than the page's,
        // so one canvas can be put to rest while another is shown.
        _scope = std::make_unique<PanelsScope>(_inputs.scope->followingVisibility(*_visibility));
        connect(_page, &PanelsVisibility::changed, this, &PanelView::followPage);
        // Before build(), so that bodies made there find the visibility already set.
        followPage();
        // Whether view time is measured is settled here, by the first inputs; a callback that
        // comes with a later update() does not start it.
        if (_inputs.widgetViewed)
            _viewTime = new PanelViewTime(
                _scope->clock, *_visibility, [this] { return onScreen(); },
                [this](const QString &type, qint64 visibleMs) {
                    // Checked again on each report, since update() may have brought inputs without
                    // the callback.
                    if (_inputs.widgetViewed)
                        _inputs.widgetViewed(type, visibleMs);
                },
                this);
    }
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    build();
}

// Defined here, where PanelsScope is a complete type, as the unique_ptr that deletes it requires.
PanelView::~PanelView() = default;

void PanelView::setCurrent(bool current)
{
    _current = current;
    followPage();
}

void PanelView::followPage()
{
    if (!_page)
        return;
    _visibility->setAppActive(_page->appActive());
    // Both must hold: a canvas kept aside stays hidden to its bodies even while the page is
    // visible, and a current one follows the page.
    _visibility->setPageVisible(_current && _page->pageVisible());
}

void PanelView::build()
{
    // Read before _rows is cleared, as the place comes from its scroll bar. A place still waiting
    // to be applied is carried over too.
    const int offset = scrollOffset();
    // These point into the old content, which is about to be deleted, so they are emptied before
    // anything new is registered.
    _frames.clear();
    _rowWidgets.clear();
    _rows = nullptr;
    if (_content) {
        // A click in the old canvas may be what led here.
        _content->hide();
        _content->deleteLater();
    }
    const PanelDocument &document = _inputs.tab->document();
    _builtRows = panelViewRows(document);
    // Stays empty when no focus is asked for, and also when the asked widget is not in the
    // document; update() tells the two apart.
    _builtFocus.reset();
    if (_builtRows.isEmpty()) {
        _content = buildEmpty();
        _layout->addWidget(_content);
        return;
    }
    const auto &widgets = document.widgets();
    const auto focused = _inputs.focusedWidgetId
        ? std::ranges::find(widgets, *_inputs.focusedWidgetId, &PanelWidget::id)
        : widgets.end();
    // A focused widget fills the canvas without a scroll area. _rows stays null, which makes
    // scrollTo() and focusOn() do nothing.
    if (focused != widgets.end()) {
        _builtFocus = focused->id();
        _content = new QWidget;
        _content->setAccessibleName(QStringLiteral("panels-canvas"));
        auto *padded = new QVBoxLayout(_content);
        padded->setContentsMargins(kCanvasGap, kCanvasGap, kCanvasGap, kCanvasGap);
        padded->addWidget(buildFrame(*focused, _builtRows, true));
        _layout->addWidget(_content);
        return;
    }
    _content = buildRows(_builtRows);
    _layout->addWidget(_content);
    // The new scroll area starts at the top, so the old place has to be set again.
    scrollTo(offset);
}

void PanelView::update(PanelViewInputs inputs)
{
    // The same tab record, busy state and focus: every frame is as it was built.
    const bool unchanged = inputs.tab == _inputs.tab && inputs.busy == _inputs.busy
        && inputs.focusedWidgetId == _inputs.focusedWidgetId;
    // Taken even when nothing visible changed, so that the callbacks are the latest ones. The
    // comparison above has to come first, because this overwrites the old values.
    _inputs = std::move(inputs);
    if (unchanged)
        return;
    const PanelDocument &document = _inputs.tab->document();
    const QList<LayoutRow> rows = panelViewRows(document);
    // The focus stands when it is the one built, or when none was built because the asked widget
    // was missing and still is. If "w9" is asked for and absent, the rows stay; once "w9" appears
    // in the document, the canvas is rebuilt.
    const bool focusKept = _inputs.focusedWidgetId == _builtFocus
        || (!_builtFocus && _inputs.focusedWidgetId
            && !document.widgetById(*_inputs.focusedWidgetId));
    if (!focusKept || !sameRows(rows, _builtRows) || rows.isEmpty()) {
        build();
        return;
    }
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const LayoutRow &row = rows.at(index);
        // Must be worked out as build() and buildRows() do, or the shapes would differ and each
        // update would replace frames that could stay.
        const bool fill = _builtFocus.has_value() || panelRowHeight(row).has_value();
        for (const LayoutItem &item : row.items) {
            if (_builtFocus && item.id != *_builtFocus)
                continue;
            const PanelWidget &widget = *document.widgetById(item.id);
            // A copy, since buildFrame() below overwrites the entry under this id while the old
            // frame is still needed for the swap.
            const BuiltFrame built = _frames.value(item.id);
            const FrameShape shape = frameShape(widget, rows, fill);
            // A body that takes its changed widget in place keeps what the user did in it.
            if (built.frame && built.shape.sameBox(shape)
                && (built.shape.sameWidget(shape)
                    || updatePanelWidgetBody(built.frame->body(),
                        {.tab = _inputs.tab, .widget = widget, .fill = fill}))) {
                // The shape check passes over title and label, so they are brought up to date
                // here.
                built.frame->setHeading(shape.title, shape.label);
                // The stored shape is what the next update() compares with and what the frame's
                // actions read their names from.
                _frames[item.id].shape = shape;
                built.frame->setActionsEnabled(!_inputs.busy);
                continue;
            }
            PanelWidgetFrame *frame = buildFrame(widget, rows, fill);
            if (_builtFocus) {
                delete _content->layout()->replaceWidget(built.frame, frame);
                built.frame->hide();
                built.frame->deleteLater();
            } else {
                // The index fits because sameRows() held and _rowWidgets was filled in row order.
                _rowWidgets.at(index)->replaceFrame(built.frame, frame);
            }
        }
    }
}

QWidget *PanelView::buildEmpty()
{
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("panels-empty-panel"));
    auto *column = new QVBoxLayout(empty);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    column->addWidget(new IconGlyph(panels_icons::dashboard, 28, muted), 0, Qt::AlignHCenter);
    column->addWidget(
        new StyledText(QStringLiteral("This panel is empty"), {.size = 14, .weight = 600}, ink), 0,
        Qt::AlignHCenter);
    column->addWidget(new StyledText(QStringLiteral("Widgets you add to it will appear here."),
                          {.size = 13}, muted),
        0, Qt::AlignHCenter);
    return empty;
}

QWidget *PanelView::buildRows(const QList<LayoutRow> &rows)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(kCanvasGap, 16, kCanvasGap, 88);
    column->setSpacing(kCanvasGap);
    const PanelDocument &document = _inputs.tab->document();
    // The note editor needs the scope's API, so a canvas without a scope shows none, even for a
    // thesis panel.
    if (const std::optional<QString> symbol = thesisSymbol(*_inputs.tab); symbol && _scope)
        column->addWidget(new ThesisNoteEditor(_scope->api, *symbol));
    for (const LayoutRow &row : rows) {
        const bool fill = panelRowHeight(row).has_value();
        QList<QWidget *> frames;
        for (const LayoutItem &item : row.items)
            frames.append(buildFrame(*document.widgetById(item.id), rows, fill));
        auto *rowWidget = new PanelRowWidget(row, frames);
        // Appended in the order of `rows`; update() looks row widgets up by that index.
        _rowWidgets.append(rowWidget);
        column->addWidget(rowWidget);
    }
    // Takes the spare height, so that a few short rows stay at the top instead of spreading out.
    column->addStretch(1);
    _rows = panelsScrollArea(QStringLiteral("panels-rows-") + _inputs.tab->id(), list);
    _rows->setAccessibleName(QStringLiteral("panels-canvas"));
    // Connected on each build, since each makes a new scroll area with its own scroll bar.
    if (_viewTime)
        connect(_rows->verticalScrollBar(), &QScrollBar::valueChanged, _viewTime,
            &PanelViewTime::scrolled);
    return _rows;
}

// Gathers what a frame shows and depends on. update() holds it against the stored one to choose
// between keeping, changing and replacing the frame.
PanelView::FrameShape PanelView::frameShape(
    const PanelWidget &widget, const QList<LayoutRow> &rows, bool fill) const
{
    const PanelDocument &document = _inputs.tab->document();
    const QString id = widget.id();
    return {
        .widget = widget.jsonRef(),
        .title = panelWidgetTitle(widget),
        .label = document.layout().placements.value(id).label,
        .fill = fill,
        .moveOptions = panelMoveOptions(rows, id, _inputs.tab->id(), panelFullRowIds(document)),
    };
}

// Makes the frame and registers it under the widget's id, in place of any earlier entry. The
// caller still has to put it into a layout and dispose of the frame it replaces.
PanelWidgetFrame *PanelView::buildFrame(
    const PanelWidget &widget, const QList<LayoutRow> &rows, bool fill)
{
    const QString id = widget.id();
    const FrameShape shape = frameShape(widget, rows, fill);
    const bool focusMode = _inputs.focusedWidgetId == id;
    PanelWidgetFrameInputs frame {
        .widgetId = id,
        .title = shape.title,
        .label = shape.label,
        .fill = fill,
        .focusMode = focusMode,
        .moveOptions = shape.moveOptions,
        .enabled = !_inputs.busy,
        .onAddAnalysis = _inputs.addAnalysis,
        .onToggleFocus =
            [this, id, focusMode] {
                // A copy: the call may bring new inputs to this canvas while it runs.
                const auto setFocusMode = _inputs.setFocusMode;
                // In focus mode the button leaves it by passing none; otherwise it asks for this
                // widget.
                setFocusMode(focusMode ? std::nullopt : std::optional(id));
            },
    };
    // Named as the frame is now: a kept frame may have been renamed since.
    frame.onAction = [this, id](PanelWidgetAction action) {
        const FrameShape now = _frames.value(id).shape;
        // An action with no operation in the frame's present move options does nothing. Of the
        // others, only removal asks first.
        if (auto operation = now.moveOptions.operationFor(action))
            runAction(
                now.title, now.label, std::move(*operation), action == PanelWidgetAction::remove);
    };
    QWidget *body
        = buildPanelWidgetBody(_scope.get(), {.tab = _inputs.tab, .widget = widget, .fill = fill});
    auto *built = new PanelWidgetFrame(std::move(frame), body);
    _frames.insert(id, {built, shape});
    return built;
}

std::optional<PanelCanvasOnScreen> PanelView::onScreen() const
{
    // With rows, the scroll area's viewport is what can be seen; a focused or empty canvas is seen
    // whole.
    const QWidget *viewport = _rows ? _rows->viewport() : _content;
    if (!viewport || !viewport->isVisible() || viewport->size().isEmpty())
        return std::nullopt;
    const auto onScreenRect = [](const QWidget *widget) {
        // Global coordinates put the viewport and the frames, which have different parents, on one
        // scale.
        return QRectF(widget->mapToGlobal(QPoint(0, 0)), QSizeF(widget->size()));
    };
    PanelCanvasOnScreen canvas {.viewport = onScreenRect(viewport)};
    const PanelDocument &document = _inputs.tab->document();
    for (auto it = _frames.cbegin(); it != _frames.cend(); ++it) {
        const PanelWidget *widget = document.widgetById(it.key());
        const PanelWidgetFrame *frame = it->frame;
        // A frame scrolled out of view still counts as visible to Qt, so it gets a rectangle, one
        // that may lie outside the viewport. Only a hidden or sizeless frame gets none.
        const bool laidOut = frame->isVisible() && !frame->size().isEmpty();
        canvas.frames.append({.widgetId = it.key(),
            .type = widget ? widget->type() : QString(),
            .rect = laidOut ? std::optional(onScreenRect(frame)) : std::nullopt});
    }
    return canvas;
}

int PanelView::scrollOffset() const
{
    // A place asked for but not yet applied wins over the scroll bar, which may still stand at 0
    // in a canvas just built.
    if (_pendingOffset)
        return *_pendingOffset;
    return _rows ? _rows->verticalScrollBar()->value() : 0;
}

void PanelView::scrollTo(int offset)
{
    if (!_rows || offset <= 0)
        return;
    // After the layout has placed the rows, so that the range reaches the offset; until then
    // the offset is still this canvas's place.
    _pendingOffset = offset;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Taking the offset out lets only the first queued call act, with the latest value:
            // after scrollTo(200) and scrollTo(350), the first goes to 350 and the second finds
            // none. A build() in between may also have left no rows to scroll.
            const std::optional<int> offset = std::exchange(_pendingOffset, std::nullopt);
            if (_rows && offset)
                _rows->verticalScrollBar()->setValue(*offset);
        },
        Qt::QueuedConnection);
}

void PanelView::focusOn(const PanelFocusRequest &request)
{
    if (request.tabId != _inputs.tab->id() || !_rows)
        return;
    // An id without a frame yields an empty entry, so a request for a widget not on this canvas
    // ends here.
    PanelWidgetFrame *frame = _frames.value(request.widgetId).frame;
    if (!frame)
        return;
    frame->pulse(request.serial);
    // After the layout has placed the rows.
    QMetaObject::invokeMethod(
        this,
        [this, frame = QPointer<PanelWidgetFrame>(frame)] {
            // The guarded pointer is null if the frame was deleted before this ran. The margin is
            // 4% of the visible height above and below, so 20 in a viewport 500 high.
            if (frame)
                _rows->ensureWidgetVisible(frame, 0, int(_rows->viewport()->height() * 0.04));
        },
        Qt::QueuedConnection);
}

void PanelView::runAction(
    const QString &title, const QString &label, boost::json::object operation, bool confirm)
{
    if (!confirm) {
        // A copy: the workspace's change brings new inputs to this canvas while the call runs.
        const auto run = _inputs.runOperations;
        run(boost::json::array {std::move(operation)});
        return;
    }
    // A widget titled "Rates" with the label "macro" reads "Rates (#macro)"; without a label it is
    // the title alone.
    const QString named = label.isEmpty() ? title : title + QStringLiteral(" (#") + label + u')';
    _confirmation = openConfirmationDialog(this, QStringLiteral("Remove widget?"),
        named
            + QStringLiteral(
                " will be removed from this panel. Its alerts stay active, and you can undo this "
                "right after."),
        QStringLiteral("Remove"), {.icon = panels_icons::deleteForever, .isDestructive = true});
    // The dialog holds on to the operation it was opened with, so what is confirmed is what was
    // asked, even if the canvas is updated meanwhile.
    connect(_confirmation, &ModalOverlay::finished, this,
        [this, operation = std::move(operation)](int answer) {
            _confirmation = nullptr;
            // Any other answer closes the dialog and leaves the panel as it is.
            if (answer == 1) {
                const auto run = _inputs.runOperations;
                run(boost::json::array {operation});
            }
        });
}

} // namespace orvex

#include "moc_panel_view.cpp"
