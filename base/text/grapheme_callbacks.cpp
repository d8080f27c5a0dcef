// Segment callbacks of the scripts and option dialogs.

#include <cstdint>
#include <locale>
#include <stdexcept>
#include <string>

#include "base/text/grapheme.h"

namespace {

// The C runtime's wide character tests, as the program's UTF-8 locale
// answers them, whatever the global locale is.
const std::locale& WideTestLocale() {
    // Built once, on first use. The constructor throws when the system lacks the named locale, and
    // the classic one then serves.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

bool IsPrintable(char32_t code_point) {
    if (const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses()) {
        return classes->is_print(code_point);
    }
    // The comparison comes first, so the cast only sees values that fit even a 16-bit wchar_t.
    return code_point > 0xFFFE || std::isprint(static_cast<wchar_t>(code_point), WideTestLocale());
}

bool IsWhiteSpace(char32_t code_point) {
    if (const GRAPHEME::CharacterClasses* classes = GRAPHEME::GetCharacterClasses()) {
        return classes->is_space(code_point);
    }
    return code_point <= 0xFFFE && std::isspace(static_cast<wchar_t>(code_point), WideTestLocale());
}

}  // namespace

bool FilterPrintableSegment(const char16_t* text, const GRAPHEME::SSEGMENT& segment,
                            std::u16string& output) {
    // Returning true skips an unusable segment without ending the walk.
    if (text == nullptr || segment.begin < 0 || segment.end < segment.begin) {
        return true;
    }
    const GRAPHEME::CodePointResult first =
        GRAPHEME::FirstCodePoint(text + segment.begin, segment.end - segment.begin);
    if (first.status < 0) {
        return true;
    }
    // Printable is asked first, so under ICU a plain space is copied as itself, while a tab, white
    // space but not printable, becomes a space. A CR LF segment is judged by its CR and gives a
    // single space.
    if (IsPrintable(first.code_point)) {
        output.append(text + segment.begin, text + segment.end);
    } else if (IsWhiteSpace(first.code_point)) {
        output.push_back(u' ');
    }
    return true;
}

bool CountSegment(int& count, const GRAPHEME::SSEGMENT&) {
    ++count;
    return true;
}

bool CountSegmentsUpTo(int& count, int limit, std::int32_t& end,
                       const GRAPHEME::SSEGMENT& segment) {
    if (count >= limit) {
        return false;
    }
    ++count;
    end = segment.end;
    // Stops at the segment that reaches the limit: with limit 2 over "abc", the second call sets
    // end to 2 and returns false. The walk therefore reports kWalkStopped even when the text has
    // exactly that many segments.
    return count < limit;
}
