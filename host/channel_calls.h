#pragma once

#include "engine/method_channel.h"

#include <QString>
#include <QVariant>

namespace orvex::host {

// Sends a call that only informs the UI program: nobody waits for its answer.
void notifyChannel(engine::MethodChannel &channel, const QString &method, QVariant arguments = {});

// Turns a call's outcome back into a handler's answer: the value, or the same error or
// not-implemented marker, so that a relayed answer reaches its caller unchanged.
QVariant relayResult(const engine::MethodResult &result);

// The answer as a boolean: true only for a successful boolean true.
bool isTrue(const engine::MethodResult &result);

} // namespace orvex::host
