/*
 * Keeps one state per user id in a hash, built by the given function, or by default construction
 * without one, at the first lookup.
 */
#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace orvex::sample {

// Per-user state of one feature area, made on first use.
template<typename State>
class PerUser {
public:
    explicit PerUser(std::function<State(const QString &userId)> initial = {})
        : _initial(std::move(initial))
    {
    }

    // The reference holds only until another user's state is inserted, which can rehash the table
    // and move the states.
    State &operator[](const QString &userId)
    {
        auto found = _states.find(userId);
        if (found == _states.end())
            found = _states.insert(userId, _initial ? _initial(userId) : State {});
        return *found;
    }

private:
    std::function<State(const QString &)> _initial;
    QHash<QString, State> _states;
};

} // namespace orvex::sample
