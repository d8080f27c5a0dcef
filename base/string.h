#pragma once

// tavrin::basic_string_t: the immutable, reference-counted string of the
// program's own code, exactly one pointer wide.
//
// Forms: `char` (ANSI code page), `char8_t` (UTF-8) and `char16_t` (UTF-16).
//
// The pointer designates one heap block (malloc/free):
//   { int32 atomic reference count, uint32 length, uint32 cached hash,
//     length characters, one NUL }
// and the null pointer is the empty string; no block ever has length 0.
// Copies share the block; the characters never change while a block has more
// than one owner. The cached hash is 0 until first computed, never 0 after.
//
// Any thread may copy, read and release strings that share a block. Filling a
// freshly allocated block and `truncate` are single-owner operations.
//
// Every operation that allocates throws std::bad_alloc when the heap is
// exhausted and std::length_error for a length beyond max_size(); the target
// keeps its old value in both cases.

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tavrin {

template <class C>
class basic_string_t {
public:
    using value_type = C;
    using view_type = std::basic_string_view<C>;

    // The shared block. Laid out as a 12-byte header directly followed by the
    // characters and their terminator.
    struct block_t {
        std::atomic<std::int32_t> refs;
        std::uint32_t length;
        std::atomic<std::uint32_t> hash;

        C* chars() noexcept { return reinterpret_cast<C*>(this + 1); }
        const C* chars() const noexcept { return reinterpret_cast<const C*>(this + 1); }
    };

    // Longest text a block holds.
    static constexpr std::size_t max_size() noexcept { return 0x7FFFFFFF; }
    // Hash of the empty string (the FNV offset basis).
    static constexpr std::uint32_t empty_hash = 2166136261u;

    basic_string_t() noexcept = default;
    // Null or "" gives the empty string.
    basic_string_t(const C* text);
    // Exactly `count` characters, embedded NULs included, plus a terminator.
    // A negative count measures `text` up to its first NUL; count 0 or a null
    // pointer gives the empty string.
    basic_string_t(const C* text, int count);
    explicit basic_string_t(std::basic_string_view<C> text);
    explicit basic_string_t(const std::basic_string<C>& text)
        : basic_string_t(std::basic_string_view<C>(text)) {}

    basic_string_t(const basic_string_t& other) noexcept : block_(other.block_) { add_ref(); }
    basic_string_t(basic_string_t&& other) noexcept : block_(other.block_) {
        other.block_ = nullptr;
    }
    basic_string_t& operator=(const basic_string_t& other) noexcept {
        basic_string_t(other).swap(*this);
        return *this;
    }
    basic_string_t& operator=(basic_string_t&& other) noexcept {
        basic_string_t(std::move(other)).swap(*this);
        return *this;
    }
    ~basic_string_t() { drop(block_); }

    // All the standard string's characters (its size, embedded NULs included).
    static basic_string_t from_wstring(const std::basic_string<C>& text) {
        return basic_string_t(text);
    }

    // A bare block holding a copy of the text: a negative count, or a null
    // pointer, measures the text up to its NUL (0 for null). Length 0 gives
    // null. The caller owns the one reference (see adopt).
    static block_t* make_block(const C* text, int count);
    // A block of n uninitialised characters with reference count 1, length n
    // and hash 0, which the caller fills and terminates; n = 0 gives null.
    static block_t* allocate(std::size_t n);
    // A string that takes over the caller's one reference to `block` (null
    // gives the empty string).
    static basic_string_t adopt(block_t* block) noexcept {
        basic_string_t s;
        s.block_ = block;
        return s;
    }

    // Leaves the empty string; the last owner of the block frees it.
    void release() noexcept {
        drop(block_);
        block_ = nullptr;
    }
    void swap(basic_string_t& other) noexcept { std::swap(block_, other.block_); }

    // New length: with n = -1 the position of the first NUL of the
    // characters; otherwise n when n is below the current length compared as
    // unsigned 32-bit values (so other negative n keep the length), else the
    // current length. A terminator is written after it; length 0 leaves the
    // empty string. Meant for a block the caller owns alone; a shared block is
    // copied instead, so the other owners keep their text.
    void truncate(int n);

    // Replaces the string by an upper-cased copy of the same length (simple
    // case mapping per UTF-16 unit); the other owners of the old block keep
    // their text. Used to build case-insensitive keys.
    void make_upper() requires std::same_as<C, char16_t>;

    // The cached hash: FNV-1 over about ten sampled characters (positions 0,
    // step, 2*step, ... with step = length / 10 + 1); never 0. Strings that
    // differ only between sampled positions collide.
    std::uint32_t hash() const noexcept;

    // Text, always NUL-terminated ("" for the empty string).
    const C* c_str() const noexcept { return block_ ? block_->chars() : empty_text(); }
    const C* data() const noexcept { return c_str(); }
    std::size_t size() const noexcept { return block_ ? block_->length : 0; }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return block_ == nullptr; }
    view_type view() const noexcept { return view_type(c_str(), size()); }
    const C* begin() const noexcept { return c_str(); }
    const C* end() const noexcept { return c_str() + size(); }
    C operator[](std::size_t i) const noexcept { return c_str()[i]; }

    // The block (null for the empty string), for writers that fill a block
    // they own alone.
    block_t* block() const noexcept { return block_; }

    // Text comparisons (unit by unit, then by length).
    friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept {
        if (a.block_ == b.block_) {
            return true;
        }
        if (a.size() != b.size()) {
            return false;
        }
        return a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const basic_string_t& a,
                                            const basic_string_t& b) noexcept {
        return a.view() <=> b.view();
    }
    // A null pointer compares as the empty text.
    friend bool operator==(const basic_string_t& a, const C* b) noexcept {
        return a.view() == (b ? view_type(b) : view_type());
    }
    friend bool operator==(const basic_string_t& a, view_type b) noexcept { return a.view() == b; }

private:
    static constexpr C empty_chars_[1] = {};
    static const C* empty_text() noexcept { return empty_chars_; }
    void add_ref() const noexcept {
        if (block_) {
            block_->refs.fetch_add(1);
        }
    }
    static void drop(block_t* block) noexcept {
        if (block && block->refs.fetch_sub(1) == 1) {
            free_block(block);
        }
    }
    static void free_block(block_t* block) noexcept;

    block_t* block_ = nullptr;
};

