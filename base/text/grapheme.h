#pragma once

// GRAPHEME: splits text into the units a reader sees as one character (a base
// character with its combining marks, a surrogate pair, a CR LF pair), for
// laying out, measuring and revealing text.
//
// ICU's character break rules do the work; when they are switched off
// (base/grapheme_testing.h) or fail, a small built-in rule set takes over:
// one code point (a surrogate pair counts as one) with every combining mark of
// IsCombiningMark that follows it, a NUL unit on its own. ICU joins more than
// that (U+200D sequences, Hangul syllables, CR LF); the built-in rules leave
// those split.
//
// Offsets are 32-bit signed offsets in UTF-16 units for wide text and in bytes
// for UTF-8 text. The walks are reentrant and keep no state between calls.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32_types.h"

namespace GRAPHEME {

// A segment [begin, end) of the text.
struct SSEGMENT {
    std::int32_t begin = 0;
    std::int32_t end = 0;
};

// A segment seen together with its neighbours: the begin of the segment
// before it, and the end of the segment after it (equal to `end` when there is
// none).
struct SGRAPHEMEEX : SSEGMENT {
    std::int32_t previous_begin = 0;
    std::int32_t next_end = 0;
};

// Segment callbacks return true to go on, false to stop the walk.
using SegmentCallback = std::function<bool(const SSEGMENT&)>;
// The tag callback gets the tag code and the range of the tag's content.
using TagCallback = std::function<bool(int, const SSEGMENT&)>;
// The classifier gives 0 for a character that opens no tag, otherwise the
// character that closes the tag it opens (which is also the tag code).
using Classifier = std::function<int(char16_t)>;

// Results of the walks besides S_OK (every segment delivered) and
// E_INVALIDARG (no text).
inline constexpr HRESULT kWalkStopped = 100;  // a callback returned false
inline constexpr HRESULT kTagLeftOpen = 1;    // SegmentText ended inside a tag

// Calls `callback` for each segment of `text`, in order. `length` in UTF-16
// units, -1 meaning up to the NUL; null text or a length below -1 gives
// E_INVALIDARG, length 0 gives S_OK without a call. Returns S_OK after the
// last segment, kWalkStopped when the callback returned false. An empty
// `callback` throws std::bad_function_call when it would be called.
HRESULT ForEachSegment(const char16_t* text, int length, const SegmentCallback& callback);

// The same for UTF-8 text [text, end), with byte offsets. Without ICU a
// segment is one UTF-8 sequence with the combining marks that follow it; a
// byte that starts no well-formed sequence is a segment of its own (with the
// truncated sequence it opens). Null text or end, end before text, or more
// than 2^31-1 bytes give E_INVALIDARG.
HRESULT ForEachSegmentUtf8(const char8_t* text, const char8_t* end,
                           const SegmentCallback& callback);

// The walk of the program's formatted text over `length` units of `text` (-1:
// up to the NUL):
//  - CR LF (one segment, or a CR followed by an LF segment), a lone CR and a
//    lone LF go to `onNewline`, each pair in one call;
//  - a one-unit character for which `classifier` gives a closing character t
//    opens a tag with code t; the segments up to the next t are its content,
//    and `onTag` (t, content range) is called at that t; inside a tag, t t
//    does not close it (both stay in the content), and only CR LF segments
//    are delivered (to `onNewline`);
//  - outside a tag an opening character written twice stands for itself once;
//  - NUL units are passed over, every other segment goes to `onSegment`.
// An empty callback counts as one that returns true; an empty classifier
// opens no tags. Returns S_OK, kWalkStopped when a callback returned false (no
// call follows), kTagLeftOpen after calling `onTag` (code, {start, length})
// for a tag still open at the end, E_INVALIDARG for a null text or a length
// below -1.
HRESULT SegmentText(const char16_t* text, int length, const SegmentCallback& onSegment,
                    const SegmentCallback& onNewline, const Classifier& classifier,
                    const TagCallback& onTag);

// The first code point of a segment of `length` units (no NUL needed).
struct CodePointResult {
    char32_t code_point = 0;
    HRESULT status = S_OK;
};

// {unit, S_OK} for a segment of one unit; {code point, S_OK} for a surrogate
// pair alone; {first code point, 100} when more follows it and it is not a
// combining mark; {0, E_FAIL} for a segment that starts with a combining mark
// or has no units; {0, E_INVALIDARG} for a null text or a negative length.
CodePointResult FirstCodePoint(const char16_t* text, int length);

// True for the combining marks that the built-in rules join to the code point
// before them: U+0300-036F, U+180B-180D, U+1AB0-1AFF, U+1DC0-1DFF,
// U+20D0-20FF, U+3099-309A, U+FE00-FE0F, U+FE20-FE2F, U+E0100-E01EF.
bool IsCombiningMark(char32_t code_point);

// ICU's character classes by code point, for code that needs them.
struct CharacterClasses {
    using Test = bool (*)(char32_t);
    Test is_lower;
    Test is_upper;
    Test is_title;
    Test is_digit;
    Test is_alpha;
    Test is_alnum;
    Test is_xdigit;
    Test is_punct;
    Test is_graph;
    Test is_blank;
    Test is_space;
    Test is_cntrl;
    Test is_print;
};

// The character classes, or null while ICU is switched off.
const CharacterClasses* GetCharacterClasses();

}  // namespace GRAPHEME

// Segment callbacks of the program's scripts and option dialogs; bind them
// into a GRAPHEME::SegmentCallback with a lambda.

// Appends the segment of `text` to `output` when its first code point is
// printable, one space when it is white space, and nothing otherwise (nor for
// a segment whose first code point cannot be had). Without ICU, printable is
// a code point above U+FFFE or one the C runtime's wide test finds printable,
// white space one up to U+FFFE that its wide test finds so. Always true.
bool FilterPrintableSegment(const char16_t* text, const GRAPHEME::SSEGMENT& segment,
                            std::u16string& output);

// Adds 1 to `count`. Always true.
bool CountSegment(int& count, const GRAPHEME::SSEGMENT& segment);

// While `count` is below `limit`, adds 1 to it and records the segment's end
// in `end`; false once `count` has reached `limit`. Started with count 0 and
// end 0, a walk leaves in `end` the offset after the first `limit` segments
// (the text's end when it has fewer, 0 for a limit of 0 or less).
bool CountSegmentsUpTo(int& count, int limit, std::int32_t& end, const GRAPHEME::SSEGMENT& segment);
