/*
 * Cuts UTF-16 or UTF-8 text into segments, hands them in order to a callback, and answers
 * questions about single code points. Both public walks check their arguments, then try ICU, and
 * start a built-in walk only when ICU is switched off or gave a negative result. ICU can fail only
 * before its first callback, so the fallback never delivers a segment twice. One atomic switch
 * shared by all threads picks the rules; nothing else is kept between calls.
 */
#include "base/text/grapheme.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>

#include "base/text/grapheme_testing.h"

namespace GRAPHEME {

namespace {

// Relaxed loads and stores are enough, because no other data is published through this value.
std::atomic<RulesForTesting> g_rules{RulesForTesting::kIcu};

struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
struct BreakIteratorCloser {
    void operator()(UBreakIterator* breaks) const { ubrk_close(breaks); }
};

// Walks ICU's character breaks over the text that `open_text` opens. A
// negative result means ICU could not be used and nothing was delivered.
template <class OpenText>
HRESULT WalkWithIcu(OpenText open_text, const SegmentCallback& callback) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UText, TextCloser> text(open_text(status));
    if (U_FAILURE(status)) {
        return E_FAIL;
    }
    if (g_rules.load(std::memory_order_relaxed) == RulesForTesting::kIcuFailing) {
        status = U_MISSING_RESOURCE_ERROR;
    }
    // Declared after the text so that it is destroyed first: the iterator reads from that text.
    // With a status that has already failed, ubrk_open does nothing and returns null, so the
    // forced failure takes the same exit as a real one.
    const std::unique_ptr<UBreakIterator, BreakIteratorCloser> breaks(
        ubrk_open(UBRK_CHARACTER, uloc_getDefault(), nullptr, 0, &status));
    if (U_FAILURE(status)) {
        return E_FAIL;
    }
    ubrk_setUText(breaks.get(), text.get(), &status);
    if (U_FAILURE(status)) {
        return E_FAIL;
    }
    // Each boundary ends one segment and begins the next, so the segments cover the text without
    // gaps.
    std::int32_t begin = ubrk_first(breaks.get());
    std::int32_t end = ubrk_next(breaks.get());
    while (end != UBRK_DONE) {
        if (!callback(SSEGMENT{begin, end})) {
            return kWalkStopped;
        }
        begin = end;
        end = ubrk_next(breaks.get());
    }
    return S_OK;
}

bool IcuSwitchedOff() {
    return g_rules.load(std::memory_order_relaxed) == RulesForTesting::kBuiltIn;
}

// The code point at text[i], i advanced past it; a surrogate without its
// partner is taken as it is.
char32_t NextCodePoint(const char16_t* text, std::int32_t length, std::int32_t& i) {
    const char16_t unit = text[i++];
    if (U16_IS_LEAD(unit) && i < length && U16_IS_TRAIL(text[i])) {
        return U16_GET_SUPPLEMENTARY(unit, text[i++]);
    }
    return unit;
}

// For "e", U+0301, "x" the first pass reads "e", takes the mark and stops at "x", giving {0,2} and
// then {2,3}. A mark at the very start of the text has nothing to join and serves as the base
// itself.
HRESULT WalkBuiltIn(const char16_t* text, std::int32_t length, const SegmentCallback& callback) {
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t end = begin;
        // A NUL takes no marks, so a mark after it begins a segment of its own.
        if (NextCodePoint(text, length, end) != 0) {
            while (end < length) {
                // Reads ahead on a copy, so that a code point which is no mark stays unread for
                // the next segment.
                std::int32_t after = end;
                if (!IsCombiningMark(NextCodePoint(text, length, after))) {
                    break;
                }
                end = after;
            }
        }
        if (!callback(SSEGMENT{begin, end})) {
            return kWalkStopped;
        }
        begin = end;
    }
    return S_OK;
}

// The code point at text[i] (negative for a sequence that is not well formed,
// which still advances i past its bytes).
UChar32 NextUtf8(const char8_t* text, std::int32_t length, std::int32_t& i) {
    UChar32 code_point = 0;
    U8_NEXT(text, i, length, code_point);
    return code_point;
}

