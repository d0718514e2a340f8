/*
 * Replaces the real engine in tests: commands are logged as text and finish without waiting, while
 * the test plays the host by passing events to send().
 */
#pragma once

#include "app/update/update_engine.h"
#include "engine/platform_exception.h"

#include <QSet>
#include <QStringList>

namespace orvex::test {

// An engine whose commands answer at once: it records them ("decline:true") and fails those
// named in `failing` with the host's error code `failure`.
class FakeUpdateEngine : public UpdateEngine {
public:
    QStringList calls;
    QSet<QString> failing;
    QString failure = "start_failed";

    void send(const UpdateEngineEvent &e) { Q_EMIT eventArrived(e); }
    // Empties the log as it returns it, so the next comparison sees only later commands.
    QStringList take() { return std::exchange(calls, {}); }

    QCoro::Task<> configure(UpdateChannel channel) override
    {
        return run("configure:" + updateChannelName(channel));
    }
    QCoro::Task<> check() override { return run("check"); }
    QCoro::Task<> download() override { return run("download"); }
    QCoro::Task<> decline(bool skip) override
    {
        return run(skip ? "decline:true" : "decline:false");
    }
    QCoro::Task<> installOnQuit() override { return run("installOnQuit"); }
    QCoro::Task<> installAndRelaunch() override { return run("installAndRelaunch"); }
    QCoro::Task<> discard() override { return run("discard"); }

private:
    // Taken by value, so the coroutine owns its text. The call is logged before it can fail, and
    // only the part before the colon is matched: "decline" fails both "decline:true" and
    // "decline:false".
    QCoro::Task<> run(QString call)
    {
        calls << call;
        if (failing.contains(call.section(':', 0, 0)))
            throw engine::PlatformException(failure, "The host refused " + call);
        co_return;
    }
};

} // namespace orvex::test
