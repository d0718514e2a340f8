#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvex {

// Keeps the child widgets of a list by the id of their item, so that a refresh updates them in
// place and keeps their scroll position, focus and hover. A refresh calls `take` for every item
// in order, then `finish`, which deletes the children whose items are gone.
template<class W>
class KeyedChildren {
public:
    // The child kept for `key`, or a new one from `create` (which also sets its object name).
    W *take(const QString &key, const std::function<W *()> &create)
    {
        QPointer<W> &slot = _children[key];
        if (!slot) {
            slot = create();
            slot->setObjectName(key);
        }
        _used.append(key);
        return slot;
    }

    // Deletes the children not taken since the last finish; returns the kept keys in order.
    QStringList finish()
    {
        for (auto it = _children.begin(); it != _children.end();) {
            if (_used.contains(it.key())) {
                ++it;
                continue;
            }
            delete it.value().data();
            it = _children.erase(it);
        }
        return std::exchange(_used, {});
    }

    W *find(const QString &key) const { return _children.value(key); }

private:
    QHash<QString, QPointer<W>> _children;
    QStringList _used;
};

} // namespace orvex
