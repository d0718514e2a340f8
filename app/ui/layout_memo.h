#pragma once

#include <QHash>
#include <QQueue>

namespace orvex {

// Laid-out results kept by key, at most `capacity` of them: when full, the oldest goes first. A
// widget keeps its layouts while it lives; the bound keeps one that sees many widths or texts
// (a window dragged wider, answer after answer) from growing without end.
template<typename Key, typename Value>
class LayoutMemo {
public:
    explicit LayoutMemo(qsizetype capacity) : _capacity(capacity) { }

    const Value *find(const Key &key) const
    {
        const auto found = _values.constFind(key);
        return found == _values.cend() ? nullptr : &*found;
    }

    const Value &insert(const Key &key, Value value)
    {
        if (!_values.contains(key)) {
            if (_values.size() == _capacity)
                _values.remove(_order.dequeue());
            _order.enqueue(key);
        }
        return *_values.insert(key, std::move(value));
    }

    void clear()
    {
        _values.clear();
        _order.clear();
    }

    qsizetype size() const { return _values.size(); }

private:
    qsizetype _capacity;
    QHash<Key, Value> _values;
    QQueue<Key> _order;
};

} // namespace orvex
