#pragma once

#include <QObject>
#include <QTimer>
#include <QtNumeric>

#include <chrono>
#include <functional>

class QTextDocument;

namespace orvex {

// Lays a long document out a slice at a time: its start at once, the rest on later turns of the
// event loop in slices of a few milliseconds, so that laying out a long text never holds the
// window. The document's own layout works lazily already, but its steps double until one of them
// lays out most of a long text at once: these slices take their place.
class SlicedTextLayout : public QObject {
    Q_OBJECT

public:
    // Documents up to this many characters and blocks lay out within a few milliseconds: at once.
    // A block costs its layout more than a few characters (a table row is one character).
    static constexpr int kAtOnceChars = 10000;
    static constexpr int kAtOnceBlocks = 500;
    // The time one slice may take before it yields to the event loop.
    static constexpr std::chrono::milliseconds kSlice {6};

    // Lives as long as `document`, which must have no other layout driver of its width.
    explicit SlicedTextLayout(QTextDocument &document);

    // Fills the document without laying it out (every edit of a laid-out document lays it out
    // again): it is laid out once it is given a width.
    void refill(const std::function<void()> &fill);
    // True for a document short enough to be laid out at once.
    bool laysOutAtOnce() const;
    int width() const;
    // Lays the document out anew at `width` unless it is laid out at that width.
    void setWidth(int width);
    // Follows an edit, which the document's layout laid out at once: from the start of the
    // document, over what is laid out already.
    void restart();
    // True once the whole document is laid out at its width.
    bool isComplete() const { return _complete; }
    // The height of the text laid out so far, the whole height once complete.
    qreal height() const { return _height; }

signals:
    // A slice of the text was laid out after the start.
    void grown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lays out the document in order until `budget` has passed, the text laid out is as tall as
    // `enoughHeight` or it is complete.
    void layOut(std::chrono::nanoseconds budget, qreal enoughHeight = qInf());

    QTextDocument &_document;
    QTimer _nextSlice;
    // The layout is done up to this position.
    int _laidOutTo = 0;
    qreal _height = 0;
    bool _complete = false;
};

} // namespace orvex
