#include "app/core/json_arena.h"

#include <new>

namespace orvex::json {

JsonArena::JsonArena() : _buffer(std::make_unique_for_overwrite<unsigned char[]>(_capacity))
{
}

JsonArena::~JsonArena() = default;

boost::json::storage_ptr JsonArena::next()
{
    _resource.reset();
    if (_overflow.taken > 0) {
        _capacity += _overflow.taken;
        _overflow.taken = 0;
        _buffer = std::make_unique_for_overwrite<unsigned char[]>(_capacity);
    }
    _resource.emplace(_buffer.get(), _capacity, &_overflow);
    return &*_resource;
}

void *JsonArena::Overflow::do_allocate(std::size_t bytes, std::size_t alignment)
{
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

} // namespace orvex::json
