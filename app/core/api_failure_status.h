#pragma once

#include "app/core/api_failure.h"

#include <exception>
#include <optional>

namespace orvex {

// The HTTP status of a backend failure; none for any other failure.
inline std::optional<int> apiFailureStatus(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvex
