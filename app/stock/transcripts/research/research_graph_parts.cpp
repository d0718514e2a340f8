/*
 * Draws the pieces of the progress graph: the marks of tasks, the rows of sources and the curves
 * that join them. The graph hands tasks to the marks, and ResearchMarkField paints their cached
 * faces in one pass. ResearchJoinLayer keeps its curves in an image, the sheet, with a list of the
 * strokes and holes it was drawn from. Each paint works these out anew from the graph, redraws the
 * areas that differ and copies the sheet to the screen. Pulse and flash values come from the
 * graph, so marks and curves animate together.
 */
#include "app/stock/transcripts/research/research_graph_parts.h"

#include "app/stock/transcripts/research/research_graph_view.h"
#include "app/stock/transcripts/research/research_progress_graph.h"
#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/ui/box_painting.h"
#include "app/ui/material_icons.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegion>

#include <algorithm>

namespace orvex {

namespace tr = transcript_research;
namespace rg = research_graph;

namespace {

// Scales the alpha the colour already has: a colour at 0.5 with an alpha of 0.4 ends at 0.2.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0) * color.alphaF()));
    return color;
}

// A mark's square in its colours, drawn once per look and copied for every mark that shares it:
// hundreds of marks show a handful of looks.
QPixmap markFace(int size, qreal ratio, const QColor &fill, const QColor &border,
    const QColor &color, char32_t icon)
{
    // Everything that changes the pixels must be in the key, or marks would share a wrong face.
    // That includes the ratio, as a 28 pixel mark needs 56 device pixels at ratio 2.
    const QString key = QStringLiteral("research-mark/%1/%2/%3/%4/%5/%6")
                            .arg(size)
                            .arg(ratio)
                            .arg(quint64(fill.rgba64()))
                            .arg(quint64(border.rgba64()))
                            .arg(quint64(color.rgba64()))
                            .arg(quint32(icon));
    QPixmap face;
    if (QPixmapCache::find(key, &face))
        return face;
    face = QPixmap(QSize(size, size) * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect square(0, 0, size, size);
    const bool report = size > 24;
    paintBox(painter, QRectF(square), fill, border, report ? 4 : 3);
    painter.setFont(materialIconFont(report ? 16 : 13));
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, materialGlyph(researchIcon(icon)));
    // The painter must let go of the pixmap before the cache takes a copy of it. An entry the
    // cache later drops is simply drawn again.
    painter.end();
    QPixmapCache::insert(key, face);
    return face;
}

// Grows overlapping areas into one until none overlap, so that no pixel is redrawn twice.
QList<QRect> coveringAreas(QList<QRect> areas)
{
    // A grown area can reach one already passed over, so passes repeat until one merges nothing.
    // With x ranges 0-9, 5-24 and 20-29 on one row, the first pass skips the third and takes the
    // second, and the next pass takes the third.
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype i = 0; i < areas.size(); ++i) {
            // j runs down from the end and stays above i, so taking an element out shifts neither
            // areas[i] nor the ones still to be tested.
            for (qsizetype j = areas.size() - 1; j > i; --j) {
                if (areas[i].intersects(areas[j])) {
                    areas[i] |= areas.takeAt(j);
                    merged = true;
                }
            }
        }
    }
    return areas;
}

} // namespace

ResearchMark::ResearchMark(ResearchProgressGraph &graph, const json::Object &task, int size)
    : _graph(graph), _size(size)
{
    setFixedSize(size, size);
    setTask(task);
}

bool ResearchMark::busy() const
{
    return rg::isBusyState(_state);
}

// A mark has to stay with one task: another task in the same state would return early and leave
// the old id and label. The empty tooltip marks the first call, which must go through even when
// the state is empty too.
void ResearchMark::setTask(const json::Object &task)
{
    // The graph hands every mark its task on each update; most keep their state.
    if (!toolTip().isEmpty() && tr::textIs(task, "state", _state))
        return;
    _id = tr::text(task, "id");
    _state = tr::text(task, "state");
    const QString label = rg::taskLabel(task);
    const QString stateLabel = rg::stateLook(_state).label;
    setToolTip(label + QStringLiteral(": ") + stateLabel);
    setAccessibleName(label + QStringLiteral(", ") + stateLabel);
    update();
}

