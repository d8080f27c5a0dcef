#pragma once

// any::CAny: a small tagged value for menu items' user data and the rows the
// camp menus and widgets keep. It holds nothing, a scalar, a wide string, an
// array of values, a map of values, or an object of any copyable type behind
// a polymorphic body. Copies are deep: every owned object is duplicated, so a
// copy and its source never share anything.
//
// Layout: four 32-bit words, {kind, reserved, 8-byte payload}.
//
//   kind 0     empty
//   kind 1..4  a scalar of up to 8 bytes kept in place (its meaning is the
//              storing code's; it is copied bit for bit and owns nothing)
//   kind 5     owned std::u16string
//   kind 6     owned std::vector<CAny>
//   kind 7     owned std::unordered_map<std::u16string, CAny>
//   kind 8     owned body derived from any::detail::any_body_t<void>

#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace any {

class CAny;

namespace detail {

template <class T>
class any_body_t;

// The polymorphic holder of one value. The type name (from the run-time type
// information) tells bodies of different types apart.
template <>
class any_body_t<void> {
public:
    virtual ~any_body_t() = default;
    // A new body holding a copy of the value.
    virtual any_body_t* clone() const = 0;
    virtual const char* type_name() const = 0;

protected:
    any_body_t() = default;
    any_body_t(const any_body_t&) = default;
    any_body_t& operator=(const any_body_t&) = default;
};

template <class T>
class any_body_t : public any_body_t<void> {
public:
    explicit any_body_t(T v) : value(std::move(v)) {}
    any_body_t* clone() const override { return new any_body_t(value); }
    const char* type_name() const override { return typeid(T).name(); }

    T value;
};

}  // namespace detail

class CAny {
public:
    enum Kind : std::uint32_t {
        kEmpty = 0,
        kScalar1 = 1,
        kScalar2 = 2,
        kScalar3 = 3,
        kScalar4 = 4,
        kString = 5,
        kArray = 6,
        kMap = 7,
        kObject = 8,
    };
    using Array = std::vector<CAny>;
    using Map = std::unordered_map<std::u16string, CAny>;

    CAny() noexcept = default;
    // A scalar of kind 1 to 4 holding `bits`; any other kind gives an empty
    // value.
    static CAny Scalar(std::uint32_t kind, std::uint64_t bits) noexcept;
    explicit CAny(std::u16string text);
    explicit CAny(Array values);
    explicit CAny(Map values);
    // An object of type T behind a body.
    template <class T>
    static CAny Object(T value) {
        CAny made;
        made.payload_.body = new detail::any_body_t<T>(std::move(value));
        made.kind_ = kObject;
        return made;
    }

    CAny(const CAny& other);
    CAny& operator=(const CAny& other);
    // Takes the kind and payload over; the source becomes empty.
    CAny(CAny&& other) noexcept;
    CAny& operator=(CAny&& other) noexcept;
    ~CAny();

    std::uint32_t kind() const noexcept { return kind_; }
    bool empty() const noexcept { return kind_ == kEmpty; }
    // The payload bytes of a scalar; 0 for other kinds.
    std::uint64_t scalar_bits() const noexcept;
    // The owned object, or null when the value is of another kind.
    const std::u16string* string() const noexcept;
    Array* array() noexcept;
    const Array* array() const noexcept;
    Map* map() noexcept;
    const Map* map() const noexcept;
    const detail::any_body_t<void>* body() const noexcept;
    // The held object when the value is an object of type T, else null.
    template <class T>
    T* object() noexcept {
        return const_cast<T*>(std::as_const(*this).object<T>());
    }
    template <class T>
    const T* object() const noexcept {
        const detail::any_body_t<void>* b = body();
        if (!b || std::strcmp(b->type_name(), typeid(T).name()) != 0)
            return nullptr;
        return &static_cast<const detail::any_body_t<T>*>(b)->value;
    }

    // Frees what the value owns; it becomes empty.
    void reset() noexcept;

private:
    union Payload {
        std::uint64_t bits;
        std::u16string* text;
        Array* values;
        Map* entries;
        detail::any_body_t<void>* body;
    };

    std::uint32_t kind_ = kEmpty;
    std::uint32_t reserved_ = 0;
    Payload payload_{0};
};

static_assert(sizeof(CAny) == 16, "four 32-bit words");

}  // namespace any
