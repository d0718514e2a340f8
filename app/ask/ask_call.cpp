/*
 * Runs one Ask on a state shared by the copies of its AskCall. Listening to the channel calls
 * startStep, which opens the request; its events then go through eventStep and the decoder to
 * handle, which forwards them and decides when the answer is over. The call ends through finish,
 * failureStep or stop, and the finished flag lets only the first of them set the outcome. Each of
 * these then goes to release, which drops the keep-awake hold and the connection once.
 */
#include "app/ask/ask_call.h"

#include "app/ask/ask_event_decoder.h"

namespace orvex {

// Has to be owned by a shared_ptr, since steps use shared_from_this to stay alive while listeners
// and waiters run, possibly dropping the last AskCall.
class AskStreamState : public std::enable_shared_from_this<AskStreamState> {
public:
    AskStreamState(AskStart start, AskRequest request, AskKeepAwake keepAwake)
        : request(std::move(request)), _start(std::move(start)), _keepAwake(std::move(keepAwake))
    {
    }

    ~AskStreamState()
    {
        // Dropped by every holder: nobody awaits a release any more, but the hold and the
        // connection still go, and waiters learn that the answer stopped.
        releaseKeepAwake();
        if (_source && !_released)
            _source->abort();
        if (!finished) {
            finished = true;
            result.setFailure(std::make_exception_ptr(AskStopped(_text)));
        }
    }

    // Separate from the constructor because weak_from_this works only once a shared_ptr owns the
    // object. The callbacks hold it weakly: the state owns the channel, so strong pointers would
    // form a cycle and the destructor would never run.
    void makeChannel()
    {
        std::weak_ptr<AskStreamState> weak = weak_from_this();
        chunks = std::make_shared<StreamChannel<AskEvent>>(StreamControl {
            .start = [weak] { with(weak, [](AskStreamState &self) { self.startStep(); }); },
            .pause =
                [weak] {
                    with(weak, [](AskStreamState &self) {
                        if (self._source)
                            self._source->pause();
                    });
                },
            .resume =
                [weak] {
                    with(weak, [](AskStreamState &self) {
                        if (self._source)
                            self._source->resume();
                    });
                },
            .cancel = [weak] { return stopOf(weak); },
            .abort = [weak] { return stopOf(weak); },
        });
    }

    // Stopping an ended call leaves its outcome alone and returns the shared release. Before the
    // request has started there is no source, so the release is complete at once, and a later
    // startStep returns without sending.
    SharedResult<> stop()
    {
        auto keep = shared_from_this();
        if (!finished) {
            finished = true;
            result.setFailure(std::make_exception_ptr(AskStopped(_text)));
            chunks->close();
        }
        return release();
    }

    AskRequest request;
    std::shared_ptr<StreamChannel<AskEvent>> chunks;
    SharedResult<AskResult> result;
    // Set before the result and the channel are touched, so whatever they call back into already
    // sees an ended call.
    bool finished = false;

private:
    template<typename Step>
    static void with(const std::weak_ptr<AskStreamState> &weak, Step step)
    {
        if (auto self = weak.lock())
            step(*self);
    }

    static SharedResult<> stopOf(const std::weak_ptr<AskStreamState> &weak)
    {
        if (auto self = weak.lock())
            return self->stop();
        SharedResult<> done;
        done.setDone();
        return done;
    }

    void startStep()
    {
        if (finished)
            return;
        auto keep = shared_from_this();
        try {
            // The hold is taken before the request opens; if _start throws, failureStep gives it
            // back.
            if (_keepAwake)
                _keepAwakeRelease = _keepAwake();
            _source.emplace(_start());
            std::weak_ptr<AskStreamState> weak = weak_from_this();
            _source->listen({
                .onEvent =
                    [weak](const SseEvent &event) {
                        with(weak, [&event](AskStreamState &self) { self.eventStep(event); });
                    },
                .onError =
                    [weak](std::exception_ptr failure) {
                        with(weak, [&failure](AskStreamState &self) { self.failureStep(failure); });
                    },
                .onDone = [weak] { with(weak, [](AskStreamState &self) { self.endStep(); }); },
            });
            // Events may arrive inside listen and end the call before it returns. A pause made
            // before _source existed reached nothing, so it is passed on here.
            if (finished)
                _source->cancel();
            else if (chunks->isPaused())
                _source->pause();
        } catch (...) {
            failureStep(std::current_exception());
        }
    }

    void eventStep(const SseEvent &event)
    {
        if (finished)
            return;
        // After a server error only the done event still matters, for its final status; late
        // tokens and the like are dropped before decoding.
        if (_serverError && event.event() != u"done" && event.event() != u"heartbeat")
            return;
        auto keep = shared_from_this();
        try {
            std::optional<AskEvent> decoded = decodeAskEvent(request, event);
            if (decoded)
                handle(std::move(*decoded));
        } catch (...) {
            failureStep(std::current_exception());
        }
    }