HRESULT WalkBuiltInUtf8(const char8_t* text, std::int32_t length, const SegmentCallback& callback) {
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t end = begin;
        // Greater than zero rules out both NUL and the negative value of a malformed sequence;
        // neither collects marks. Well-formed "e" with U+0301 takes 1 + 2 bytes and gives {0,3}.
        if (NextUtf8(text, length, end) > 0) {
            while (end < length) {
                std::int32_t after = end;
                const UChar32 mark = NextUtf8(text, length, after);
                if (mark < 0 || !IsCombiningMark(static_cast<char32_t>(mark))) {
                    break;
                }
                end = after;
            }
        }
        if (!callback(SSEGMENT{begin, end})) {
            return kWalkStopped;
        }
        begin = end;
    }
    return S_OK;
}

// Wraps an ICU test in the signature of CharacterClasses::Test. The range check comes before the
// cast, since a large char32_t would turn negative as a UChar32.
template <UBool (*test)(UChar32)>
bool Classify(char32_t code_point) {
    return code_point <= 0x10FFFF && test(static_cast<UChar32>(code_point)) != 0;
}

}  // namespace

void SetRulesForTesting(RulesForTesting rules) {
    g_rules.store(rules, std::memory_order_relaxed);
}

bool IsCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x180B && c <= 0x180D) ||
           (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || c == 0x3099 || c == 0x309A ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

HRESULT ForEachSegment(const char16_t* text, int length, const SegmentCallback& callback) {
    if (text == nullptr || length < -1) {
        return E_INVALIDARG;
    }
    if (length == -1) {
        const std::size_t measured = std::char_traits<char16_t>::length(text);
        // Checked before the narrowing cast, because offsets are signed 32-bit.
        if (measured > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return E_INVALIDARG;
        }
        length = static_cast<int>(measured);
    }
    if (length == 0) {
        return S_OK;
    }
    if (!IcuSwitchedOff()) {
        const HRESULT hr = WalkWithIcu(
            [&](UErrorCode& status) { return utext_openUChars(nullptr, text, length, &status); },
            callback);
        // kWalkStopped is positive, so a walk the callback stopped returns here and is not begun
        // again with the built-in rules.
        if (hr >= 0) {
            return hr;
        }
    }
    return WalkBuiltIn(text, length, callback);
}

HRESULT ForEachSegmentUtf8(const char8_t* text, const char8_t* end,
                           const SegmentCallback& callback) {
    // The null and order tests come first, so the subtraction only sees a valid range.
    if (text == nullptr || end == nullptr || end < text ||
        end - text > std::numeric_limits<std::int32_t>::max()) {
        return E_INVALIDARG;
    }
    const auto length = static_cast<std::int32_t>(end - text);
    if (length == 0) {
        return S_OK;
    }
    if (!IcuSwitchedOff()) {
        const HRESULT hr = WalkWithIcu(
            [&](UErrorCode& status) {
                return utext_openUTF8(nullptr, reinterpret_cast<const char*>(text), length,
                                      &status);
            },
            callback);
        if (hr >= 0) {
            return hr;
        }
    }
    return WalkBuiltInUtf8(text, length, callback);
}

CodePointResult FirstCodePoint(const char16_t* text, int length) {
    if (text == nullptr || length < 0) {
        return {0, E_INVALIDARG};
    }
    if (length == 0) {
        return {0, E_FAIL};
    }
    std::int32_t i = 0;
    const char32_t first = NextCodePoint(text, length, i);
    // Tested before the mark check, so a mark that fills the whole segment is returned with S_OK:
    // U+0301 alone gives {0x301, S_OK}, while U+0301 followed by "a" gives E_FAIL.
    if (i == length) {
        return {first, S_OK};  // one unit, or a surrogate pair alone
    }
    if (IsCombiningMark(first)) {
        return {0, E_FAIL};
    }
    return {first, 100};
}

const CharacterClasses* GetCharacterClasses() {
    // The order must match the fields of CharacterClasses, as all of them have the same type and a
    // swap would still compile.
    static constexpr CharacterClasses classes{
        Classify<u_islower>, Classify<u_isupper>, Classify<u_istitle>,  Classify<u_isdigit>,
        Classify<u_isalpha>, Classify<u_isalnum>, Classify<u_isxdigit>, Classify<u_ispunct>,
        Classify<u_isgraph>, Classify<u_isblank>, Classify<u_isspace>,  Classify<u_iscntrl>,
        Classify<u_isprint>,
    };
    // Only kBuiltIn gives null; under kIcuFailing the classes stay available although the walks
    // fall back.
    return IcuSwitchedOff() ? nullptr : &classes;
}

}  // namespace GRAPHEME
