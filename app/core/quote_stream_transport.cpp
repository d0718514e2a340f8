/*
 * Turns the backend's byte stream into a stream of parsed quote events and sends subscription
 * changes for it. Opening builds a shared reader state, which the returned stream's controls own,
 * and nothing listens to the bytes until the start control runs. From then on chunks pass through
 * the parser to the event channel, while pause, resume, cancel and abort go straight to the byte
 * stream.
 */
#include "app/core/quote_stream_transport.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/quote_stream_endpoints.h"
#include "app/core/orvex_api.h"

namespace orvex {

namespace {

// Reads a byte stream as events. The event stream's controls hold this; the byte stream's
// listener only refers to it, so dropping the event stream releases both.
struct EventsOverBytes {
    std::optional<OrvexGuardedByteStream> bytes;
    SseParser parser;
    // Weak because the channel owns the controls and these own this state; a strong pointer here
    // would close a cycle.
    std::weak_ptr<StreamChannel<SseEvent>> events;
    bool refused = false;

    void forward(const QByteArray &chunk)
    {
        if (refused)
            return;
        QList<SseEvent> parsed;
        std::exception_ptr overLong;
        try {
            parsed = parser.addBytes(chunk);
        } catch (const SseFormatError &error) {
            // Events completed before the over-long one are still delivered; the error is kept and
            // raised after them.
            parsed = error.completed();
            overLong = std::current_exception();
        }
        for (const SseEvent &event : parsed) {
            // Looked up again for each event, since a receiver may drop or close the stream while
            // handling the previous one.
            auto output = events.lock();
            if (!output || output->isClosed() || refused)
                return;
            output->add(event);
        }
        if (overLong) {
            // Set before the cancel, so a chunk that still arrives is ignored instead of parsed.
            refused = true;
            bytes->cancel();
            end(overLong);
        }
    }
    void end(std::exception_ptr failure)
    {
        if (auto output = events.lock()) {
            if (failure)
                output->addError(failure);
            output->close();
        }
    }
};

// An already settled result, so that waiting on cancel or abort ends at once when there is no byte
// stream.
SharedResult<> finished()
{
    SharedResult<> done;
    done.setDone();
    return done;
}

} // namespace

ApiQuoteStreamTransport::ApiQuoteStreamTransport(OrvexApi &api) : _api(&api)
{
}

SseStream ApiQuoteStreamTransport::open(const QStringList &symbols)
{
    auto state = std::make_shared<EventsOverBytes>();
    // With the client gone, the byte stream stays empty and the failure is reported as a stream
    // error once the stream starts, not by this call.
    if (_api)
        state->bytes.emplace(endpoints::openQuoteStream(*_api, symbols));
    const std::weak_ptr<EventsOverBytes> reader = state;
    StreamControl control;
    control.start = [state, reader] {
        if (!state->bytes) {
            state->end(
                std::make_exception_ptr(ApiFailure(QStringLiteral("The client is closed."))));
            return;
        }
        state->bytes->listen({[reader](const QByteArray &chunk) {
                                  if (auto held = reader.lock())
                                      held->forward(chunk);
                              },
            [reader](std::exception_ptr failure) {
                if (auto held = reader.lock())
                    held->end(failure);
            },
            [reader] {
                if (auto held = reader.lock())
                    held->end(nullptr);
            }});
    };
    control.pause = [state] {
        if (state->bytes)
            state->bytes->pause();
    };
    control.resume = [state] {
        if (state->bytes)
            state->bytes->resume();
    };
    control.cancel = [state] { return state->bytes ? state->bytes->cancel() : finished(); };
    control.abort = [state] { return state->bytes ? state->bytes->abort() : finished(); };
    auto channel = std::make_shared<StreamChannel<SseEvent>>(std::move(control));
    state->events = channel;
    return SseStream(channel);
}

QCoro::Task<bool> ApiQuoteStreamTransport::update(QString streamId, QStringList symbols)
{
    if (!_api)
        co_return false;
    // Every failure becomes false, so the caller learns that the update did not succeed but not
    // why.
    try {
        auto call = endpoints::updateQuoteStream(*_api, std::move(streamId), std::move(symbols));
        co_await call;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace orvex
