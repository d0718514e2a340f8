#include "app/ui/sliced_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace orvex {

namespace {

// Each step of a slice lays out at least this many characters more, up to the end of a block.
constexpr int kStepChars = 2000;

// Taller than any window: what is laid out at once.
constexpr qreal kFirstScreen = 2500;

} // namespace

SlicedTextLayout::SlicedTextLayout(QTextDocument &document)
    : QObject(&document), _document(document)
{
    _nextSlice.setSingleShot(true);
    connect(&_nextSlice, &QTimer::timeout, this, [this] {
        layOut(kSlice);
        emit grown();
    });
    _document.documentLayout()->installEventFilter(this);
}

void SlicedTextLayout::refill(const std::function<void()> &fill)
{
    // A document without a page size has no layout to keep up to date.
    _document.setPageSize(QSizeF(0, 0));
    _nextSlice.stop();
    _laidOutTo = 0;
    _height = 0;
    _complete = false;
    fill();
}

bool SlicedTextLayout::laysOutAtOnce() const
{
    return _document.characterCount() <= kAtOnceChars && _document.blockCount() <= kAtOnceBlocks;
}

int SlicedTextLayout::width() const
{
    return qRound(_document.textWidth());
}

void SlicedTextLayout::setWidth(int width)
{
    if (!_document.pageSize().isNull() && _document.textWidth() == width)
        return;
    // Every block is laid out anew, lazily, from the start.
    _document.setTextWidth(width);
    restart();
}

void SlicedTextLayout::restart()
{
    // Without a width there is nothing to lay out yet.
    if (_document.pageSize().isNull())
        return;
    _laidOutTo = 0;
    _height = 0;
    _complete = false;
    // A page's layouts may ask for the height at several widths before they settle: each lays out
    // the first screen at once, the rest follows in slices at the width last set.
    if (laysOutAtOnce())
        layOut(std::chrono::nanoseconds::max());
    else
        layOut(kSlice, kFirstScreen);
}

void SlicedTextLayout::layOut(std::chrono::nanoseconds budget, qreal enoughHeight)
{
    QElapsedTimer spent;
    spent.start();
    QAbstractTextDocumentLayout *layout = _document.documentLayout();
    const int last = _document.characterCount() - 1;
    while (!_complete && _height < enoughHeight
        && std::chrono::nanoseconds(spent.nsecsElapsed()) < budget) {
        // Asking where a block is lays the text out through it.
        const QTextBlock block = _document.findBlock(qMin(last, _laidOutTo + kStepChars));
        _height = layout->blockBoundingRect(block).bottom();
        _laidOutTo = block.position() + block.length();
        _complete = !block.next().isValid();
    }
    if (_complete)
        _height = _document.size().height();
    else
        _nextSlice.start();
}

bool SlicedTextLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer || watched != _document.documentLayout())
        return false;
    // The layout's timers run while it is unfinished, for its next step, and once when it has
    // finished, to report its size. Unfinished, these slices lay the rest out.
    if (!_complete)
        return true;
    // Finished, or laid out anew behind these slices' back: walking over what is laid out already
    // costs nearly nothing.
    restart();
    return !_complete;
}

} // namespace orvex

#include "moc_sliced_text_layout.cpp"
