/*
 * Turns a guarded byte stream into a stream of research frames. Chunks go through the SSE parser,
 * each completed event must hold a JSON object, and the resulting frame is added to the output
 * channel. The first failure closes the byte stream, is translated into a research error where one
 * applies, and ends the output. One closed flag, shared by cancel, abort, failure and normal end,
 * makes the shutdown happen once.
 */
#include "app/research/orvex_research_event_stream.h"

#include "app/core/api_failure.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_errors.h"
#include "app/research/orvex_research_sse_parser.h"

#include <array>
#include <memory>

namespace orvex {

namespace {

using FrameChannel = StreamChannel<OrvexResearchStreamFrame>;

// Each step has its own try block, so a failed cancel does not keep the abort from being awaited.
QCoro::Task<> awaitQuietly(SharedResult<> first, SharedResult<> second)
{
    const std::array steps {std::move(first), std::move(second)};
    for (const SharedResult<> &step : steps) {
        try {
            co_await step;
        } catch (...) {
            // Shutting down: a failure to cancel or abort leaves nothing more to do.
        }
    }
}

// The channel's control callbacks own the pipeline, while the pipeline refers back to the channel
// and hands itself to the byte listeners only weakly. A strong reference back to the channel would
// form a cycle and keep both alive.
class FramePipeline : public std::enable_shared_from_this<FramePipeline> {
public:
    FramePipeline(OrvexGuardedByteStream bytes, std::function<bool()> sessionCurrent)
        : _bytes(std::move(bytes)), _sessionCurrent(std::move(sessionCurrent))
    {
    }

    std::weak_ptr<FrameChannel> output;

    void start()
    {
        // Aborted before anyone listened: nothing is ever sent.
        if (_closed)
            return;
        _listened = true;
        const std::weak_ptr<FramePipeline> weak = weak_from_this();
        _bytes.listen({
            [weak](const QByteArray &chunk) {
                if (auto self = weak.lock())
                    self->readChunk(chunk);
            },
            [weak](std::exception_ptr failure) {
                // The session is checked when the failure arrives, so an error that follows an
                // account change is reported as that change.
                if (auto self = weak.lock())
                    self->fail(mapOrvexResearchStreamError(failure, self->_sessionCurrent()));
            },
            [weak] {
                if (auto self = weak.lock())
                    self->end();
            },
        });
    }
    void pause() { _bytes.pause(); }
    void resume() { _bytes.resume(); }

    // Leaves the output channel open; abort and fail close it themselves. A repeated call returns
    // a finished result at once and does not wait for the first shutdown.
    SharedResult<> closeAll()
    {
        if (_closed) {
            SharedResult<> done;
            done.setDone();
            return done;
        }
        // Set before cancelling, so that callbacks arriving during the shutdown find the pipeline
        // closed.
        _closed = true;
        SharedResult<> cancelled;
        if (_listened)
            cancelled = _bytes.cancel();
        else
            cancelled.setDone();
        // The abort is requested while the arguments are evaluated, so it does not wait for the
        // cancellation to finish.
        return SharedResult<>::fromTask(awaitQuietly(cancelled, _bytes.abort()));
    }

    // Static, with the pointer taken by value, so that the coroutine itself keeps the pipeline
    // alive across the wait.
    static QCoro::Task<> abort(std::shared_ptr<FramePipeline> self)
    {
        co_await self->closeAll();
        if (auto out = self->output.lock())
            out->close();
    }

private:
    void readChunk(const QByteArray &chunk)
    {
        // The listener may drop the stream while a frame is delivered.
        const auto keep = shared_from_this();
        const auto out = output.lock();
        if (_closed || !out)
            return;
        try {
            if (!_sessionCurrent())
                throw OrvexResearchAccountChangedException();
            // One chunk may complete no event or several. Both checks are repeated for each,
            // because the listener may close the stream or change the account while handling the
            // previous frame.
            for (const OrvexResearchSseRawEvent &raw : _parser.addBytes(chunk)) {
                if (_closed)
                    return;
                if (!_sessionCurrent())
                    throw OrvexResearchAccountChangedException();
                const auto object = raw.jsonObject();
                if (!object)
                    throw OrvexResearchApiException(
                        QStringLiteral("OrvexResearch SSE frame data must be a JSON object."));
                out->add(OrvexResearchStreamFrame::fromSse(*object, raw.event, raw.id));
            }
        } catch (const OrvexResearchSseFormatError &error) {
            fail(std::make_exception_ptr(OrvexResearchApiException(error.message())));
        } catch (...) {
            fail(mapOrvexResearchStreamError(std::current_exception()));
        }
    }

    void end()
    {
        if (_closed)
            return;
        _closed = true;
        if (auto out = output.lock())
            out->close();
    }

    void fail(std::exception_ptr failure)
    {
        if (_closed)
            return;
        // Closing comes before the error is delivered, so a listener that reacts by cancelling
        // finds nothing left to close.
        closeAll();
        if (auto out = output.lock()) {
            out->addError(std::move(failure));
            out->close();
        }
    }

    OrvexGuardedByteStream _bytes;
    std::function<bool()> _sessionCurrent;
    OrvexResearchSseParser _parser;
    bool _listened = false;
    bool _closed = false;
};

} // namespace

OrvexResearchEventStream orvexResearchEventStreamFromBytes(
    OrvexGuardedByteStream bytes, std::function<bool()> sessionCurrent)
{
    auto pipeline = std::make_shared<FramePipeline>(std::move(bytes), std::move(sessionCurrent));
    StreamControl control;
    control.start = [pipeline] { pipeline->start(); };
    control.pause = [pipeline] { pipeline->pause(); };
    control.resume = [pipeline] { pipeline->resume(); };
    control.cancel = [pipeline] { return pipeline->closeAll(); };
    control.abort = [pipeline] { return SharedResult<>::fromTask(FramePipeline::abort(pipeline)); };
    auto channel = std::make_shared<FrameChannel>(std::move(control));
    // Set last because the channel can be built only from callbacks that already hold the
    // pipeline.
    pipeline->output = channel;
    return OrvexResearchEventStream(channel);
}

// With a current session the error must not be null, since it is rethrown to find its type. The
// empty handlers come before the broader ones so that those errors leave unchanged.
std::exception_ptr mapOrvexResearchStreamError(std::exception_ptr error, bool sessionCurrent)
{
    if (!sessionCurrent)
        return std::make_exception_ptr(OrvexResearchAccountChangedException());
    try {
        std::rethrow_exception(error);
    } catch (const OrvexResearchApiException &) {
    } catch (const SessionExpired &) {
    } catch (const UpgradeRequired &) {
    } catch (const StreamStalled &) {
    } catch (const ApiResponseFailure &refused) {
        return std::make_exception_ptr(OrvexResearchApiException(refused.message(),
            refused.status(), json::stringAt(refused.body(), "code"), refused.body()));
    } catch (const ApiFailure &failure) {
        // A plain ApiFailure carries no account-change flag, so the standard message is what
        // identifies one.
        if (failure.message() == OrvexResearchAccountChangedException::standardMessage())
            return std::make_exception_ptr(OrvexResearchAccountChangedException(failure.message()));
    } catch (...) {
    }
    return error;
}

} // namespace orvex