// Returns the pixmap for the current state and animation values, made again only when the look
// differs from the last one. A pulse of 0.5 gives a busy mark a fill alpha of 0.11. A flash fades
// from 0.24 at 1 towards 0.08, the resting value of a completed mark, so it ends without a jump.
const QPixmap &ResearchMark::face(qreal ratio)
{
    const rg::StateLook look = rg::stateLook(_state);
    const qreal flash = _graph.inputs().completedNow.contains(_id) ? _graph.flashValue() : 0.0;
    qreal alpha = 0.025;
    if (busy())
        alpha = 0.08 + 0.06 * _graph.pulseValue();
    else if (flash > 0)
        alpha = 0.08 + 0.16 * flash;
    else if (_state == u"completed")
        alpha = 0.08;
    const QColor color = look.color();
    // The ratio is part of the look, so a move to a screen with another scale renews the face.
    const Look now {
        withAlpha(color, alpha), withAlpha(color, busy() ? 0.7 : 0.3), color, look.icon, ratio};
    if (_face.isNull() || !(now == _look)) {
        _face = markFace(_size, now.ratio, now.fill, now.border, now.color, now.icon);
        _look = now;
    }
    return _face;
}

void ResearchMarkField::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // Only direct children are visited, so each mark's position is already in this widget's
    // coordinates. Marks outside the exposed region are skipped, which keeps the repaint of one
    // pulsing mark cheap.
    for (QObject *child : children()) {
        auto *mark = qobject_cast<ResearchMark *>(child);
        if (mark && !mark->isHidden() && event->region().intersects(mark->geometry()))
            painter.drawPixmap(mark->pos(), mark->face(ratio));
    }
}

// Whether the row can be used is settled here: a disabled one takes no focus and so receives no
// keys.
ResearchSourceRow::ResearchSourceRow(bool enabled, std::function<void()> toggle)
    : _toggle(std::move(toggle))
{
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ResearchSourceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool focused = hasFocus();
    if (focused)
        painter.fillRect(rect(), faintTeal());
    // Filling with transparent changes nothing in the default mode, so an unfocused row shows no
    // bar at its left edge.
    painter.fillRect(QRect(0, 0, 2, height()), focused ? accent() : QColor(Qt::transparent));
    painter.fillRect(QRect(0, height() - 1, width(), 1), line());
}

void ResearchSourceRow::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled() && event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        _toggle();
        return;
    }
    // Other buttons go to the base class, which ignores the event so that it can reach the parent.
    QWidget::mousePressEvent(event);
}

void ResearchSourceRow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        _toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResearchSourceRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // paintEvent() depends on hasFocus(), so gaining or losing focus has to repaint the row.
    update();
}

void ResearchSourceRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The layer covers its area exactly, so positions mapped to the area are also positions in the
// layer. It lets the mouse through to the marks.
ResearchJoinLayer::ResearchJoinLayer(ResearchProgressGraph &graph, QWidget *area)
    : QWidget(area), _graph(graph)
{
    setObjectName(QStringLiteral("research-graph-joins"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(area->rect());
    area->installEventFilter(this);
}

bool ResearchJoinLayer::eventFilter(QObject *watched, QEvent *event)
{
    // The area grows after the layer is made, when its layout first runs.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is passed on unconsumed, so the area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// The curve's control points lie within the box of its two ends, so that box plus the margin holds
// the whole stroke. The margin also gives a level join a height: from (10, 20) to (50, 20) at
// width 1 it reaches from (8, 18) to (52, 22), where a bare box would be empty and intersect
// nothing.
ResearchJoinLayer::Stroke::Stroke(QPointF start, QPointF end, const Pen &pen, qsizetype join)
    : start(start),
      end(end),
      pen(pen),
      // Square caps and antialiasing reach past the ends by up to a pen's width.
      reach(QRectF(start, end)
                .normalized()
                .adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1)
                .toAlignedRect()),
      join(join)
{
}

// A fresh join at a reveal of 0.5 gets alpha 0.7 and width 2. At 0 it falls back to the plain pen
// of its state.
ResearchJoinLayer::Pen ResearchJoinLayer::penOf(const rg::Join &join, qreal reveal)
{
    // A join just completed is revealed, wider, while the flash lasts.
    const qreal emphasis = join.fresh ? reveal : 0.0;
    if (emphasis > 0)
        return {withAlpha(accent(), 0.4 + 0.6 * emphasis), 2};
    return {join.completed ? withAlpha(positive(), 0.4) : line(), 1};
}

bool ResearchJoinLayer::shown() const
{
    // Asks about visibility relative to the graph, so a hidden widget in between counts but a
    // hidden graph does not.
    return parentWidget() && parentWidget()->isVisibleTo(&_graph);
}

void ResearchJoinLayer::refresh()
{
    // A change of states recolours curves and moves none: only the curves whose pen changed
    // are repainted. A paint still compares every place and repaints what moved.
    const QList<rg::Join> &joins = _graph.joins();
    const auto sameEnds = [](const rg::Join &a, const rg::Join &b) {
        return a.toTask == b.toTask && a.fromTask == b.fromTask && a.fromSource == b.fromSource;
    };
    if (!std::ranges::equal(joins, _drawnJoins, sameEnds)) {
        update();
        return;
    }
    const qreal reveal = _graph.flashValue();
    // stroke.join is an index into the joins of the last paint. The comparison above has shown
    // that the current list has the same length and order, so it still points to the same join.
    for (const Stroke &stroke : std::as_const(_strokes)) {
        if (!(penOf(joins[stroke.join], reveal) == stroke.pen))
            update(stroke.reach);
    }
}

// Brings the sheet up to date before copying from it, as this also sets _sheetRatio.
void ResearchJoinLayer::paintEvent(QPaintEvent *event)
{
    if (!shown())
        return;
    const QList<QRect> areas = bringSheetUpToDate();
    // What changed outside the asked-for rectangle reaches the screen with the next paint.
    QRegion elsewhere;
    for (const QRect &redrawn : areas)
        elsewhere += redrawn;
    elsewhere -= event->rect();
    // This asks for another paint from within a paint. It does not go on for ever: the sheet is
    // already current, so the next pass finds no changed areas unless something moved again.
    if (!elsewhere.isEmpty())
        update(elsewhere);
    const QRect dirty = event->rect();
    const qreal ratio = _sheetRatio;
    // The sheet counts in device pixels and the widget in logical ones: at ratio 2 the dirty
    // rectangle (10, 10, 20, 20) is read from (20, 20, 40, 40).
    QPainter(this).drawImage(QRectF(dirty), _sheet,
        QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

// Works out all strokes and holes anew, compares them by index with those on the sheet and redraws
// where they differ. Returns the redrawn areas in layer coordinates, empty when nothing changed or
// the layer is not shown.
QList<QRect> ResearchJoinLayer::bringSheetUpToDate()
{
    if (!shown())
        return {};
    QWidget *area = parentWidget();
    const auto boxOf = [area](QWidget *node) -> std::optional<QRectF> {
        if (!node || !node->isVisibleTo(area))
            return std::nullopt;
        return QRectF(node->mapTo(area, QPoint(0, 0)), QSizeF(node->size()));
    };
    // Each node is placed once: most marks end one curve and start another.
    const QHash<QString, QPointer<QWidget>> &taskNodes = _graph.taskNodes();
    QHash<QString, QRectF> taskBoxes;
    taskBoxes.reserve(taskNodes.size());
    // The marks' fills are mostly transparent, so a curve crossing a mark would show. Each hole is
    // one pixel larger on every side: a 28 pixel mark at (100, 40) cuts out (99, 39, 30, 30).
    QList<QRect> holes;
    holes.reserve(taskNodes.size());
    for (auto node = taskNodes.cbegin(); node != taskNodes.cend(); ++node) {
        if (const auto box = boxOf(node.value())) {
            taskBoxes.insert(node.key(), *box);
            holes.append(box->toRect().adjusted(-1, -1, 1, 1));
        }
    }
    // A source without a visible node is remembered as nullopt, so it too is looked up only once.
    QHash<QString, std::optional<QRectF>> sourceBoxes;
    const auto boxFrom = [&](const rg::Join &join) -> std::optional<QRectF> {
        if (join.fromSource.isEmpty()) {
            const auto found = taskBoxes.constFind(join.fromTask);
            return found == taskBoxes.cend() ? std::nullopt : std::optional(*found);
        }
        auto found = sourceBoxes.find(join.fromSource);
        if (found == sourceBoxes.end())
            found = sourceBoxes.insert(join.fromSource, boxOf(_graph.sourceNode(join.fromSource)));
        return *found;
    };
    const QList<rg::Join> &joins = _graph.joins();
    QList<Stroke> strokes;
    strokes.reserve(joins.size());
    const qreal reveal = _graph.flashValue();
    for (qsizetype i = 0; i < joins.size(); ++i) {
        const rg::Join &join = joins[i];
        const auto from = boxFrom(join);
        const auto to = taskBoxes.constFind(join.toTask);
        // Curves run from the right edge of one node to the left edge of the next with a gap of 2:
        // from a 28 pixel mark at (100, 40) to one at (200, 40) the ends are (130, 54) and (198,
        // 54).
        const std::optional<QPointF> start
            = from ? std::optional(QPointF(from->right() + 2, from->center().y())) : std::nullopt;
        const std::optional<QPointF> end = to != taskBoxes.cend()
            ? std::optional(QPointF(to->left() - 2, to->center().y()))
            : std::nullopt;
        // Both ends are dereferenced below, which relies on joinDrawn() turning down a join with a
        // missing end.
        if (!rg::joinDrawn(start, end))
            continue;
        // Skipped joins make strokes and joins differ in index, so each stroke keeps the index of
        // its own join for refresh().
        strokes.append(Stroke(*start, *end, penOf(join, reveal), i));
    }
    _drawnJoins = joins;

    const qreal ratio = devicePixelRatioF();
    QList<QRect> changed;
    // Old and new entries can be paired by index only when their counts match; otherwise all is
    // redrawn. A new image starts with undefined pixels, so the whole rectangle must be marked as
    // changed.
    if (ratio != _sheetRatio || _sheet.size() != size() * ratio || strokes.size() != _strokes.size()
        || holes.size() != _holes.size()) {
        _sheet = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        _sheetRatio = ratio;
        changed.append(rect());
    } else {
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            // The old reach has to be erased and the new one drawn.
            if (!(strokes[i] == _strokes[i]))
                changed << _strokes[i].reach << strokes[i].reach;
        }
        for (qsizetype i = 0; i < holes.size(); ++i) {
            // The old place needs its curves back and the new one needs cutting. The order of
            // holes follows the hash, so a reordering costs extra redrawing but leaves the picture
            // right.
            if (holes[i] != _holes[i])
                changed << _holes[i] << holes[i];
        }
    }
    // Stored before the redraw, which reads both lists from the members.
    _strokes = std::move(strokes);
    _holes = std::move(holes);
    const QList<QRect> areas = coveringAreas(std::move(changed));
    redraw(areas, ratio);
    return areas;
}

void ResearchJoinLayer::redraw(const QList<QRect> &areas, qreal ratio)
{
    // The curves are drawn on the sheet, then the marks' squares are cut out of it: clipping
    // hundreds of curves against hundreds of holes cost more than drawing them. Each area is
    // cleared and gets every curve that reaches it, in order, as a whole redraw would.
    QPainter painter(&_sheet);
    for (const QRect &area : areas) {
        // Rounded outwards to whole device pixels: at ratio 1.5 the area (1, 1, 3, 3) becomes (1,
        // 1, 5, 5). "within" maps this back, so curves that touch only the added pixels are drawn
        // again too.
        const QRect pixels
            = QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect()
            & _sheet.rect();
        if (pixels.isEmpty())
            continue;
        const QRectF within(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
        // Clip and clearing are in device pixels, so the scale left by the previous area has to go
        // first.
        painter.resetTransform();
        painter.setClipRect(pixels);
        // Source mode replaces the pixels; painting transparent over them would leave the old
        // curves standing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(pixels, Qt::transparent);
        painter.scale(ratio, ratio);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Stroke &stroke : std::as_const(_strokes)) {
            if (!within.intersects(stroke.reach))
                continue;
            painter.setPen(QPen(stroke.pen.color, stroke.pen.width));
            // Both control points sit halfway across, so a curve leaves and arrives level: from
            // (130, 54) to (198, 94) they are (164, 54) and (164, 94).
            const qreal middle = (stroke.start.x() + stroke.end.x()) / 2;
            QPainterPath curve(stroke.start);
            curve.cubicTo(
                QPointF(middle, stroke.start.y()), QPointF(middle, stroke.end.y()), stroke.end);
            painter.drawPath(curve);
        }
        // The holes come after the curves, which would otherwise cover them again. Antialiasing is
        // off so that the cuts have hard edges without half-erased pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QRect &hole : std::as_const(_holes)) {
            if (within.intersects(hole))
                painter.fillRect(hole, Qt::transparent);
        }
    }
}

} // namespace orvex

#include "moc_research_graph_parts.cpp"
