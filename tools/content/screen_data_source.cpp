/*
 * Turns a JSON source into the bytes of one kind of screen data: title items, title animations,
 * page counts, the main frame, speaker names or cursors. build_screen_data parses the source and
 * calls build, which picks the kind by the object's single key. The read_ functions turn each JSON
 * record into a struct, using small helpers that check one value and supply a default when its key
 * is absent, and the Write functions make the bytes from the structs. A bad value throws
 * source_error with the place where it was found, and build_screen_data returns that message to
 * its caller.
 */
#include "tools/content/screen_data_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/cursor_table.h"
#include "menu/title/title_records.h"
#include "platform/codepage.h"
#include "platform/hex_digit.h"
#include "script/menus/main_frame.h"
#include "script/stage/speaker_names.h"
#include "tools/content/json_source.h"

namespace content {

namespace {

using ordered_json = nlohmann::ordered_json;

using json_source::check_keys;
using json_source::excerpt;
using json_source::source_error;

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

// The callers' ranges lie within 32 bits.
std::int32_t integer32_in(const ordered_json& v, std::int64_t low, std::int64_t high,
                          const std::string& what) {
    return static_cast<std::int32_t>(json_source::integer_in(v, low, high, what));
}

std::int32_t integer_or(const ordered_json& object, const char* key, std::int32_t fallback,
                        std::int64_t low, std::int64_t high, const std::string& where) {
    if (!object.contains(key))
        return fallback;
    return integer32_in(object.at(key), low, high, where + ": \"" + key + "\"");
}

// A list of two 32-bit whole numbers, each at least `low`.
std::array<std::int32_t, 2> pair_or(const ordered_json& object, const char* key,
                                    std::array<std::int32_t, 2> fallback, std::int64_t low,
                                    const std::string& where) {
    if (!object.contains(key))
        return fallback;
    const ordered_json& v = object.at(key);
    const std::string what = where + ": \"" + key + "\"";
    if (!v.is_array() || v.size() != 2)
        throw source_error{what + " is not a list of 2 numbers"};
    return {integer32_in(v[0], low, kMax32, what + " item"),
            integer32_in(v[1], low, kMax32, what + " item")};
}

float number_or(const ordered_json& object, const char* key, float fallback,
                const std::string& where) {
    if (!object.contains(key))
        return fallback;
    const ordered_json& v = object.at(key);
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it is refused
    // before the conversion below.
    if (!v.is_number() || !std::isfinite(v.get<double>()) ||
        std::fabs(v.get<double>()) > std::numeric_limits<float>::max())
        throw source_error{where + ": \"" + key + "\" is not a number"};
    return v.get<float>();
}

// A name field of 32 bytes: at most 31 bytes, no NUL.
std::string name_or(const ordered_json& object, const char* key, const std::string& where) {
    // An absent name becomes "*", the word for none. Length and content are left to check_name,
    // which read_item calls on the result.
    if (!object.contains(key))
        return "*";
    const ordered_json& v = object.at(key);
    const std::string what = where + ": \"" + key + "\"";
    if (!v.is_string())
        throw source_error{what + " is not a name"};
    return v.get<std::string>();
}

void check_name(const std::string& name, const std::string& what) {
    if (name.empty())
        throw source_error{what + " is empty (\"*\" means none)"};
    // The limit counts bytes, not letters: an accented letter often takes two bytes in UTF-8, so
    // 16 of those are already too long for a 32-byte field.
    if (name.size() >= kTitleNameFieldSize)
        throw source_error{what + " \"" + excerpt(name) + "\" is longer than " +
                           std::to_string(kTitleNameFieldSize - 1) + " bytes"};
    // JSON can carry a NUL as an escape, and a reader that stops at the first NUL would see a
    // shorter name.
    if (name.find('\0') != std::string::npos)
        throw source_error{what + " holds a NUL character"};
}

// The words of `key` as bits: word i of `words` is bit i.
std::uint32_t flags_or(const ordered_json& object, const char* key, std::uint32_t fallback,
                       std::initializer_list<const char*> words, const std::string& where) {
    if (!object.contains(key))
        return fallback;
    const ordered_json& v = object.at(key);
    const std::string what = where + ": \"" + key + "\"";
    if (!v.is_array())
        throw source_error{what + " is not a list of words"};
    // Each word sets its own bit and a repeated word changes nothing: "shadow" and "dimmed" out of
    // "shadow", "highlight", "dimmed" give 1 | 4 = 5. The order of `words` is therefore part of
    // the data's meaning. An empty list gives 0, not the fallback.
    std::uint32_t bits = 0;
    for (const ordered_json& w : v) {
        if (!w.is_string())
            throw source_error{what + " holds something other than a word"};
        std::uint32_t bit = 1;
        bool known = false;
        for (const char* word : words) {
            if (w.get<std::string>() == word) {
                bits |= bit;
                known = true;
            }
            bit <<= 1;
        }
        if (!known)
            throw source_error{what + ": unknown word \"" + excerpt(w.get<std::string>()) + "\""};
    }
    return bits;
}

// Builds one title item. "id" and "cell" must be given, and the other keys may be left out. Values
// are checked as they are read, and the first fault ends the item with an error that carries
// `where`.
TitleItemRecord read_item(const ordered_json& o, const std::string& where) {
    check_keys(o,
               {"id", "images", "layer", "style", "cells", "max_cells", "order", "cell", "step",
                "at", "sources", "script", "label", "left", "right", "gallery", "page"},
               where);
    TitleItemRecord r;
    if (!o.contains("id"))
        throw source_error{where + ": no \"id\""};
    r.id = integer32_in(o.at("id"), kMin32, kMax32, where + ": \"id\"");
    // Images that are not listed stay "*": a list of one name fills image 0 and leaves 1 and 2
    // without one.
    r.images = {"*", "*", "*"};
    if (o.contains("images")) {
        const ordered_json& list = o.at("images");
        if (!list.is_array() || list.empty() || list.size() > kTitleImageCount)
            throw source_error{where + ": \"images\" is not a list of 1 to 3 names"};
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_string())
                throw source_error{where + ": \"images\" item " + std::to_string(i) +
                                   " is not a name"};
            r.images[i] = list[i].get<std::string>();
        }
    }
    for (std::size_t i = 0; i < r.images.size(); ++i)
        check_name(r.images[i], where + ": image " + std::to_string(i));
    r.layer = integer_or(o, "layer", 0, 0, 15, where);
    r.style = static_cast<std::int32_t>(
        flags_or(o, "style", 0, {"shadow", "highlight", "dimmed"}, where));
    const auto cells = pair_or(o, "cells", {1, 1}, 1, where);
    r.cells_x = cells[0];
    r.cells_y = cells[1];
    // The product is formed in 64 bits, as 65536 x 65536 is already too large for 32. As the
    // default of "max_cells" it is cut to the 32-bit limit; cells of [4, 2] give 8.
    const std::int64_t all = std::int64_t{cells[0]} * cells[1];
    r.max_cells = integer_or(o, "max_cells", static_cast<std::int32_t>(std::min(all, kMax32)), 1,
                             kMax32, where);
    r.order = integer_or(o, "order", 1, 0, 3, where);
    // The presence test is needed because pair_or returns its fallback untested: a missing key
    // would give a cell of 0 x 0, which the lower limit of 1 refuses when it is written out.
    if (!o.contains("cell"))
        throw source_error{where + ": no \"cell\" (the cell's width and height)"};
    const auto cell = pair_or(o, "cell", {0, 0}, 1, where);
    r.cell_width = cell[0];
    r.cell_height = cell[1];
    const auto step = pair_or(o, "step", {0, 0}, kMin32, where);
    r.step_x = step[0];
    r.step_y = step[1];
    const auto at = pair_or(o, "at", {0, 0}, kMin32, where);
    r.offset_x = at[0];
    r.offset_y = at[1];
    if (o.contains("sources")) {
        const ordered_json& list = o.at("sources");
        // Unlike "images", this list must be complete, with one offset for each of the three
        // images in the same order. Without the key the record keeps its initial offsets.
        if (!list.is_array() || list.size() != kTitleImageCount)
            throw source_error{where + ": \"sources\" is not a list of 3 [x, y] offsets"};
        for (std::size_t i = 0; i < kTitleImageCount; ++i) {
            // pair_or reads by key, so each item is wrapped in an object of its own and gets the
            // same checks as "step" and "at".
            const auto offset =
                pair_or(ordered_json::object({{"source", list[i]}}), "source", {0, 0}, kMin32,
                        where + ": \"sources\" item " + std::to_string(i));
            r.source_x[i] = offset[0];
            r.source_y[i] = offset[1];
        }
    }
    r.script = name_or(o, "script", where);
    check_name(r.script, where + ": \"script\"");
    r.label = name_or(o, "label", where);
    check_name(r.label, where + ": \"label\"");
    r.left_result = integer_or(o, "left", -1, kMin32, kMax32, where);
    r.right_result = integer_or(o, "right", -1, kMin32, kMax32, where);
    // The accepted values are -1, 1 and 2. The range test alone lets 0 through, so the next test
    // refuses it.
    r.gallery_condition = integer_or(o, "gallery", -1, -1, 2, where);
    if (r.gallery_condition == 0)
        throw source_error{where + ": \"gallery\" is not -1, 1 or 2"};
    // The lowest 32-bit value is left out; the range that remains can be negated without overflow.
    r.page_condition = integer_or(o, "page", 0, kMin32 + 1, kMax32, where);
    return r;
}

