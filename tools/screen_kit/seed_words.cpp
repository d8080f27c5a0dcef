/*
 * Splits the text at its commas and parses each piece straight into its seed word, stopping at the
 * first piece that does not parse whole.
 */
#include "tools/screen_kit/seed_words.h"

#include <charconv>

namespace screen_kit {

bool parse_seed_words(std::string_view text, RandomState128& seed) {
    std::size_t start = 0;
    for (std::size_t word = 0; word < seed.size(); ++word) {
        // The last word takes the rest of the text, so in "1,2,3,4,5" it is "4,5", where parsing
        // stops at the comma and the call fails.
        const std::size_t end = word + 1 < seed.size() ? text.find(',', start) : text.size();
        if (end == std::string_view::npos || end == start)
            return false;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        int base = 10;
        // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x
        // and is refused.
        if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
            first += 2;
            base = 16;
        }
        const auto [ptr, ec] = std::from_chars(first, last, seed[word], base);
        if (ec != std::errc() || ptr != last)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace screen_kit
