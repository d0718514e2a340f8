/*
 * Supplies Boost.JSON with memory in two ways. JsonArena lends one buffer to a value at a time and
 * enlarges it by what the previous value took beyond it. AnswerArena packs one answer into blocks
 * until it is sealed and then serves from the heap, telling the two kinds of memory apart by
 * address when they are given back.
 */
#include "app/core/json_arena.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

namespace orvex::json {

JsonArena::JsonArena() : _buffer(std::make_unique_for_overwrite<unsigned char[]>(_capacity))
{
}

JsonArena::~JsonArena() = default;

boost::json::storage_ptr JsonArena::next()
{
    // Goes first: the old resource returns its extra memory through `_overflow` and must not
    // outlive the buffer it points into.
    _resource.reset();
    if (_overflow.taken > 0) {
        // After a value that took 8192 bytes beyond 4096, the next buffer has 12288.
        _capacity += _overflow.taken;
        _overflow.taken = 0;
        _buffer = std::make_unique_for_overwrite<unsigned char[]>(_capacity);
    }
    _resource.emplace(_buffer.get(), _capacity, &_overflow);
    // A storage_ptr made from a plain pointer owns nothing, so the arena must outlive the values
    // on it.
    return &*_resource;
}

void *JsonArena::Overflow::do_allocate(std::size_t bytes, std::size_t alignment)
{
    // Not lowered on deallocation: it is the total since the last `next`.
    taken += bytes;
    return ::operator new(bytes, std::align_val_t(alignment));
}

void JsonArena::Overflow::do_deallocate(void *at, std::size_t, std::size_t alignment)
{
    ::operator delete(at, std::align_val_t(alignment));
}

bool JsonArena::Overflow::do_is_equal(const boost::json::memory_resource &other) const noexcept
{
    return this == &other;
}

// The storage owns the arena; the plain pointer is valid only while the storage or a copy of it
// lives. The constructor fills it in, as `make_shared_resource` returns only the storage.
AnswerArena::Made AnswerArena::make(std::size_t expected)
{
    AnswerArena *arena = nullptr;
    boost::json::storage_ptr storage
        = boost::json::make_shared_resource<AnswerArena>(Key(), expected, arena);
    return {std::move(storage), arena};
}

AnswerArena::AnswerArena(Key, std::size_t expected, AnswerArena *&self)
{
    addBlock(std::max<std::size_t>(expected, 4096));
    self = this;
}

AnswerArena::~AnswerArena() = default;

// Later allocations look only at the new block; the rest of the previous one stays unused.
void AnswerArena::addBlock(std::size_t size)
{
    _blocks.push_back({std::make_unique_for_overwrite<unsigned char[]>(size), size});
    _used = 0;
}

void *AnswerArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (_sealed)
        return ::operator new(bytes, std::align_val_t(alignment));
    for (;;) {
        Block &last = _blocks.back();
        void *at = last.bytes.get() + _used;
        std::size_t space = last.size - _used;
        if (std::align(alignment, bytes, at, space)) {
            // `std::align` has taken the padding off `space`: with 4096 bytes, 10 used and 6 of
            // padding, 4080 remain and the new mark is 16 + `bytes`.
            _used = last.size - space + bytes;
            return at;
        }
        // An estimate short of the answer: a quarter more, or what this allocation needs.
        addBlock(std::max(bytes + alignment, _blocks.front().size / 4));
    }
}

void AnswerArena::do_deallocate(void *at, std::size_t, std::size_t alignment)
{
    // Memory inside a block is released only with the whole arena.
    if (!holds(at))
        ::operator delete(at, std::align_val_t(alignment));
}

bool AnswerArena::holds(const void *at) const
{
    // Orders pointers into unrelated blocks, for which the built-in `<` promises no result.
    const std::less<const void *> before;
    for (const Block &block : _blocks) {
        if (!before(at, block.bytes.get()) && before(at, block.bytes.get() + block.size))
            return true;
    }
    return false;
}

bool AnswerArena::do_is_equal(const boost::json::memory_resource &other) const noexcept
{
    return this == &other;
}

} // namespace orvex::json
