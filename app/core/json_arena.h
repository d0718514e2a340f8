#pragma once

#include "app/app_export.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/storage_ptr.hpp>

#include <memory>
#include <optional>

namespace orvex::json {

// Memory for one short-lived JSON value at a time that keeps its capacity: a stream of large,
// similar events is parsed into the same pages each time instead of fresh ones from the system.
class ORVEX_APP_EXPORT JsonArena {
public:
    JsonArena();
    ~JsonArena();
    JsonArena(const JsonArena &) = delete;
    JsonArena &operator=(const JsonArena &) = delete;

    // Storage for the next value; every value made on the storage handed out before must be
    // gone. Grows to what the last value needed beyond it.
    boost::json::storage_ptr next();

private:
    // Counts what the arena had to take beyond its buffer.
    class Overflow : public boost::json::memory_resource {
    public:
        std::size_t taken = 0;

    private:
        void *do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void *at, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const boost::json::memory_resource &other) const noexcept override;
    };

    Overflow _overflow;
    std::size_t _capacity = 4096;
    std::unique_ptr<unsigned char[]> _buffer;
    std::optional<boost::json::monotonic_resource> _resource;
};

} // namespace orvex::json
