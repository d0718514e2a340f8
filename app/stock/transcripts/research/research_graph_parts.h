#pragma once

#include "app/core/json_read.h"
#include "app/stock/transcripts/research/research_graph_view.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class ResearchProgressGraph;

// One task's square: its state colour, pulsing while it runs, flashing once it just completed.
// Its field draws it.
class ResearchMark : public QWidget {
    Q_OBJECT
public:
    ResearchMark(ResearchProgressGraph &graph, const json::Object &task, int size);

    void setTask(const json::Object &task);
    const QString &state() const { return _state; }
    bool busy() const;
    QSize sizeHint() const override { return {_size, _size}; }
    // The square as it looks now.
    const QPixmap &face(qreal ratio);

private:
    // What a face is drawn from.
    struct Look {
        QColor fill;
        QColor border;
        QColor color;
        char32_t icon = 0;
        qreal ratio = 0;
        bool operator==(const Look &) const = default;
    };

    ResearchProgressGraph &_graph;
    QString _id;
    QString _state;
    int _size;
    // The face last painted: most paints show the same look again.
    Look _look;
    QPixmap _face;
};

// Holds marks and draws them with one painter: a painter for each of hundreds of marks cost
// more than drawing their faces. Updating a mark repaints the field beneath it.
class ResearchMarkField : public QWidget {
    Q_OBJECT
protected:
    void paintEvent(QPaintEvent *event) override;
};

// A source row that expands and collapses on a click, Enter or Space, unless its source is
// missing.
class ResearchSourceRow : public QWidget {
    Q_OBJECT
public:
    ResearchSourceRow(bool enabled, std::function<void()> toggle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::function<void()> _toggle;
};

// The curves from sources and tasks to the tasks that join them, drawn over the whole graph
// area and behind the marks.
class ResearchJoinLayer : public QWidget {
    Q_OBJECT
public:
    ResearchJoinLayer(ResearchProgressGraph &graph, QWidget *area);
    // Repaints where a curve or a mark changed since the last look; the marks below the rest
    // of the layer keep their pixels.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Pen {
        QColor color;
        qreal width;
        bool operator==(const Pen &) const = default;
    };
    static Pen penOf(const research_graph::Join &join, qreal reveal);
    // One curve as drawn: its ends and its pen.
    struct Stroke {
        Stroke(QPointF start, QPointF end, const Pen &pen, qsizetype join);
        bool operator==(const Stroke &) const = default;

        QPointF start;
        QPointF end;
        Pen pen;
        // The pixels the curve can touch: its control points lie within the box of its ends.
        QRect reach;
        // Its place among the graph's joins.
        qsizetype join;
    };
    bool shown() const;
    // Brings the sheet up to the curves and marks as they are now; returns the areas redrawn.
    QList<QRect> bringSheetUpToDate();
    void redraw(const QList<QRect> &areas, qreal ratio);

    ResearchProgressGraph &_graph;
    // Kept between paints with the curves and holes last drawn on it, so that a change
    // redraws only the areas where a curve or a mark differs.
    QImage _sheet;
    qreal _sheetRatio = 0;
    QList<Stroke> _strokes;
    QList<research_graph::Join> _drawnJoins;
    QList<QRect> _holes;
};

} // namespace orvex
