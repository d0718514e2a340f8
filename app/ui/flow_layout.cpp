/*
 * Wraps boxes into runs and positions them. placeInFlow does the arithmetic on plain sizes in two
 * passes: it first cuts the list into index ranges, then gives the boxes of each range their
 * coordinates. FlowLayout feeds it the size hints of its non-empty items. Measuring for
 * heightForWidth and placing for setGeometry both go through arrange, so the height reported for a
 * width matches the rows laid out at that width.
 */
#include "app/ui/flow_layout.h"

#include <QWidget>

namespace orvex {

FlowPlacement placeInFlow(const QList<QSize> &sizes, const QRect &area, int spacing, int runSpacing,
    Qt::Alignment alignment)
{
    // Runs as index ranges into `sizes`.
    QList<std::pair<qsizetype, qsizetype>> runs;
    int runWidth = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int width = sizes[i].width();
        // An item wider than the area still gets a run of its own. At width 100 and spacing 6,
        // items of 40, 40 and 30 reach 40, then 86, and 86 + 6 + 30 = 122 sends the third to a new
        // run.
        if (runs.isEmpty() || runWidth + spacing + width > area.width()) {
            runs.append({i, i});
            runWidth = 0;
        }
        runWidth += (runs.last().second == runs.last().first ? 0 : spacing) + width;
        ++runs.last().second;
    }
    FlowPlacement placement;
    placement.boxes.reserve(sizes.size());
    int y = area.top();
    for (const auto &[first, end] : runs) {
        // Starting at -spacing cancels the spacing added with the first item, so only gaps between
        // items count.
        int used = -spacing;
        int height = 0;
        for (qsizetype i = first; i < end; ++i) {
            used += spacing + sizes[i].width();
            height = qMax(height, sizes[i].height());
        }
        int x = area.left();
        if (alignment & Qt::AlignRight)
            x = area.right() + 1 - used;
        else if (alignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - used) / 2;
        for (qsizetype i = first; i < end; ++i) {
            placement.boxes.append(
                QRect(QPoint(x, y + (height - sizes[i].height()) / 2), sizes[i]));
            x += sizes[i].width() + spacing;
        }
        y += height + runSpacing;
    }
    placement.height = y - runSpacing - area.top();
    return placement;
}

FlowLayout::FlowLayout(QWidget *parent, int spacing, int runSpacing, Qt::Alignment alignment)
    : QLayout(parent), _spacing(spacing), _runSpacing(runSpacing), _alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, but deleting a widget's item leaves the widget itself alone.
    while (auto *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    // The largest single item is enough, because a narrow layout can give each item its own run.
    QSize size;
    for (auto *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The hint describes one unwrapped run.
    int width = 0;
    int height = 0;
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? _spacing : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    // Empty items, such as hidden widgets, are left out so that they leave no gap. Both lists grow
    // together, so boxes[i] belongs to shown[i].
    QList<QLayoutItem *> shown;
    QList<QSize> sizes;
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        shown.append(item);
        sizes.append(item->sizeHint());
    }
    const QMargins margins = contentsMargins();
    const FlowPlacement placement
        = placeInFlow(sizes, rect.marginsRemoved(margins), _spacing, _runSpacing, _alignment);
    if (apply) {
        for (qsizetype i = 0; i < shown.size(); ++i)
            shown[i]->setGeometry(placement.boxes[i]);
    }
    return placement.height + margins.top() + margins.bottom();
}

} // namespace orvex
