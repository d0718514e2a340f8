#pragma once

#include "sample_backend/sample_backend.h"

#include <deque>
#include <memory>

namespace orvex::test {

// Gives a route of `backend` the answers a test writes: one per request in order, the last one
// repeating.
inline void scriptAnswers(sample::SampleBackend &backend, sample::SampleBackend::Method method,
    const QString &pattern, std::deque<sample::HttpResponse> answers)
{
    auto queue = std::make_shared<std::deque<sample::HttpResponse>>(std::move(answers));
    backend.route(method, pattern, [queue](const sample::HttpRequest &) {
        const sample::HttpResponse answer = queue->front();
        if (queue->size() > 1)
            queue->pop_front();
        return answer;
    });
}

} // namespace orvex::test
