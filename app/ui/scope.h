#pragma once

#include <QWidget>

namespace orvex {

// Finds what a surrounding widget offers to everything below it: the nearest ancestor (the
// widget itself first) that is a T or holds a T as a direct child object.
template<class T>
T *findScope(const QWidget *from)
{
    for (const QWidget *widget = from; widget; widget = widget->parentWidget()) {
        if (auto *self = qobject_cast<T *>(const_cast<QWidget *>(widget)))
            return self;
        if (auto *held = widget->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
            return held;
    }
    return nullptr;
}

} // namespace orvex