    void handle(AskEvent event)
    {
        if (const auto *token = std::get_if<AskToken>(&event)) {
            _text += token->text;
        } else if (const auto *error = std::get_if<AskServerError>(&event)) {
            _serverError = *error;
            chunks->add(event);
            // A compass call fails right at the error event. The other engines wait for done, or
            // for the end of the connection, to learn the status.
            if (askEngineOf(request) == AskEngine::compass)
                failureStep(serverFailure(std::nullopt));
            return;
        } else if (const auto *replay = std::get_if<AskReplay>(&event)) {
            // Copied out first, because adding the event may run the listener. If that listener
            // stops the call, finish finds it finished and does nothing.
            const AskResult replayed = replay->result;
            chunks->add(event);
            finish(replayed);
            return;
        } else if (const auto *done = std::get_if<AskDone>(&event)) {
            const AskStatus status = done->status;
            if (_serverError) {
                // A done that says completed contradicts the earlier error, so the listener does
                // not get it; the call fails either way.
                if (status != AskStatus::completed)
                    chunks->add(event);
                failureStep(serverFailure(status));
                return;
            }
            chunks->add(event);
            finish({status, _text,
                status == AskStatus::completed ? AskPersistence::saved : AskPersistence::unknown});
            return;
        }
        chunks->add(event);
    }

    // A connection that closes without done or replay is a failure, even when tokens have arrived.
    void endStep()
    {
        if (finished)
            return;
        if (_serverError)
            failureStep(serverFailure(std::nullopt));
        else
            failureStep(std::make_exception_ptr(AskProtocolFailure(
                QStringLiteral("The connection ended before the research answer finished."))));
    }

    // A failure never carries the status completed. If done said completed and the error event
    // named cancelled, the result is cancelled; if the error named no status, it is failed.
    std::exception_ptr serverFailure(std::optional<AskStatus> given) const
    {
        std::optional<AskStatus> status = given;
        if (!status || *status == AskStatus::completed)
            status = _serverError->status.value_or(AskStatus::failed);
        if (*status == AskStatus::completed)
            status = AskStatus::failed;
        return std::make_exception_ptr(AskServerFailure(_serverError->message, *status, _text));
    }

    void failureStep(std::exception_ptr failure)
    {
        if (finished)
            return;
        auto keep = shared_from_this();
        // Once the server has reported an error, its message wins over a later decoding or
        // connection failure; an AskServerFailure is kept as it is, with the status it was built
        // with.
        if (_serverError) {
            try {
                std::rethrow_exception(failure);
            } catch (const AskServerFailure &) {
            } catch (...) {
                failure = serverFailure(std::nullopt);
            }
        }
        finished = true;
        result.setFailure(failure);
        chunks->addError(failure);
        release();
        chunks->close();
    }

    void finish(const AskResult &outcome)
    {
        if (finished)
            return;
        finished = true;
        result.setValue(outcome);
        release();
        chunks->close();
    }

    void releaseKeepAwake()
    {
        // The exchange empties the member before the call, so the hold is released once even if
        // this is reached again.
        if (auto release = std::exchange(_keepAwakeRelease, nullptr))
            release();
    }

    // The first call starts the release and later ones share its result, so several stops wait for
    // the same end.
    SharedResult<> release()
    {
        if (_released)
            return *_released;
        releaseKeepAwake();
        if (!_source) {
            _released.emplace();
            _released->setDone();
            return *_released;
        }
        _released = SharedResult<>::fromTask(releaseSource(*_source));
        return *_released;
    }

    // Takes the stream by value, so the coroutine keeps its own copy and does not need the state
    // to live on. Both requests are made before the first await, so neither waits for the other to
    // begin.
    static QCoro::Task<> releaseSource(SseStream source)
    {
        SharedResult<> aborting = source.abort();
        SharedResult<> cancelling = source.cancel();
        co_await aborting;
        co_await cancelling;
    }

    AskStart _start;
    AskKeepAwake _keepAwake;
    std::function<void()> _keepAwakeRelease;
    std::optional<SseStream> _source;
    std::optional<SharedResult<>> _released;
    // Token text received so far; it becomes the finished answer, or the partial text inside
    // AskStopped and AskServerFailure.
    QString _text;
    std::optional<AskServerError> _serverError;
};

AskCall::AskCall(std::shared_ptr<AskStreamState> state) : _state(std::move(state))
{
}

AskEngine AskCall::engine() const
{
    return askEngineOf(_state->request);
}

void AskCall::listen(Listener listener)
{
    // The listener may drop this AskCall while it is being called, so a local copy holds the state
    // until the channel returns.
    auto keep = _state;
    keep->chunks->listen(std::move(listener));
}

void AskCall::pause()
{
    _state->chunks->pause();
}

void AskCall::resume()
{
    _state->chunks->resume();
}

SharedResult<> AskCall::cancel()
{
    auto keep = _state;
    return keep->chunks->cancel();
}

SharedResult<AskResult> AskCall::result() const
{
    return _state->result;
}

bool AskCall::isFinished() const
{
    return _state->finished;
}

SharedResult<> AskCall::abort()
{
    auto keep = _state;
    return keep->chunks->abort();
}

AskCall createAskCall(AskStart start, AskRequest request, AskKeepAwake keepAwake)
{
    auto state = std::make_shared<AskStreamState>(
        std::move(start), std::move(request), std::move(keepAwake));
    state->makeChannel();
    return AskCall(std::move(state));
}

} // namespace orvex
