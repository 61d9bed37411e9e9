#include "core/BufferPool.h"

#include <new>

namespace DiskCore {

namespace {
constexpr std::align_val_t bufferAlignment{alignof(std::max_align_t)};
}

BufferPool::~BufferPool() {
    for (std::byte* buffer : free_)
        ::operator delete(buffer, bufferAlignment);
}

std::byte* BufferPool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            std::byte* buffer = free_.back();
            free_.pop_back();
            return buffer;
        }
        // Room for every buffer in the free list, so that giving one back never allocates.
        free_.reserve(++allocated_);
    }
    return static_cast<std::byte*>(::operator new(bufferSize, bufferAlignment));
}

void BufferPool::giveBack(std::byte* buffer) noexcept {
    std::lock_guard lock(mutex_);
    free_.push_back(buffer);
}

std::size_t BufferPool::freeCount() const {
    std::lock_guard lock(mutex_);
    return free_.size();
}

} // namespace DiskCore
