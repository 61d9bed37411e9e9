#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace DiskCore {

// A growable array of trivially copyable values that grows with realloc.
//
// The tree's columns hold millions of entries. A std::vector copies its
// contents into a new block on growth, so for a moment both blocks are
// resident. glibc's realloc moves large blocks with mremap instead, which
// keeps the peak memory of a scan close to the size of the data itself.
template <typename T> class PodColumn {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodColumn() = default;
    PodColumn(const PodColumn&) = delete;
    PodColumn& operator=(const PodColumn&) = delete;
    PodColumn(PodColumn&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    PodColumn& operator=(PodColumn&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~PodColumn() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void push_back(const T& value) {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = value;
    }

    void append(const T* values, std::size_t n) {
        if (n == 0)
            return;
        if (size_ + n > capacity_)
            grow(size_ + n);
        std::memcpy(static_cast<void*>(data_ + size_), values, n * sizeof(T));
        size_ += n;
    }

    // Grows the column by n values left for the caller to write; answers the first of them.
    T* extend(std::size_t n) {
        if (size_ + n > capacity_)
            grow(size_ + n);
        T* first = data_ + size_;
        size_ += n;
        return first;
    }

    void reserve(std::size_t n) {
        if (n > capacity_)
            reallocate(n);
    }

private:
    void grow(std::size_t needed) {
        std::size_t next = capacity_ < 16 ? 16 : capacity_ + capacity_ / 2;
        reallocate(next < needed ? needed : next);
    }
    void reallocate(std::size_t n) {
        void* p = std::realloc(static_cast<void*>(data_), n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        capacity_ = n;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace DiskCore
