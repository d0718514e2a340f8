/*
 * Registers a route whose handler runs only once the session check has passed, which is why the
 * user id can be dereferenced; the accounts are captured by reference and must outlive the route.
 */
#include "sample_backend/user_routes.h"

#include "sample_backend/sample_accounts.h"

namespace orvex::sample {

void userRoute(SampleBackend &backend, SampleBackend::Method method, const QString &pattern,
    UserHandler handler)
{
    backend.route(method, pattern,
        [&accounts = SampleAccounts::of(backend), handler = std::move(handler)](
            const HttpRequest &request) {
            if (auto refusal = accounts.requireSession(request))
                return *refusal;
            return handler(request, *accounts.sessionUser(request));
        });
}

} // namespace orvex::sample
