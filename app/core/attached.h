#pragma once

#include <QObject>
#include <QString>

namespace orvex {

// The T that `owner` holds as a direct child named after T, made by `make` (a new T, which
// `owner` then keeps) the first time it is asked for. For the few per-engine services that no
// page context carries: the live sources of a client, the picture cache of a window.
template<class T, class Make>
T &attached(QObject &owner, Make make)
{
    const QString name = QString::fromLatin1(T::staticMetaObject.className()).section(u':', -1);
    if (auto *held = owner.findChild<T *>(name, Qt::FindDirectChildrenOnly))
        return *held;
    T *made = make();
    made->setObjectName(name);
    made->setParent(&owner);
    return *made;
}

} // namespace orvex
