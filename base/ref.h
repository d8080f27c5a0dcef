#pragma once

// Ref<T>: the owner of one reference to a reference-counted object (drawing
// objects, planes, fonts, sounds, models, textures), so that records hold
// their objects by type rather than by a raw pointer and a comment.
//
//   Ref<D3DFont> font = Ref<D3DFont>::adopt(made);  // takes the creator's reference
//   Ref<D3DFont> again = font;                      // a copy adds one
//   device->CreateTexture(..., texture.out());      // a creator fills it
//   font.reset();                                   // releases now
//
// The object's own AddRef and Release do the counting (RefTraits below); a
// type whose objects have a single owner and no count (ISprite) specialises
// RefTraits with kShared false: its Ref moves but never copies.

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T>
struct RefTraits {
    static constexpr bool kShared = true;
    static void AddRef(T* object) { object->AddRef(); }
    static void Release(T* object) { object->Release(); }
};

template <class T>
class Ref {
public:
    static constexpr bool kShared = RefTraits<std::remove_const_t<T>>::kShared;

    Ref() = default;
    Ref(std::nullptr_t) {}
    ~Ref() { reset(); }

    // Takes over a reference the caller holds (a creator's); null gives an
    // empty Ref.
    [[nodiscard]] static Ref adopt(T* object) {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Adds a reference of its own to `object` (may be null).
    [[nodiscard]] static Ref share(T* object) requires kShared {
        if (object)
            Traits::AddRef(object);
        return adopt(object);
    }

    Ref(const Ref& other) requires kShared : object_(other.object_) {
        if (object_)
            Traits::AddRef(object_);
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    // From a Ref of a derived type (a texture held as a base texture).
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(Ref<U>&& other)
    noexcept : object_(other.detach()) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T> && kShared)
        Ref(const Ref<U>& other)
        : object_(other.get()) {
        if (object_)
            Traits::AddRef(object_);
    }

    Ref& operator=(const Ref& other) requires kShared {
        Ref copy(other);
        swap(copy);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        Ref moved(std::move(other));
        swap(moved);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Releases the object held (if any); the Ref is empty afterwards.
    void reset() {
        if (T* object = std::exchange(object_, nullptr))
            Traits::Release(const_cast<std::remove_const_t<T>*>(object));
    }
    // Releases the object held and adopts `object`.
    void reset(T* object) {
        Ref adopted = adopt(object);
        swap(adopted);
    }
    // For creators that fill a T**: releases the object held and hands out
    // the empty slot, whose filling the Ref then owns.
    [[nodiscard]] T** out() {
        reset();
        return &object_;
    }
    // Gives up the reference without releasing it; the caller owns it now.
    [[nodiscard]] T* detach() { return std::exchange(object_, nullptr); }

    void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.object_ == b.object_; }
    friend bool operator==(const Ref& a, const T* b) { return a.object_ == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.object_ == nullptr; }

private:
    using Traits = RefTraits<std::remove_const_t<T>>;

    T* object_ = nullptr;
};
