#pragma once

#include "base/task_runner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace orvex {

// What a load does to the state on screen until its answer lands.
enum class LoadMode {
    // A spinner with the failure cleared; the shown answer stays until the new one replaces it,
    // also through a failure.
    keep,
    // As keep, but a failure takes the shown answer away.
    replace,
    // As keep, but the shown answer goes at once.
    clear,
    // Nothing changes until the answer, which replaces the shown one; a failure is reported
    // beside it.
    background,
    // Skipped while a load with a spinner runs. Nothing changes until an answer that differs
    // from the shown one; a failure is reported only while no answer is shown.
    quiet,
};

// The answer of `request` as `read` makes it, for a loader's fetch. `read` runs even when the
// loader will drop the answer: it must not reach into the owner.
template<typename Answer, typename Read>
QCoro::Task<std::invoke_result_t<Read, Answer &&>> readAnswer(
    QCoro::Task<Answer> request, Read read)
{
    Answer answer = co_await std::move(request);
    co_return read(std::move(answer));
}

template<typename T, typename Failure = QString>
struct PageLoaderOptions {
    // Loading before the first load: true where that load starts at once.
    bool loading = true;
    // Whether a quiet load's answer is the one shown; without it every answer differs.
    std::function<bool(const T &shown, const T &fresh)> same;
    // Runs when an answer has landed, before `changed`.
    std::function<void(const T &)> landed;
    // The failure as the owner reports it; by default its text.
    std::function<Failure(std::exception_ptr)> failureOf;
    // Told of every failure of the newest load, also of a quiet one that leaves the answer shown
    // (the admin console turns its gate's denial into the denied state).
    std::function<void(std::exception_ptr)> reported;
};

// The loading state of one answer an owner shows: the answer, the failure of the last load
// allowed to report one, whether a load with a spinner is in flight, and a generation that lets
// only the newest load change anything.
template<typename T, typename Failure = QString>
class PageLoader {
public:
    using Fetch = std::function<QCoro::Task<T>()>;
    using Options = PageLoaderOptions<T, Failure>;

    // `owner` bounds the loads: once it is gone, answers are dropped. `changed` runs after every
    // change a load makes.
    PageLoader(QObject &owner, std::function<void()> changed, Options options = {})
        : _owner(&owner),
          _changed(std::move(changed)),
          _same(std::move(options.same)),
          _landed(std::move(options.landed)),
          _failureOf(std::move(options.failureOf)),
          _reported(std::move(options.reported)),
          _loading(options.loading)
    {
        if constexpr (std::is_same_v<Failure, QString>) {
            if (!_failureOf)
                _failureOf = &failureText;
        }
        Q_ASSERT(_failureOf);
    }
    Q_DISABLE_COPY_MOVE(PageLoader)

    const std::optional<T> &data() const { return _data; }
    const std::optional<Failure> &error() const { return _error; }
    bool loading() const { return _loading; }
    int generation() const { return _generation; }

    // Starts a load; `fetch` is called at once, unless a quiet load is skipped.
    void load(Fetch fetch, LoadMode mode = LoadMode::keep)
    {
        if (mode == LoadMode::quiet && _loading)
            return;
        const int generation = ++_generation;
        if (mode == LoadMode::clear)
            _data.reset();
        if (mode != LoadMode::background && mode != LoadMode::quiet) {
            _loading = true;
            _error.reset();
            _changed();
        }
        spawn(_owner, run(std::move(fetch), mode, generation), [](std::exception_ptr) {});
    }

    // Replaces the shown answer between loads; the owner tells of the change.
    void setData(T data) { _data = std::move(data); }

    // Back to nothing shown and nothing loading; answers on their way are dropped.
    void reset()
    {
        ++_generation;
        _loading = false;
        _error.reset();
        _data.reset();
    }

private:
    QCoro::Task<> run(Fetch fetch, LoadMode mode, int generation)
    {
        QPointer<QObject> owner = _owner;
        std::optional<T> fresh;
        std::exception_ptr failure;
        try {
            // Built before it is awaited: GCC 12 may destroy temporaries of an awaited
            // expression twice.
            QCoro::Task<T> request = fetch();
            fresh = co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!owner || generation != _generation)
            co_return;
        if (fresh)
            land(std::move(*fresh), mode);
        else
            fail(failure, mode);
    }

    void land(T fresh, LoadMode mode)
    {
        if (mode == LoadMode::quiet && !_error && _data && _same && _same(*_data, fresh))
            return;
        _data = std::move(fresh);
        _error.reset();
        _loading = false;
        if (_landed)
            _landed(*_data);
        _changed();
    }

    void fail(std::exception_ptr failure, LoadMode mode)
    {
        if (_reported)
            _reported(failure);
        if (mode == LoadMode::quiet && _data)
            return;
        if (mode == LoadMode::replace)
            _data.reset();
        _error = _failureOf(failure);
        _loading = false;
        _changed();
    }

    QPointer<QObject> _owner;
    std::function<void()> _changed;
    std::function<bool(const T &, const T &)> _same;
    std::function<void(const T &)> _landed;
    std::function<Failure(std::exception_ptr)> _failureOf;
    std::function<void(std::exception_ptr)> _reported;
    std::optional<T> _data;
    std::optional<Failure> _error;
    bool _loading;
    int _generation = 0;
};

} // namespace orvex
