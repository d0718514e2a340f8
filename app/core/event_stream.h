#pragma once

#include "app/core/shared_result.h"

#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orvex {

// What the producer of a stream does when its one listener arrives, pauses, resumes or
// cancels, and when the holder aborts it. Cancel and abort complete once the producer has
// released its connection.
struct StreamControl {
    std::function<void()> start;
    std::function<void()> pause;
    std::function<void()> resume;
    std::function<SharedResult<>()> cancel;
    std::function<SharedResult<>()> abort;
};

// The state one stream shares between its producer and its holder. Events are delivered at
// once; while the listener is paused they wait in order. After close nothing more arrives.
template<typename T>
class StreamChannel {
public:
    struct Listener {
        std::function<void(const T &)> onEvent;
        std::function<void(std::exception_ptr)> onError;
        std::function<void()> onDone;
    };

    explicit StreamChannel(StreamControl control) : _control(std::move(control)) { }

    bool isClosed() const { return _closed; }
    bool isPaused() const { return _paused; }

    void add(const T &event) { deliver(Item {event, nullptr, false}); }
    void addError(std::exception_ptr failure) { deliver(Item {{}, std::move(failure), false}); }
    void close() { deliver(Item {{}, nullptr, true}); }

    void listen(Listener listener)
    {
        if (_listened)
            throw std::logic_error("a stream can be listened to once");
        _listened = true;
        _listener = std::move(listener);
        if (_control.start)
            _control.start();
    }
    void pause()
    {
        if (_paused || _cancelled)
            return;
        _paused = true;
        if (_control.pause)
            _control.pause();
    }
    void resume()
    {
        if (!_paused || _cancelled)
            return;
        _paused = false;
        flush();
        if (_control.resume && !_cancelled)
            _control.resume();
    }
    // The listener leaves: the producer shuts down and nothing more is delivered, no error.
    SharedResult<> cancel()
    {
        _cancelled = true;
        _waiting.clear();
        return _control.cancel ? _control.cancel() : done();
    }
    // Runs the producer's abort once; later calls share its completion.
    SharedResult<> abort()
    {
        if (!_aborted)
            _aborted = _control.abort ? _control.abort() : done();
        return *_aborted;
    }

private:
    struct Item {
        T event;
        std::exception_ptr failure;
        bool end;
    };

    static SharedResult<> done()
    {
        SharedResult<> result;
        result.setDone();
        return result;
    }

    void deliver(Item item)
    {
        if (_closed)
            return;
        _closed = item.end;
        _waiting.append(std::move(item));
        if (!_paused)
            flush();
    }
    void flush()
    {
        while (!_waiting.isEmpty() && !_paused && !_cancelled) {
            Item item = _waiting.takeFirst();
            if (item.end) {
                if (_listener.onDone)
                    _listener.onDone();
            } else if (item.failure) {
                if (_listener.onError)
                    _listener.onError(item.failure);
            } else if (_listener.onEvent) {
                _listener.onEvent(item.event);
            }
        }
    }

    StreamControl _control;
    Listener _listener;
    QList<Item> _waiting;
    std::optional<SharedResult<>> _aborted;
    bool _listened = false;
    bool _paused = false;
    bool _cancelled = false;
    bool _closed = false;
};

// A single-listener stream handed to callers: nothing starts until `listen`.
template<typename T>
class EventStream {
public:
    using Listener = typename StreamChannel<T>::Listener;

    explicit EventStream(std::shared_ptr<StreamChannel<T>> channel) : _channel(std::move(channel))
    {
    }

    void listen(Listener listener) { _channel->listen(std::move(listener)); }
    void pause() { _channel->pause(); }
    void resume() { _channel->resume(); }
    SharedResult<> cancel() { return _channel->cancel(); }
    SharedResult<> abort() { return _channel->abort(); }

private:
    std::shared_ptr<StreamChannel<T>> _channel;
};

} // namespace orvex