// Concatenation makes a new block holding both texts.
template <class C>
basic_string_t<C> concat(std::basic_string_view<C> a, std::basic_string_view<C> b);

template <class C>
basic_string_t<C> operator+(const basic_string_t<C>& a, const basic_string_t<C>& b) {
    if (b.empty()) {
        return a;
    }
    if (a.empty()) {
        return b;
    }
    return concat<C>(a.view(), b.view());
}
template <class C>
basic_string_t<C> operator+(const basic_string_t<C>& a, std::type_identity_t<const C*> b) {
    return concat<C>(a.view(), b ? std::basic_string_view<C>(b) : std::basic_string_view<C>());
}
template <class C>
basic_string_t<C> operator+(std::type_identity_t<const C*> a, const basic_string_t<C>& b) {
    return concat<C>(a ? std::basic_string_view<C>(a) : std::basic_string_view<C>(), b.view());
}
template <class C>
basic_string_t<C> operator+(const basic_string_t<C>& a,
                            std::type_identity_t<std::basic_string_view<C>> b) {
    return concat<C>(a.view(), b);
}
template <class C>
basic_string_t<C> operator+(std::type_identity_t<std::basic_string_view<C>> a,
                            const basic_string_t<C>& b) {
    return concat<C>(a, b.view());
}

namespace string_detail {

// The allocator behind every block, replaceable so tests can make allocations
// fail. Returns the previous one; null restores std::malloc.
using block_malloc_t = void* (*)(std::size_t);
block_malloc_t set_block_malloc(block_malloc_t fn) noexcept;

}  // namespace string_detail

extern template class basic_string_t<char>;
extern template class basic_string_t<char8_t>;
extern template class basic_string_t<char16_t>;

}  // namespace tavrin

template <class C>
struct std::hash<tavrin::basic_string_t<C>> {
    std::size_t operator()(const tavrin::basic_string_t<C>& s) const noexcept { return s.hash(); }
};
