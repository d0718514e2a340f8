#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace orvex {

// A map from text keys that iterates in the order keys were first set; setting a key again
// replaces its value in place.
template<typename V>
class InsertionOrderedMap {
public:
    using Entry = std::pair<QString, V>;

    void set(const QString &key, V value)
    {
        const auto known = _index.constFind(key);
        if (known != _index.cend()) {
            _entries[*known].second = std::move(value);
            return;
        }
        _index.insert(key, _entries.size());
        _entries.append({key, std::move(value)});
    }

    const V *find(const QString &key) const
    {
        const auto known = _index.constFind(key);
        return known == _index.cend() ? nullptr : &_entries[*known].second;
    }

    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    const QList<Entry> &entries() const { return _entries; }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

} // namespace orvex
