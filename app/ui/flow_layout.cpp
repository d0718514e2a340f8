#include "app/ui/flow_layout.h"

#include <QWidget>

namespace orvex {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int runSpacing, Qt::Alignment alignment)
    : QLayout(parent), _spacing(spacing), _runSpacing(runSpacing), _alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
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
    QSize size;
    for (auto *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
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
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QList<QLayoutItem *>> runs(1);
    int runWidth = 0;
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        const int width = item->sizeHint().width();
        if (!runs.last().isEmpty() && runWidth + _spacing + width > area.width()) {
            runs.append(QList<QLayoutItem *>());
            runWidth = 0;
        }
        runWidth += (runs.last().isEmpty() ? 0 : _spacing) + width;
        runs.last().append(item);
    }
    int y = area.top();
    for (const auto &run : runs) {
        if (run.isEmpty())
            continue;
        int used = -_spacing;
        int height = 0;
        for (auto *item : run) {
            used += _spacing + item->sizeHint().width();
            height = qMax(height, item->sizeHint().height());
        }
        int x = area.left();
        if (_alignment & Qt::AlignRight)
            x = area.right() + 1 - used;
        else if (_alignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - used) / 2;
        for (auto *item : run) {
            const QSize size = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (height - size.height()) / 2), size));
            x += size.width() + _spacing;
        }
        y += height + _runSpacing;
    }
    const QMargins margins = contentsMargins();
    return y - _runSpacing - area.top() + margins.top() + margins.bottom();
}

} // namespace orvex
