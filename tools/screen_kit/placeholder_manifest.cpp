/*
 * Turns the manifest's text into a list of placeholder_t, stopping at the first bad line.
 * parse_placeholder_manifest splits the text into lines and words and passes them to parse_line,
 * which checks the key, looks the shape up in shape_names(), checks the kind against that shape
 * and gives the remaining words to apply_option. These two put a bare reason in `why`, and the
 * caller adds the line number. After a failure `assets` still holds the entries before the bad
 * line.
 */
#include "tools/screen_kit/placeholder_manifest.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/hex_digit.h"
#include "tools/screen_kit/block_font.h"

namespace screen_kit {

namespace {

struct shape_name_t {
    const char* name;
    placeholder_shape_t shape;
    // The kinds the shape is made for.
    std::vector<std::int32_t> kinds;
};

// Built once, on the first call, and returned by reference. parse_line relies on this: it compares
// iterators from separate calls, which must belong to the same vector.
const std::vector<shape_name_t>& shape_names() {
    static const std::vector<shape_name_t> names = {
        {"disc", placeholder_shape_t::disc, {19, 20}},
        {"ring", placeholder_shape_t::ring, {19, 20}},
        {"cross", placeholder_shape_t::cross, {19, 20}},
        {"streak", placeholder_shape_t::streak, {19, 20}},
        {"sheet", placeholder_shape_t::sheet, {19}},
        {"atlas", placeholder_shape_t::atlas, {19}},
        {"digits", placeholder_shape_t::digits, {19}},
        {"label", placeholder_shape_t::label, {19}},
        {"tone", placeholder_shape_t::tone, {8}},
        {"quad", placeholder_shape_t::quad, {20, 24, 25, 26}},
        {"cube", placeholder_shape_t::cube, {20, 24, 25, 26}},
        {"column", placeholder_shape_t::column, {20, 24, 25, 26}},
        {"arrow", placeholder_shape_t::arrow, {20, 24, 25, 26}},
        {"crush", placeholder_shape_t::crush, {20, 24, 25, 26}},
        {"quill", placeholder_shape_t::quill, {20}},
        {"stage", placeholder_shape_t::stage, {21}},
        {"effect", placeholder_shape_t::effect, {12}},
    };
    return names;
}

bool key_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Letters, digits, '_' and '-' in components joined by single '\'.
bool valid_key(std::string_view key) {
    // The 64 characters include the separators. "a\b" passes, while a leading, trailing or doubled
    // '\' would make an empty folder name and is refused. As '.' is no key character, a component
    // cannot be "..".
    if (key.empty() || key.size() > 64 || key.front() == '\\' || key.back() == '\\' ||
        key.find("\\\\") != std::string_view::npos)
        return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return c == '\\' || key_character(c); });
}

// Changes ASCII letters only, which covers every letter a valid key can hold. It serves the
// duplicate check; the stored key keeps its case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The whole text must be digits: a sign, a space or trailing text fails. `value` may be
// overwritten even when the result is false, as with 2000 against a limit of 1024, so callers must
// use it only after success.
bool parse_whole(std::string_view text, std::uint32_t low, std::uint32_t high,
                 std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && stop == end && value >= low && value <= high;
}

// "WxH" with each side from `low` to `high`.
bool parse_pair(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t& a,
                std::uint32_t& b) {
    // Splits at the first 'x', so "64x32" gives 64 and 32, while "64x32x2" fails because "32x2" is
    // not a whole number.
    const std::size_t x = text.find('x');
    return x != std::string_view::npos && parse_whole(text.substr(0, x), low, high, a) &&
           parse_whole(text.substr(x + 1), low, high, b);
}

// "#RRGGBB" (opaque) or "#AARRGGBB".
bool parse_colour(std::string_view text, std::uint32_t& argb) {
    // The length test also limits the value to eight hex digits, which just fill 32 bits.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const int digit = platform::hex_digit(text[i]);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    // Six digits carry no alpha, so "#FF8000" becomes 0xFFFF8000.
    argb = text.size() == 7 ? 0xFF000000u | value : value;
    return true;
}