TitleAnimRecord read_animation(const ordered_json& o, const std::string& where) {
    check_keys(o, {"id", "type", "apply", "delay", "duration", "curve", "reverse", "p"}, where);
    TitleAnimRecord r;
    if (!o.contains("id"))
        throw source_error{where + ": no \"id\""};
    r.id = integer32_in(o.at("id"), kMin32, kMax32, where + ": \"id\"");
    if (!o.contains("type") || !o.at("type").is_string())
        throw source_error{where + ": no \"type\" word"};
    static constexpr std::array<const char*, 5> kTypes = {"move", "scale", "rotate", "colour",
                                                          "none"};
    const std::string type = o.at("type").get<std::string>();
    // The place in kTypes gives the stored number, counted from kTitleAnimMove: "move" is that
    // value and "rotate" is two more. Reordering the list would change the numbers written for the
    // same source.
    const auto found = std::find(kTypes.begin(), kTypes.end(), type);
    if (found == kTypes.end())
        throw source_error{where + ": unknown \"type\" \"" + excerpt(type) + "\""};
    r.type = static_cast<std::int32_t>(found - kTypes.begin()) + kTitleAnimMove;
    // Without "apply" the bit of "normal" is set; both words give 3, and an empty list gives 0.
    r.flags = flags_or(o, "apply", 1, {"normal", "pressed"}, where);
    r.delay = number_or(o, "delay", 0.0f, where);
    if (!o.contains("duration"))
        throw source_error{where + ": no \"duration\""};
    r.duration = number_or(o, "duration", 0.0f, where);
    if (r.delay < 0.0f || r.duration < 0.0f)
        throw source_error{where + ": \"delay\" and \"duration\" are not negative"};
    // The source has no key for this field: an animation starts with no time elapsed.
    r.elapsed = 0.0f;
    r.curve = integer_or(o, "curve", 1, 0, kTitleCurveCount - 1, where);
    if (o.contains("reverse")) {
        if (!o.at("reverse").is_boolean())
            throw source_error{where + ": \"reverse\" is not true or false"};
        r.reverse = o.at("reverse").get<bool>() ? 1 : 0;
    }
    if (o.contains("p")) {
        const ordered_json& list = o.at("p");
        // Fewer than four numbers may be given; the rest keep the record's initial values.
        if (!list.is_array() || list.size() > r.p.size())
            throw source_error{where + ": \"p\" is not a list of up to 4 numbers"};
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ordered_json item = ordered_json::object({{"p", list[i]}});
            r.p[i] = number_or(item, "p", 0.0f, where + ": \"p\" item " + std::to_string(i));
        }
    }
    return r;
}

