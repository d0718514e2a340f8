#pragma once

#include "app/app_export.h"
#include "app/ask/ask_models.h"
#include "app/core/event_stream.h"
#include "app/core/event_stream_calls.h"
#include "app/core/shared_result.h"

#include <functional>
#include <memory>

namespace orvex {

// Opens the server-sent event request of one Ask; called when the call gets its listener.
using AskStart = std::function<SseStream()>;
// Takes a hold on the host's keep-awake activity and returns its release.
using AskKeepAwake = std::function<std::function<void()>()>;

class AskStreamState;

// One running Ask: the decoded events for its one listener (listening starts the request,
// cancelling stops it), and exactly one outcome: a result, or a failure of the ApiFailure
// family (AskStopped once stopped). Copies share the call.
class ORVEX_APP_EXPORT AskCall {
public:
    using Listener = StreamChannel<AskEvent>::Listener;

    explicit AskCall(std::shared_ptr<AskStreamState> state);

    AskEngine engine() const;
    void listen(Listener listener);
    void pause();
    void resume();
    // The listener leaves: the call stops as by abort.
    SharedResult<> cancel();
    SharedResult<AskResult> result() const;
    bool isFinished() const;
    // Stops the call; completes when the request is released. Later calls share it.
    SharedResult<> abort();

    friend bool operator==(const AskCall &a, const AskCall &b) { return a._state == b._state; }

private:
    std::shared_ptr<AskStreamState> _state;
};

// Nothing is sent until the call is listened to. The keep-awake hold lasts from the start to
// the release, and is released exactly once however the call ends.
ORVEX_APP_EXPORT AskCall createAskCall(
    AskStart start, AskRequest request, AskKeepAwake keepAwake = {});

} // namespace orvex
