#pragma once

// Allocators for large pixel buffers that would otherwise be filled twice:
// once with zeros by the vector, then with the pixels.
//
//  - default_init_allocator: `resize` and the size constructor leave the new
//    elements of a trivial type unset (reading them before writing them is a
//    fault); `assign(n, value)` and the other fills still fill. For buffers
//    that are written whole right after they are sized.
//  - zeroed_allocator: memory comes from calloc, which needs no pass over
//    blocks the system hands out fresh (they are zero already), and new
//    elements are left as they are. A buffer sized once, from empty, is
//    therefore all zeros; one that grows again after it shrank is not, so
//    size such buffers once.

#include <cstddef>
#include <cstdlib>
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
class zeroed_allocator {
    static_assert(std::is_trivial_v<T>, "all-zero bytes must be a valid value");

public:
    using value_type = T;

    zeroed_allocator() noexcept = default;
    template <class U>
    zeroed_allocator(const zeroed_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* p = std::calloc(n ? n : 1, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    friend bool operator==(const zeroed_allocator&, const zeroed_allocator<U>&) noexcept {
        return true;
    }
};

// 0xAARRGGBB pixel words of decoded pictures, which their makers write
// whole: `resize` leaves new words unset, `assign(n, 0u)` makes them
// transparent black.
using pixel_words = std::vector<std::uint32_t, default_init_allocator<std::uint32_t>>;

}  // namespace platform