// A JSON syntax error as the line and column of the source where it was
// found, the parser's reason without its library prefix and the text it had
// read, and a short excerpt of the source from there.
std::string syntax_error(std::string_view source, const ordered_json::parse_error& e) {
    // The parser counts bytes from 1; the one at e.byte is the last it read.
    const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, source.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (source[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // `reason` is a view of the exception's own text, cut from both ends. The first ": " ends the
    // library's prefix, which holds a position of its own. A mark that is not found leaves the
    // text as it is.
    std::string_view reason = e.what();
    if (const std::size_t colon = reason.find(": "); colon != std::string_view::npos)
        reason.remove_prefix(colon + 2);
    if (const std::size_t read = reason.find("; last read"); read != std::string_view::npos)
        reason = reason.substr(0, read);
    // `at` was limited to the source's length, so substr does not throw when the parser stopped at
    // the end.
    std::string_view rest = source.substr(at);
    rest = rest.substr(0, rest.find('\n'));
    return "not valid JSON at line " + std::to_string(line) + ", column " +
           std::to_string(at - line_start + 1) + ": " + excerpt(reason, 80) +
           (rest.empty() ? std::string(" (at the end)") : " near \"" + excerpt(rest, 24) + "\"");
}

// A speaker table's string field: UTF-8 text of 1 to 31 UTF-16 units (the
// field keeps its NUL); `may_be_empty` for the format.
std::u16string speaker_text(const ordered_json& object, const char* key, const char* fallback,
                            bool may_be_empty, const std::string& where) {
    const std::string what = where + ": \"" + key + "\"";
    if (object.contains(key) && !object.at(key).is_string())
        throw source_error{what + " is not a text"};
    // The fallback goes through the same tests as a given text, so an empty one fails unless
    // `may_be_empty` is set.
    const std::string utf8 = object.contains(key) ? object.at(key).get<std::string>() : fallback;
    const std::optional<std::u16string> text = platform::utf8_to_utf16(utf8, true);
    if (!text)
        throw source_error{what + " is not UTF-8 text"};
    if (text->empty() && !may_be_empty)
        throw source_error{what + " is empty"};
    // Sizes are counted in UTF-16 units: a character beyond U+FFFF takes two of the 31. A text as
    // long as the field is refused because it would leave no room for the NUL.
    if (text->size() >= kSpeakerNameFieldChars || text->find(u'\0') != std::u16string::npos)
        throw source_error{what + " \"" + excerpt(utf8) + "\" is not 1 to " +
                           std::to_string(kSpeakerNameFieldChars - 1) +
                           " characters without a NUL"};
    return *text;
}

// "#RRGGBB" (opaque) or "#AARRGGBB" as an ARGB word.
std::uint32_t colour_or(const ordered_json& object, const char* key, std::uint32_t fallback,
                        const std::string& where) {
    if (!object.contains(key))
        return fallback;
    const ordered_json& v = object.at(key);
    const std::string text = v.is_string() ? v.get<std::string>() : std::string();
    const bool shaped = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                        std::all_of(text.begin() + 1, text.end(),
                                    [](char c) { return platform::hex_digit(c) >= 0; });
    if (!shaped)
        throw source_error{where + ": \"" + key +
                           "\" is not a colour \"#RRGGBB\" or \"#AARRGGBB\""};
    // Six digits shift the starting 0xFF up by 24 bits into the alpha byte: "#C89040" becomes
    // 0xFFC89040. With eight digits the start is 0 and the first two digits are the alpha, so
    // "#80C89040" becomes 0x80C89040.
    std::uint32_t argb = text.size() == 7 ? 0xFFu : 0u;
    for (std::size_t i = 1; i < text.size(); ++i)
        argb = argb << 4 | static_cast<std::uint32_t>(platform::hex_digit(text[i]));
    return argb;
}

SpeakerName read_speaker(const ordered_json& o, const std::string& where) {
    check_keys(o, {"name", "format", "indent", "colour"}, where);
    if (!o.contains("name"))
        throw source_error{where + ": no \"name\""};
    SpeakerName r;
    r.name = speaker_text(o, "name", "", false, where);
    r.format = speaker_text(o, "format", "", true, where);
    // The test comes before the record is returned, so a refused format does not reach the written
    // table.
    if (!IsSpeakerFormatUsable(r.format))
        throw source_error{where + ": \"format\" takes more than the one name (\"%s\")"};
    r.indent = integer_or(o, "indent", 0, kMin32, kMax32, where);
    r.colour = colour_or(o, "colour", 0xFFFFFFFFu, where);
    return r;
}

// A name of 1 to `field` - 1 UTF-16 units without a NUL.
std::u16string field_text(const ordered_json& object, const char* key, std::size_t field,
                          const std::string& where) {
    const std::string what = where + ": \"" + key + "\"";
    if (!object.contains(key) || !object.at(key).is_string())
        throw source_error{what + " is not a text"};
    const std::string utf8 = object.at(key).get<std::string>();
    const std::optional<std::u16string> text = platform::utf8_to_utf16(utf8, true);
    if (!text)
        throw source_error{what + " is not UTF-8 text"};
    // A text as long as `field` is already refused: 32 allows 31 units and 16 allows 15. Unlike
    // speaker_text there is no fallback, so the key must be there.
    if (text->empty() || text->size() >= field || text->find(u'\0') != std::u16string::npos)
        throw source_error{what + " \"" + utf8 + "\" is not 1 to " + std::to_string(field - 1) +
                           " characters without a NUL"};
    return *text;
}

// Up to 16 pairs of whole numbers, one per cursor shape; the rest zeros.
template <class Pair, class Put>
void shape_pairs(const ordered_json& object, const char* key,
                 std::array<Pair, kCursorShapeCount>& out, const std::string& where, Put put) {
    // `put` stores one pair, because hot spots and animations name their two members differently
    // while the checks are shared. An absent key leaves `out` as the caller made it.
    if (!object.contains(key))
        return;
    const ordered_json& list = object.at(key);
    const std::string what = where + ": \"" + key + "\"";
    if (!list.is_array() || list.size() > out.size())
        throw source_error{what + " is not a list of at most 16 pairs"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ordered_json& v = list[i];
        if (!v.is_array() || v.size() != 2)
            throw source_error{what + " item " + std::to_string(i) + " is not 2 numbers"};
        put(out[i], integer32_in(v[0], 0, kMax32, what + " item"),
            integer32_in(v[1], 0, kMax32, what + " item"));
    }
}

CursorRecord read_cursor(const ordered_json& o, const std::string& where) {
    check_keys(o, {"name", "image", "cell", "hot", "animation"}, where);
    CursorRecord r;
    r.display_name = field_text(o, "name", 32, where);
    r.image_name = field_text(o, "image", 16, where);
    // Here a cell of 0 x 0 is accepted and is the default, unlike the cell of a title item, which
    // must be given and be at least 1.
    const auto cell = pair_or(o, "cell", {0, 0}, 0, where);
    r.cell_width = cell[0];
    r.cell_height = cell[1];
    shape_pairs(o, "hot", r.hot_spots, where, [](CursorHotSpot& h, std::int32_t x, std::int32_t y) {
        h.x = x;
        h.y = y;
    });
    shape_pairs(o, "animation", r.animations, where,
                [](CursorAnimation& a, std::int32_t frames, std::int32_t ms) {
                    a.frame_count = frames;
                    a.frame_time_ms = static_cast<std::uint32_t>(ms);
                });
    return r;
}

// The records of a list kind: `body` a list of at least one, each read by
// `read` under the name "<word> <index>".
template <class Record, class Read>
std::vector<Record> read_records(const ordered_json& body, const std::string& kind,
                                 const char* word, Read read) {
    if (!body.is_array() || body.empty())
        throw source_error{"\"" + kind + "\" is not a list of records"};
    std::vector<Record> records;
    // The number of records read so far serves as the index in messages, counted from 0: the third
    // item is "item 2".
    for (const ordered_json& item : body)
        records.push_back(read(item, word + (" " + std::to_string(records.size()))));
    return records;
}

std::vector<std::uint8_t> build(const ordered_json& root) {
    // Exactly one key is required, so that key alone names the kind and a source cannot mix two.
    if (!root.is_object() || root.size() != 1)
        throw source_error{
            "the source is not an object with one of \"items\", \"animations\", \"pages\", "
            "\"frame\", \"speakers\" or \"cursors\""};
    const std::string kind = root.begin().key();
    const ordered_json& body = root.begin().value();
    if (kind == "items")
        return WriteTitleItemRecords(read_records<TitleItemRecord>(body, kind, "item", read_item));
    if (kind == "animations") {
        return WriteTitleAnimRecords(
            read_records<TitleAnimRecord>(body, kind, "animation", read_animation));
    }
    // Page counts are plain whole numbers from 0 up, not objects, so they are read here without
    // read_records; an empty list is refused in the same way.
    if (kind == "pages") {
        if (!body.is_array() || body.empty())
            throw source_error{"\"pages\" is not a list of page counts"};
        std::vector<std::int32_t> pages;
        for (const ordered_json& n : body)
            pages.push_back(
                integer32_in(n, 0, kMax32, "page count " + std::to_string(pages.size())));
        return WriteTitlePageRecords(pages);
    }
    if (kind == "frame") {
        const std::string where = "\"frame\"";
        check_keys(body, {"edge", "insets", "thumb", "up", "down", "left", "right"}, where);
        menu2::SMainFrame frame;
        // Stores a pair in two neighbouring places of frame.values. With "insets" at 2 to 5 the
        // keys fill places 0 to 15: edge from 0, thumb from 6, up from 8, down from 10, left from
        // 12 and right from 14. A missing pair is written as 0, 0.
        const auto put = [&](const char* key, std::size_t at) {
            const auto v = pair_or(body, key, {0, 0}, kMin32, where);
            frame.values[at] = v[0];
            frame.values[at + 1] = v[1];
        };
        put("edge", 0);
        if (body.contains("insets")) {
            const ordered_json& v = body.at("insets");
            if (!v.is_array() || v.size() != 4)
                throw source_error{where + ": \"insets\" is not a list of 4 numbers"};
            for (std::size_t i = 0; i < 4; ++i)
                frame.values[2 + i] =
                    integer32_in(v[i], kMin32, kMax32, where + ": \"insets\" item");
        }
        put("thumb", 6);
        put("up", 8);
        put("down", 10);
        put("left", 12);
        put("right", 14);
        return menu2::WriteMainFrame(frame);
    }
    if (kind == "speakers")
        return WriteSpeakerNames(read_records<SpeakerName>(body, kind, "speaker", read_speaker));
    if (kind == "cursors")
        return WriteCursorTable(read_records<CursorRecord>(body, kind, "cursor", read_cursor));
    throw source_error{"unknown kind \"" + excerpt(kind) +
                       "\" (not \"items\", \"animations\", \"pages\", \"frame\", "
                       "\"speakers\" or \"cursors\")"};
}

}  // namespace

bool build_screen_data(std::string_view source, std::vector<std::uint8_t>& bytes,
                       std::string& error) {
    ordered_json root;
    try {
        // Exceptions stay on here because syntax_error needs the byte position held by
        // parse_error; comments in the source are skipped.
        root = ordered_json::parse(source.begin(), source.end(), nullptr, true, true);
    } catch (const ordered_json::parse_error& e) {
        error = syntax_error(source, e);
        return false;
    }
    try {
        // `bytes` is assigned only once build has returned, so a source refused with source_error
        // leaves the caller's old contents in place.
        bytes = build(root);
    } catch (const source_error& e) {
        error = e.message;
        return false;
    }
    return true;
}

}  // namespace content
