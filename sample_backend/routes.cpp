#include "sample_backend/routes.h"

#include "sample_backend/auth_routes.h"
#include "sample_backend/cache_routes.h"
#include "sample_backend/sample_backend.h"

namespace orvex::sample {

void installRoutes(SampleBackend &backend)
{
    // Each feature area adds its install call here as its routes arrive.
    installAuthRoutes(backend);
    installCacheRoutes(backend);
}

} // namespace orvex::sample
