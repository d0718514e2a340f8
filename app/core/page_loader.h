#pragma once

#include "base/task_runner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// The loading state of a page that shows one answer: the answer, the failure of the last load
// allowed to report one, whether a full load is in flight, and a generation that lets only the
// newest load change anything. A quiet load never shows a spinner and never replaces an answer
// on screen with a failure; an answer the same as the one shown changes nothing.
template<typename T>
class PageLoader {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Same = std::function<bool(const T &shown, const T &fresh)>;

    // `owner` bounds the loads: once it is gone, answers are dropped. `changed` runs after every
    // change of the state.
    PageLoader(QObject &owner, Fetch fetch, Same same, std::function<void()> changed)
        : _owner(&owner),
          _fetch(std::move(fetch)),
          _same(std::move(same)),
          _changed(std::move(changed))
    {
    }

    const std::optional<T> &data() const { return _data; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    int generation() const { return _generation; }

    void reload(bool quiet)
    {
        if (quiet && _loading)
            return;
        const int generation = ++_generation;
        if (!quiet) {
            _loading = true;
            _error.reset();
            _changed();
        }
        spawn(_owner, run(quiet, generation), [](std::exception_ptr) {});
    }

private:
    QCoro::Task<> run(bool quiet, int generation)
    {
        QPointer<QObject> owner = _owner;
        std::optional<T> fresh;
        QString failure;
        try {
            fresh = co_await _fetch();
        } catch (...) {
            failure = failureText(std::current_exception());
        }
        if (!owner || generation != _generation)
            co_return;
        if (fresh) {
            if (quiet && !_error && _data && _same(*_data, *fresh))
                co_return;
            _data = std::move(fresh);
            _error.reset();
        } else {
            if (quiet && _data)
                co_return;
            _error = failure;
        }
        _loading = false;
        _changed();
    }

    QPointer<QObject> _owner;
    Fetch _fetch;
    Same _same;
    std::function<void()> _changed;
    std::optional<T> _data;
    std::optional<QString> _error;
    bool _loading = false;
    int _generation = 0;
};

} // namespace orvex