bool apply_option(std::string_view option, placeholder_t& asset, std::string& why) {
    if (option == "opaque") {
        asset.opaque = true;
        return true;
    }
    const std::size_t equals = option.find('=');
    // Without '=' the name is the whole word, so a bare "size" has the right name but no value;
    // the tests of `equals` below send it to the unknown option message.
    const std::string_view name = option.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
    if (equals != std::string_view::npos && name == "size") {
        if (parse_pair(value, 1, 1024, asset.width, asset.height))
            return true;
        why = "\"" + std::string(option) + "\" is not a size WxH of 1 to 1024 pixels";
    } else if (equals != std::string_view::npos && name == "color") {
        if (parse_colour(value, asset.colour))
            return true;
        why = "\"" + std::string(option) + "\" is not a colour #RRGGBB or #AARRGGBB";
    } else if (equals != std::string_view::npos && name == "cells") {
        if (parse_pair(value, 1, 16, asset.columns, asset.rows))
            return true;
        why = "\"" + std::string(option) + "\" is not cells CxR of 1 to 16";
    } else if (equals != std::string_view::npos && name == "text") {
        std::string text(value);
        // Done before the checks, so the length and the drawable test see the final text:
        // "GAME_OVER" is checked and stored as "GAME OVER".
        std::replace(text.begin(), text.end(), '_', ' ');
        if (!text.empty() && text.size() <= 16 && block_text_drawable(text)) {
            asset.text = std::move(text);
            return true;
        }
        why = "\"" + std::string(option) +
              "\" is not a text of 1 to 16 letters, digits, '-' and '_' (a space)";
    } else {
        why = "unknown option \"" + std::string(option) + "\"";
    }
    return false;
}

bool parse_line(const std::vector<std::string>& words, placeholder_t& asset, std::string& why) {
    if (words.size() < 3) {
        why = "expected \"KEY KIND SHAPE [OPTION...]\"";
        return false;
    }
    if (!valid_key(words[0])) {
        why = "\"" + words[0] +
              "\" is not a key of letters, digits, '_' and '-' (folders joined by '\\')";
        return false;
    }
    asset.key = words[0];
    std::uint32_t kind = 0;
    // The shape is looked up before the kind is read, because the shape's own list decides which
    // kinds are allowed.
    const auto shape = std::find_if(shape_names().begin(), shape_names().end(),
                                    [&](const shape_name_t& s) { return words[2] == s.name; });
    if (shape == shape_names().end()) {
        why = "unknown shape \"" + words[2] + "\"";
        return false;
    }
    // A number outside 0 to 99, a word that is no number and a kind the shape lacks all get the
    // same message. "KEY 20 atlas" gives: an atlas is of kind 19, not "20".
    if (!parse_whole(words[1], 0, 99, kind) ||
        std::find(shape->kinds.begin(), shape->kinds.end(), static_cast<std::int32_t>(kind)) ==
            shape->kinds.end()) {
        std::string kinds;
        for (const std::int32_t k : shape->kinds)
            kinds += (kinds.empty() ? "" : ", ") + std::to_string(k);
        const bool vowel = std::string_view("aeiou").find(words[2][0]) != std::string_view::npos;
        why = (vowel ? "an " : "a ") + words[2] + " is of kind " + kinds + ", not \"" + words[1] +
              "\"";
        return false;
    }
    asset.kind = static_cast<std::int32_t>(kind);
    asset.shape = shape->shape;
    // Options apply from left to right, so a repeated one replaces the earlier value. They are not
    // matched against the shape: a size given to a tone is accepted here.
    for (std::size_t i = 3; i < words.size(); ++i) {
        if (!apply_option(words[i], asset, why))
            return false;
    }
    return true;
}

}  // namespace

bool parse_placeholder_manifest(std::string_view text, std::vector<placeholder_t>& assets,
                                std::string& error) {
    assets.clear();
    std::istringstream in{std::string(text)};
    std::string line;
    // The number also rises for skipped blank and comment lines, so messages name the line as an
    // editor counts it.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream split(line);
        std::vector<std::string> words;
        // Splitting at white space also drops the '\r' that a Windows line ending leaves at the
        // end of the line.
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.empty() || words[0].starts_with("#"))
            continue;
        placeholder_t asset;
        asset.line = number;
        std::string why;
        if (!parse_line(words, asset, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        // One key may appear under several kinds, but "Rock" and "rock" of the same kind clash.
        // The shape is not compared, so a disc and a quad of kind 20 cannot share a key either.
        const auto twice = std::find_if(assets.begin(), assets.end(), [&](const placeholder_t& a) {
            return a.kind == asset.kind && lower(a.key) == lower(asset.key);
        });
        if (twice != assets.end()) {
            error = "line " + std::to_string(number) + ": \"" + asset.key + "\" of kind " +
                    std::to_string(asset.kind) + " is given on line " +
                    std::to_string(twice->line) + " already";
            return false;
        }
        assets.push_back(std::move(asset));
    }
    return true;
}

}  // namespace screen_kit
