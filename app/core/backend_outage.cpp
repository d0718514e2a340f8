#include "app/core/backend_outage.h"

#include "app/core/api_failure.h"

namespace orvex {

bool isBackendOutage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SessionExpired &) {
        return false;
    } catch (const ApiFailure &apiFailure) {
        return !apiFailure.status() || *apiFailure.status() >= 500;
    } catch (...) {
        return false;
    }
}

} // namespace orvex
