#pragma once

#include <QtGlobal>

namespace orvex {

// The largest answer the client takes in: one JSON body, or one WebSocket message. Nothing the
// backend sends comes near it; past it a broken or hostile peer would only take the memory.
inline constexpr qint64 kAnswerLimit = 64 * 1024 * 1024;

} // namespace orvex
