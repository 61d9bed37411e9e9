#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace DiskCore {

// The read buffers of one scan, shared by all of its listing threads.
//
// A listing takes the top free buffer (or a new one when none is free) and
// always gives it back when it is done, so the pool never holds more buffers
// than listings ever ran at the same time. The mutex guards only the free
// list; it is never held across a system call on a folder. Every buffer is
// freed with the pool.
class BufferPool {
public:
    static constexpr std::size_t bufferSize = 262144;

    BufferPool() = default;
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;
    ~BufferPool();

    // A buffer of bufferSize bytes, aligned for any record type.
    std::byte* take();
    void giveBack(std::byte* buffer) noexcept;

    // Buffers not in use at the moment.
    std::size_t freeCount() const;

    // Holds one buffer for one listing and gives it back on every path.
    class Lease {
    public:
        explicit Lease(BufferPool& pool) : pool_(pool), buffer_(pool.take()) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.giveBack(buffer_); }
        std::byte* data() const { return buffer_; }

    private:
        BufferPool& pool_;
        std::byte* buffer_;
    };

private:
    mutable std::mutex mutex_;
    std::vector<std::byte*> free_;
    std::size_t allocated_ = 0;
};

} // namespace DiskCore
