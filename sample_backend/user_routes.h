#pragma once

#include "sample_backend/sample_backend.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvex::sample {

// A route that only a signed-in user reaches; the handler gets the user's id. Others get 401.
using UserHandler = std::function<HttpResponse(const HttpRequest &request, const QString &userId)>;
void userRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    UserHandler handler);

// A whole number from the query: `fallback` when the key is absent, nothing when its value is
// not a whole number or lies outside `min`..`max`.
std::optional<qint64> queryNumber(
    const HttpRequest &request, const QString &key, qint64 fallback, qint64 min, qint64 max);

// The 400 answer for a query value the route cannot use.
HttpResponse badQuery(const QString &key);

} // namespace orvex::sample
