#pragma once

#include "sample_backend/sample_backend.h"

#include <QString>

#include <functional>

namespace orvex::sample {

// A route that only a signed-in user reaches; the handler gets the user's id. Others get 401.
using UserHandler = std::function<HttpResponse(const HttpRequest &request, const QString &userId)>;
void userRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    UserHandler handler);

} // namespace orvex::sample
