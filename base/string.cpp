/*
 * Allocates, fills, cuts and hashes the shared blocks behind the one-pointer string. Blocks come
 * from allocate, through a replaceable allocator, and go back through free_block once the last
 * reference is dropped. The code that builds text allocates a block, fills it, writes the
 * terminator and only then hands its single reference to a string. Length 0 gives a null pointer
 * instead of a block, and truncate clears the cached hash that hash fills.
 */
#include "base/string.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include <unicode/uchar.h>

namespace tavrin {

namespace string_detail {
namespace {

void* default_malloc(std::size_t n) {
    return std::malloc(n);
}

// Atomic, so it can be swapped while other threads allocate. Its initialiser is a constant, so
// strings built during static initialisation already find it set.
std::atomic<block_malloc_t> g_block_malloc{&default_malloc};

}  // namespace

// free_block always uses std::free, so a replacement must return memory that std::free accepts, or
// null to signal failure.
block_malloc_t set_block_malloc(block_malloc_t fn) noexcept {
    return g_block_malloc.exchange(fn ? fn : &default_malloc);
}

}  // namespace string_detail

namespace {

constexpr std::uint32_t fnv_prime = 16777619u;

// A character's value as the hash takes it: `char` bytes sign-extended (the
// narrow type is signed where the hash was defined), the others unsigned.
template <class C>
std::uint32_t hash_unit(C c) noexcept {
    if constexpr (std::is_same_v<C, char>) {
        // The byte 0xE9 becomes 0xFFFFFFE9 here but 0x000000E9 as char8_t, so equal bytes can hash
        // differently in the two forms.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    } else {
        return static_cast<std::uint32_t>(c);
    }
}

template <class C>
std::size_t measure(const C* text) {
    return text ? std::char_traits<C>::length(text) : 0;
}

}  // namespace

template <class C>
typename basic_string_t<C>::block_t* basic_string_t<C>::allocate(std::size_t n) {
    if (n == 0) {
        return nullptr;
    }
    if (n > max_size()) {
        throw std::length_error("tavrin::basic_string_t: text too long");
    }
    static_assert(sizeof(block_t) == 12 && alignof(block_t) >= alignof(C));
    // The extra unit is the terminator: five char16_t take 12 + 6 * 2 = 24 bytes.
    const std::size_t bytes = sizeof(block_t) + (n + 1) * sizeof(C);
    void* memory = string_detail::g_block_malloc.load()(bytes);
    if (!memory) {
        throw std::bad_alloc();
    }
    return ::new (memory) block_t{{1}, static_cast<std::uint32_t>(n), {0}};
}

template <class C>
void basic_string_t<C>::free_block(block_t* block) noexcept {
    block->~block_t();
    std::free(block);
}

// With a count of zero or more the text is not scanned, so it must really hold that many
// characters.
template <class C>
typename basic_string_t<C>::block_t* basic_string_t<C>::make_block(const C* text, int count) {
    if (!text) {
        return nullptr;
    }
    const std::size_t n = count < 0 ? measure(text) : static_cast<std::size_t>(count);
    block_t* block = allocate(n);
    if (block) {
        std::memcpy(block->chars(), text, n * sizeof(C));
        block->chars()[n] = C();
    }
    return block;
}

template <class C>
basic_string_t<C>::basic_string_t(const C* text) : block_(make_block(text, -1)) {}

template <class C>
basic_string_t<C>::basic_string_t(const C* text, int count)
    : block_(count == 0 ? nullptr : make_block(text, count)) {}

template <class C>
basic_string_t<C>::basic_string_t(std::basic_string_view<C> text) {
    // Checked before the cast to int: a larger size could turn negative, which make_block takes as
    // a request to measure up to the first NUL.
    if (text.size() > max_size()) {
        throw std::length_error("tavrin::basic_string_t: text too long");
    }
    block_ = text.empty() ? nullptr : make_block(text.data(), static_cast<int>(text.size()));
}

template <class C>
void basic_string_t<C>::truncate(int n) {
    if (!block_) {
        return;
    }
    const std::uint32_t length = block_->length;
    // For "abc", a NUL and "xyz" (length 7), n = -1 gives 3. An n of -2 compares as 4294967294,
    // above any length, so nothing is cut.
    std::uint32_t new_length = length;
    if (n == -1) {
        // Bounded by the length: a freshly allocated block need not be
        // terminated yet.
        const C* nul = std::char_traits<C>::find(block_->chars(), length, C());
        if (nul) {
            new_length = static_cast<std::uint32_t>(nul - block_->chars());
        }
    } else if (static_cast<std::uint32_t>(n) < length) {
        new_length = static_cast<std::uint32_t>(n);
    }
    if (new_length == 0) {
        // Keeps the rule that no block has length 0, on which empty() relies.
        release();
        return;
    }
    if (block_->refs.load() != 1) {
        // Other owners must keep their text: cut a copy instead.
        if (new_length != length) {
            // The copy is complete before the swap, so a failed allocation leaves the string
            // unchanged. The temporary then drops this string's reference to the shared block.
            basic_string_t(block_->chars(), static_cast<int>(new_length)).swap(*this);
        }
        return;
    }
    block_->length = new_length;
    block_->chars()[new_length] = C();
    // The owner may have written new characters since a hash was cached.
    block_->hash.store(0, std::memory_order_relaxed);
}

template <class C>
void basic_string_t<C>::make_upper() requires std::same_as<C, char16_t> {
    if (!block_) {
        return;
    }
    const std::uint32_t length = block_->length;
    // The length is above 0 for an existing block, so the result is not null.
    block_t* upper = allocate(length);
    const C* from = block_->chars();
    C* to = upper->chars();
    for (std::uint32_t i = 0; i < length; ++i) {
        // Simple mapping of each unit on its own, so the length never
        // changes; surrogates and the rare unit whose upper case lies outside
        // the BMP stay as they are.
        const UChar32 mapped = u_toupper(from[i]);
        to[i] = mapped <= 0xFFFF ? static_cast<C>(mapped) : from[i];
    }
    to[length] = C();
    // The temporary leaves with the old block and drops its reference. The new block starts with
    // hash 0, so no stale value carries over.
    adopt(upper).swap(*this);
}

template <class C>
std::uint32_t basic_string_t<C>::hash() const noexcept {
    if (!block_) {
        return empty_hash;
    }
    std::uint32_t h = block_->hash.load(std::memory_order_relaxed);
    if (h != 0) {
        return h;
    }
    const std::uint32_t length = block_->length;
    // Samples at most ten characters: length 9 gives step 1 and reads all nine, length 25 gives
    // step 3 and reads positions 0, 3, ... 24, nine in all.
    const std::uint32_t step = length / 10 + 1;
    const C* chars = block_->chars();
    h = empty_hash;
    for (std::uint32_t i = 0; i < length; i += step) {
        h = (h * fnv_prime) ^ hash_unit(chars[i]);
    }
    if (h == 0) {
        h = 1;  // 0 marks "not computed yet"
    }
    // Racing threads store the same value.
    block_->hash.store(h, std::memory_order_relaxed);
    return h;
}

template <class C>
basic_string_t<C> concat(std::basic_string_view<C> a, std::basic_string_view<C> b) {
    // Compares by subtraction so that no sum can overflow; the first test keeps that subtraction
    // from wrapping.
    if (a.size() > basic_string_t<C>::max_size() ||
        b.size() > basic_string_t<C>::max_size() - a.size()) {
        throw std::length_error("tavrin::basic_string_t: text too long");
    }
    const std::size_t n = a.size() + b.size();
    auto* block = basic_string_t<C>::allocate(n);
    if (!block) {
        return {};
    }
    C* chars = block->chars();
    // An empty view may carry a null pointer, which memcpy must not be given even for 0 bytes.
    if (!a.empty()) {
        std::memcpy(chars, a.data(), a.size() * sizeof(C));
    }
    if (!b.empty()) {
        std::memcpy(chars + a.size(), b.data(), b.size() * sizeof(C));
    }
    chars[n] = C();
    return basic_string_t<C>::adopt(block);
}

// The header declares these extern, so the member definitions above are instantiated only here.
// make_upper exists just for char16_t because of its constraint.
template class basic_string_t<char>;
template class basic_string_t<char8_t>;
template class basic_string_t<char16_t>;

// The header's operator+ calls concat, whose body is only here, so another character type would
// need a line in both groups.
template basic_string_t<char> concat(std::basic_string_view<char>, std::basic_string_view<char>);
template basic_string_t<char8_t> concat(std::basic_string_view<char8_t>,
                                        std::basic_string_view<char8_t>);
template basic_string_t<char16_t> concat(std::basic_string_view<char16_t>,
                                         std::basic_string_view<char16_t>);

}  // namespace tavrin
