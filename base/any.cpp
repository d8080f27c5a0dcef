/*
 * Implements a value that holds nothing, a scalar, a string, an array, a map or a cloneable
 * object. The tag kind_ says which member of the payload union is in use, and reset() relies on it
 * to free the right one. Heap payloads have a single owner: copies are deep, and moves take the
 * pointer and leave the source empty. Accessors check the tag first and return null, or 0 for
 * scalars, when it doesn't match.
 */
#include "base/any.h"

namespace any {

CAny CAny::Scalar(std::uint32_t kind, std::uint64_t bits) noexcept {
    CAny made;
    // Any other kind gives an empty value. Otherwise kString with arbitrary bits would make
    // reset() delete those bits as a pointer.
    if (kind >= kScalar1 && kind <= kScalar4) {
        made.kind_ = kind;
        made.payload_.bits = bits;
    }
    return made;
}

CAny::CAny(std::u16string text) {
    payload_.text = new std::u16string(std::move(text));
    kind_ = kString;
}

CAny::CAny(Array values) {
    payload_.values = new Array(std::move(values));
    kind_ = kArray;
}

CAny::CAny(Map values) {
    payload_.entries = new Map(std::move(values));
    kind_ = kMap;
}

CAny::CAny(const CAny& other) {
    switch (other.kind_) {
        case kString:
            if (other.payload_.text)
                payload_.text = new std::u16string(*other.payload_.text);
            break;
        case kArray:
            // Element by element, each with this same deep copy.
            if (other.payload_.values)
                payload_.values = new Array(*other.payload_.values);
            break;
        case kMap:
            if (const Map* source = other.payload_.entries) {
                auto* copy = new Map();
                // The load factor and bucket count are taken over before the inserts, so the copy
                // needn't rehash while it fills.
                copy->max_load_factor(source->max_load_factor());
                copy->rehash(source->bucket_count());
                try {
                    for (const auto& [key, value] : *source)
                        copy->emplace(key, value);
                } catch (...) {
                    // Until it is stored in payload_, this map belongs to nobody, and a
                    // constructor that throws runs no destructor for its object. It must be
                    // deleted here or it would leak.
                    delete copy;
                    throw;
                }
                payload_.entries = copy;
            }
            break;
        case kObject:
            // The concrete type isn't known here, so the body makes its own copy.
            if (other.payload_.body)
                payload_.body = other.payload_.body->clone();
            break;
        default:
            payload_.bits = other.payload_.bits;
            break;
    }
    kind_ = other.kind_;
}

CAny& CAny::operator=(const CAny& other) {
    if (this != &other) {
        // The copy is finished before the old value is released, so a failed allocation leaves
        // this object unchanged.
        CAny copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CAny::CAny(CAny&& other) noexcept
    : kind_(other.kind_), reserved_(other.reserved_), payload_(other.payload_) {
    // The source must give up the pointer, or both destructors would delete it.
    other.kind_ = kEmpty;
    other.payload_.bits = 0;
}

CAny& CAny::operator=(CAny&& other) noexcept {
    // Without this test, a self-move would free the payload in reset() and lose the value.
    if (this != &other) {
        reset();
        kind_ = other.kind_;
        reserved_ = other.reserved_;
        payload_ = other.payload_;
        other.kind_ = kEmpty;
        other.payload_.bits = 0;
    }
    return *this;
}

CAny::~CAny() {
    reset();
}

void CAny::reset() noexcept {
    switch (kind_) {
        case kString:
            delete payload_.text;
            break;
        case kArray:
            delete payload_.values;
            break;
        case kMap:
            delete payload_.entries;
            break;
        case kObject:
            delete payload_.body;
            break;
        default:
            break;
    }
    // Cleared so that a second reset(), such as the one in the destructor, deletes nothing.
    kind_ = kEmpty;
    payload_.bits = 0;
}

// A 0 may be a stored zero or a value of another kind, so callers that care must check the kind.
std::uint64_t CAny::scalar_bits() const noexcept {
    return kind_ >= kScalar1 && kind_ <= kScalar4 ? payload_.bits : 0;
}

// The pointer stays owned by this object and is valid only until it is reset, assigned to or
// destroyed.
const std::u16string* CAny::string() const noexcept {
    return kind_ == kString ? payload_.text : nullptr;
}

CAny::Array* CAny::array() noexcept {
    return kind_ == kArray ? payload_.values : nullptr;
}

const CAny::Array* CAny::array() const noexcept {
    return kind_ == kArray ? payload_.values : nullptr;
}

CAny::Map* CAny::map() noexcept {
    return kind_ == kMap ? payload_.entries : nullptr;
}

const CAny::Map* CAny::map() const noexcept {
    return kind_ == kMap ? payload_.entries : nullptr;
}

const detail::any_body_t<void>* CAny::body() const noexcept {
    return kind_ == kObject ? payload_.body : nullptr;
}

}  // namespace any
