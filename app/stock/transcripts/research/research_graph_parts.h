#pragma once

#include "app/core/json_read.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class ResearchProgressGraph;

// One task's square: its state colour, pulsing while it runs, flashing once it just completed.
class ResearchMark : public QWidget {
    Q_OBJECT
public:
    ResearchMark(ResearchProgressGraph &graph, const json::Object &task, int size);

    void setTask(const json::Object &task);
    const QString &state() const { return _state; }
    bool busy() const;
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ResearchProgressGraph &_graph;
    QString _id;
    QString _state;
    int _size;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ResearchProgressGraph &_graph;
    // Kept between paints: the curves are drawn here before they reach the screen.
    QImage _sheet;
};

} // namespace orvex
