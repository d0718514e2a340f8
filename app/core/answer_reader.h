#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <boost/json/object.hpp>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvex::json {

// Answers from this size on are read on a worker thread: below it the hand-off costs more than
// the reading.
inline constexpr qsizetype kReadOnWorkerFrom = 256 * 1024;

// How many elements an answer of `bodySize` bytes may hold. An element is one value's slot (24
// bytes): an object member takes three (its key and its pair), a non-empty array or
// object one more (its table). The budget keeps what an answer is built into to a few times its
// text, so a body of tiny values, which would take twenty times its size, is refused instead.
ORVEX_APP_EXPORT std::size_t answerElementBudget(std::size_t bodySize);

// An answer body read as the object its callers get: an object as it is, a list under "data",
// any other value under "value". Nothing when the body is not JSON or holds more than `budget`
// elements (then `pastBudget`).
struct AnswerRead {
    std::optional<boost::json::object> object;
    bool pastBudget = false;
};

// Reads `body` in two passes: the first counts the elements of every array and object, the
// second builds each at its final size in an AnswerArena (json_arena.h) the first one sized, so
// no element is held twice and no key or text takes a heap allocation of its own.
ORVEX_APP_EXPORT AnswerRead readAnswer(std::string_view body, std::size_t budget);

// Reads a whole answer with the budget of its size, on a worker thread from kReadOnWorkerFrom on;
// the result comes back on the caller's thread. Throws the answer-limit failure past the budget.
ORVEX_APP_EXPORT QCoro::Task<std::optional<boost::json::object>> readAnswerAside(QByteArray body);

// Called on the thread that reads each answer (tests use it to see which thread that is).
using AnswerReadProbe = void (*)();
ORVEX_APP_EXPORT void setAnswerReadProbe(AnswerReadProbe probe);

} // namespace orvex::json
