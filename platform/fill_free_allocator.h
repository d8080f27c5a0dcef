#pragma once

// Allocators and a buffer for large pixel blocks that would otherwise be
// filled twice: once with zeros by the vector, then with the pixels.
//
//  - default_init_allocator: `resize` and the size constructor leave the new
//    elements of a trivial type unset (reading them before writing them is a
//    fault); `assign(n, value)` and the other fills still fill. For buffers
//    that are written whole right after they are sized.
//  - zeroed_buffer: a block of a size fixed when it is made, all zeros, from
//    calloc, which needs no pass over blocks the system hands out fresh
//    (they are zero already); nor does it construct its elements one by one,
//    which costs a call per element in builds without optimisation. Copies
//    copy the elements.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class default_init_allocator : public std::allocator<T> {
public:
    using value_type = T;
    template <class U>
    struct rebind {
        using other = default_init_allocator<U>;
    };

    default_init_allocator() noexcept = default;
    template <class U>
    default_init_allocator(const default_init_allocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
class zeroed_buffer {
    static_assert(std::is_trivial_v<T>, "all-zero bytes must be a valid value");

public:
    zeroed_buffer() noexcept = default;
    explicit zeroed_buffer(std::size_t n) : data_(Allocate(n)), size_(n) {}
    zeroed_buffer(const zeroed_buffer& other) : zeroed_buffer(other.size_) {
        if (size_)
            std::memcpy(data_.get(), other.data_.get(), size_ * sizeof(T));
    }
    zeroed_buffer(zeroed_buffer&& other) noexcept
        : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}
    zeroed_buffer& operator=(const zeroed_buffer& other) {
        if (this != &other) {
            if (size_ != other.size_)
                *this = zeroed_buffer(other.size_);
            if (size_)
                std::memcpy(data_.get(), other.data_.get(), size_ * sizeof(T));
        }
        return *this;
    }
    zeroed_buffer& operator=(zeroed_buffer&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    T* data() noexcept { return data_.get(); }
    const T* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return data_.get()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_.get()[i]; }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }

private:
    struct Free {
        void operator()(T* p) const noexcept { std::free(p); }
    };
    static T* Allocate(std::size_t n) {
        if (n == 0)
            return nullptr;
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = std::calloc(n, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};

// 0xAARRGGBB pixel words of decoded pictures, which their makers write
// whole: `resize` leaves new words unset, `assign(n, 0u)` makes them
// transparent black.
using pixel_words = std::vector<std::uint32_t, default_init_allocator<std::uint32_t>>;

}  // namespace platform
