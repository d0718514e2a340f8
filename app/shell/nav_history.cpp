/*
 * Moves an index through a list of visited entries; the index is -1 while the list is empty.
 */
#include "app/shell/nav_history.h"

namespace orvex {

void NavHistory::push(NavEntry entry)
{
    // With five entries and index 2, this keeps entries 0 to 2 and the new one lands at 3. Beyond
    // the limit, the oldest go.
    if (_index < _entries.size() - 1)
        _entries.resize(_index + 1);
    _entries.append(std::move(entry));
    if (_entries.size() > kLimit)
        _entries.remove(0, _entries.size() - kLimit);
    _index = _entries.size() - 1;
}

std::optional<NavEntry> NavHistory::back()
{
    if (!canBack())
        return std::nullopt;
    return _entries.at(--_index);
}

std::optional<NavEntry> NavHistory::forward()
{
    if (!canForward())
        return std::nullopt;
    return _entries.at(++_index);
}

void NavHistory::replaceCurrent(NavEntry entry)
{
    if (_index >= 0)
        _entries[_index] = std::move(entry);
}

const NavEntry *NavHistory::current() const
{
    return _index >= 0 ? &_entries.at(_index) : nullptr;
}

void NavHistory::clear()
{
    _entries.clear();
    _index = -1;
}

} // namespace orvex
