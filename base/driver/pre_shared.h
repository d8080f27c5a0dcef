#pragma once

// Pre-shared creation: objects that hand out shared and weak pointers to
// themselves from inside their own constructor. `create<T>(args...)` makes
// the shared pointer before T is constructed and passes it to T's
// constructor as its first argument, so the constructor can register the
// object in containers and give weak references to the nodes it makes.
//
// One block holds a constructed flag in front of the object. The deleter of
// the shared pointers runs T's destructor only when the flag is set, and
// always frees the block: when T's constructor throws, the shared pointer is
// released, the memory is freed without the destructor, and the exception
// goes on to the caller.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace tavrin::pre_shared {

namespace detail {

template <class T>
class _has_weak_this_t {
public:
    virtual ~_has_weak_this_t() { weak_this_.reset(); }

    // Creation's last step (releases the previous value).
    void _set_weak_this(const std::shared_ptr<T>& self) { weak_this_ = self; }

protected:
    std::weak_ptr<T> weak_this_;
};

// From the block's start to the object: room for the flag byte at T's
// alignment.
template <class T>
inline constexpr std::size_t object_offset = alignof(T);

template <class T>
struct _deleter_t {
    void operator()(T* object) const noexcept {
        unsigned char* block = reinterpret_cast<unsigned char*>(object) - object_offset<T>;
        if (*block != 0)
            object->~T();
        ::operator delete (block, std::align_val_t{alignof(T)});
    }
};

}  // namespace detail

// The base of objects made by pre-shared creation: their weak self.
template <class T>
class enable_pre_shared_from_this : public detail::_has_weak_this_t<T> {
public:
    std::shared_ptr<T> shared_from_this() const { return this->weak_this_.lock(); }
    const std::weak_ptr<T>& weak_from_this() const { return this->weak_this_; }

protected:
    enable_pre_shared_from_this() = default;
    // For the constructor, which receives its weak self before creation
    // stores it.
    explicit enable_pre_shared_from_this(std::weak_ptr<T> self) {
        this->weak_this_ = std::move(self);
    }
};

template <class T, class... Args>
std::shared_ptr<T> create(Args&&... args) {
    constexpr std::size_t offset = detail::object_offset<T>;
    auto* block = static_cast<unsigned char*>(
        ::operator new (offset + sizeof(T), std::align_val_t{alignof(T)}));
    *block = 0;
    T* object = reinterpret_cast<T*>(block + offset);
    // Should the control block fail, the deleter frees the block.
    std::shared_ptr<T> self(object, detail::_deleter_t<T>{});
    ::new (static_cast<void*>(object)) T(self, std::forward<Args>(args)...);
    *block = 1;
    if constexpr (std::is_convertible_v<T*, detail::_has_weak_this_t<T>*>) {
        detail::_has_weak_this_t<T>* has = object;
        has->_set_weak_this(self);
    }
    return self;
}

}  // namespace tavrin::pre_shared
