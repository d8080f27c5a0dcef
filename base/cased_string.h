#pragma once

// tavrin::cased_string::basic_cased_string_t: a shared string whose text is
// case-folded once, when it is made, so that equality and hashing compare
// names without regard to letter case.
//
//   using upper_t = basic_cased_string_t<char, upper_traits_t<char>>;
//   upper_t a("Walk"), b("WALK");   // both hold "WALK"; a == b
//
// upper_traits_t<char> upper-cases narrow text of the thread's ANSI code page
// (TRANS_CODE::GetThreadAnsiCodePage) character by character: ASCII letters
// directly; every other character (a lead byte and its trail byte in the
// double-byte code pages 932, 936, 949 and 950, else one byte) through its
// UTF-16 form, whose units take their simple upper case, and back. A
// character whose upper case does not convert back to as many bytes (or does
// not convert at all) stays as it is, so the length never changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/string.h"

namespace tavrin::cased_string {

template <class C>
struct upper_traits_t;

template <>
struct upper_traits_t<char> {
    // The upper-cased text; `text` itself (sharing its block) when nothing
    // changes.
    static basic_string_t<char> fold(const basic_string_t<char>& text);
};

template <class C, class Traits>
class basic_cased_string_t {
public:
    basic_cased_string_t() noexcept = default;
    // A folded copy of `text` (null or "" gives the empty string).
    explicit basic_cased_string_t(const basic_string_t<C>& text) : text_(Traits::fold(text)) {}
    explicit basic_cased_string_t(std::basic_string_view<C> text)
        : basic_cased_string_t(basic_string_t<C>(text)) {}
    explicit basic_cased_string_t(const C* text) : basic_cased_string_t(basic_string_t<C>(text)) {}

    // The folded text.
    const basic_string_t<C>& str() const noexcept { return text_; }
    std::basic_string_view<C> view() const noexcept { return text_.view(); }
    const C* c_str() const noexcept { return text_.c_str(); }
    std::size_t size() const noexcept { return text_.size(); }
    bool empty() const noexcept { return text_.empty(); }
    // The folded text's cached hash.
    std::uint32_t hash() const noexcept { return text_.hash(); }

    friend bool operator==(const basic_cased_string_t& a, const basic_cased_string_t& b) noexcept {
        return a.text_ == b.text_;
    }

private:
    basic_string_t<C> text_;
};

}  // namespace tavrin::cased_string

template <class C, class Traits>
struct std::hash<tavrin::cased_string::basic_cased_string_t<C, Traits>> {
    std::size_t operator()(
        const tavrin::cased_string::basic_cased_string_t<C, Traits>& s) const noexcept {
        return s.hash();
    }
};
