#pragma once

#include "app/app_export.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/storage_ptr.hpp>

#include <memory>
#include <optional>
#include <vector>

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

// Memory for one large answer, built once and then kept as it is: its tables, keys and texts lie
// packed in a few blocks instead of each in a heap allocation of its own, and nothing is given
// back piecemeal. Once sealed, whatever a copy or an edit of the answer adds comes from the heap
// and goes back to it, so the sealed arena may be used from any thread.
class ORVEX_APP_EXPORT AnswerArena : public boost::json::memory_resource {
public:
    struct Made {
        boost::json::storage_ptr storage;
        AnswerArena *arena;
    };
    // Storage on a new arena, and the arena to seal once the answer is built. `expected`: the
    // bytes the answer is expected to take; more blocks follow if it takes more.
    static Made make(std::size_t expected);

    class Key {
        friend class AnswerArena;
        Key() = default;
    };
    AnswerArena(Key, std::size_t expected, AnswerArena *&self);
    ~AnswerArena() override;

    void seal() { _sealed = true; }

private:
    struct Block {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };

    void *do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void *at, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const boost::json::memory_resource &other) const noexcept override;
    bool holds(const void *at) const;
    void addBlock(std::size_t size);

    std::vector<Block> _blocks;
    std::size_t _used = 0; // of the last block
    bool _sealed = false;
};

} // namespace orvex::json
