/*
 * Reads a puppet source in JSON, checks its form and turns it into the bytes of a puppet document.
 * build_puppet_document parses the text, puppet_source_tree walks the kind letters and puppet
 * names, and definition hands each key to the reader for its form. The readers build a tdl_value_t
 * tree of the same shape as the JSON. Each one passes down a growing description of the place,
 * `where`, so that a source_error thrown deep inside names the exact element. The first error ends
 * the whole reading, and no partial tree is returned.
 */
#include "tools/screen_kit/puppet_source.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "tools/content/json_source.h"

namespace screen_kit {

// The file's helpers stand apart from the other files of the unity batch.
namespace puppet_source_reading {

namespace {

using json = nlohmann::ordered_json;
using content::json_source::excerpt;
using content::json_source::source_error;

// The single place where a JSON leaf becomes a tdl_value_t; the stricter readers check first and
// then call this. Arrays and objects are refused.
tdl_value_t scalar(const json& value, const std::string& where) {
    switch (value.type()) {
        case json::value_t::null:
            return tdl_value_t();
        case json::value_t::boolean:
            return tdl_value_t(value.get<bool>());
        case json::value_t::string:
            return tdl_value_t(value.get<std::string>());
        case json::value_t::number_integer: {
            const std::int64_t n = value.get<std::int64_t>();
            // A whole number that fits 32 signed bits stays an integer and a larger one becomes a
            // double: -5 is kept as an integer, -3000000000 is not.
            if (n >= std::numeric_limits<std::int32_t>::min() &&
                n <= std::numeric_limits<std::int32_t>::max())
                return tdl_value_t(static_cast<std::int32_t>(n));
            return tdl_value_t(static_cast<double>(n));
        }
        // The parser gives whole numbers without a minus sign this type, so ordinary counts and
        // indexes arrive here and not in the case above.
        case json::value_t::number_unsigned: {
            const std::uint64_t n = value.get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return tdl_value_t(static_cast<std::int32_t>(n));
            return tdl_value_t(static_cast<double>(n));
        }
        case json::value_t::number_float:
            return tdl_value_t(value.get<double>());
        default:
            throw source_error{where + " is not a number, text, truth value or null"};
    }
}

// A whole number of 32 bits (signed or not), or "0x" and one to eight
// hexadecimal digits.
tdl_value_t word(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Three to ten characters are "0x" and one to eight digits, so the value cannot exceed 32
        // bits.
        bool hex = text.size() >= 3 && text.size() <= 10 && text[0] == '0' &&
                   (text[1] == 'x' || text[1] == 'X');
        // Every character is checked because strtoul would stop quietly at the first wrong one and
        // return what it had read so far.
        for (std::size_t i = 2; hex && i < text.size(); ++i)
            hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!hex)
            throw source_error{where + ": \"" + excerpt(text) +
                               "\" is not \"0x\" and 1 to 8 hexadecimal digits"};
        // A hexadecimal word becomes a double even when it is small: "0xFF" gives 255.0, while the
        // plain number 255 stays an integer. A double holds every 32-bit value exactly.
        return tdl_value_t(static_cast<double>(std::strtoul(text.c_str() + 2, nullptr, 16)));
    }
    // Called for its check alone. The range joins the signed and unsigned 32-bit ranges, so both
    // -1 and 4294967295 pass, the latter becoming a double in scalar.
    content::json_source::integer_in(value, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::uint32_t>::max(), where);
    return scalar(value, where);
}

// Whole numbers and fractions both pass, and scalar keeps them apart: 3 stays an integer and 3.5 a
// double.
tdl_value_t number(const json& value, const std::string& where) {
    if (!value.is_number())
        throw source_error{where + " is not a number"};
    return scalar(value, where);
}

tdl_value_t text(const json& value, const std::string& where) {
    if (!value.is_string())
        throw source_error{where + " is not a text"};
    return scalar(value, where);
}

// A value, or an array of values, each read by `read`.
template <class Read>
tdl_value_t one_or_list(const json& value, const std::string& where, Read read) {
    // A single value stays single and is not wrapped in an array, so "a" and ["a"] give different
    // trees. An empty array is accepted and stays empty.
    if (!value.is_array())
        return read(value, where);
    tdl_value_t::array_t items;
    // Elements go straight to `read`, not back through this function, so with `text` a list inside
    // a list is refused.
    for (std::size_t i = 0; i < value.size(); ++i)
        items.push_back(read(value[i], where + " element " + std::to_string(i)));
    return tdl_value_t::array(std::move(items));
}

// Null stands for no index and becomes an empty value. The lowest number let through is -1.
tdl_value_t index_or_none(const json& value, const std::string& where) {
    if (value.is_null())
        return tdl_value_t();
    content::json_source::integer_in(value, -1, std::numeric_limits<std::uint32_t>::max(), where);
    return scalar(value, where);
}

tdl_value_t scalars(const json& value, const std::string& where, std::size_t most) {
    // Only the upper limit is checked; a shorter array, even an empty one, passes and is not
    // filled up.
    if (!value.is_array() || value.size() > most)
        throw source_error{where + " is not an array of at most " + std::to_string(most) +
                           " values"};
    tdl_value_t::array_t items;
    for (std::size_t i = 0; i < value.size(); ++i)
        items.push_back(scalar(value[i], where + " element " + std::to_string(i)));
    return tdl_value_t::array(std::move(items));
}

tdl_value_t face(const json& value, const std::string& where) {
    // A plain image name or null is a face that does not move and is stored as a single value, not
    // as a pair.
    if (value.is_null() || value.is_string())
        return scalar(value, where);
    if (!value.is_array() || value.size() != 2)
        throw source_error{where + " is not an image name, null or [images, steps]"};
    tdl_value_t::array_t anime;
    // The first half of the pair is one image name or a list of names. The steps in the second
    // half refer to images by number, as in [["a", "b"], [[3, 0], [3, 1]]].
    anime.push_back(one_or_list(value[0], where + " images", text));
    const std::string at = where + " steps";
    if (!value[1].is_array())
        throw source_error{at + " is not an array"};
    tdl_value_t::array_t steps;
    for (std::size_t i = 0; i < value[1].size(); ++i) {
        const std::string step_at = at + " element " + std::to_string(i);
        const json& step = value[1][i];
        // A step needs its duration and at least one image. It may go on with more images, each of
        // them an index or null.
        if (!step.is_array() || step.size() < 2)
            throw source_error{step_at + " is not [duration, image, ...]"};
        tdl_value_t::array_t items;
        items.push_back(number(step[0], step_at + " duration"));
        for (std::size_t k = 1; k < step.size(); ++k)
            items.push_back(index_or_none(step[k], step_at + " image " + std::to_string(k)));
        steps.push_back(tdl_value_t::array(std::move(items)));
    }
    anime.push_back(tdl_value_t::array(std::move(steps)));
    return tdl_value_t::array(std::move(anime));
}

tdl_value_t faces(const json& value, const std::string& where) {
    // The part's name must be there, but faces may be missing: ["head"] alone is accepted.
    if (!value.is_array() || value.empty())
        throw source_error{where + " is not a non-empty array [part, faces...]"};
    tdl_value_t::array_t items;
    items.push_back(text(value[0], where + " part"));
    // Faces are counted from 0 in messages, so element 1 of the array is reported as face 0.
    for (std::size_t i = 1; i < value.size(); ++i)
        items.push_back(face(value[i], where + " face " + std::to_string(i - 1)));
    return tdl_value_t::array(std::move(items));
}

tdl_value_t parts(const json& value, const std::string& where) {
    if (!value.is_array())
        throw source_error{where + " is not an array of parts"};
    tdl_value_t::array_t list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = where + " part " + std::to_string(i);
        const json& part = value[i];
        // The list of parts may be empty, but a part may not, since its first element is the flags
        // word read below.
        if (!part.is_array() || part.empty())
            throw source_error{at + " is not a non-empty array"};
        tdl_value_t::array_t items;
        items.push_back(word(part[0], at + ": flags word"));
        // After the flags word any single value passes, unchecked for meaning or number; only
        // nested arrays and objects are refused.
        for (std::size_t k = 1; k < part.size(); ++k)
            items.push_back(scalar(part[k], at + " element " + std::to_string(k)));
        list.push_back(tdl_value_t::array(std::move(items)));
    }
    return tdl_value_t::array(std::move(list));
}

tdl_value_t events(const json& value, const std::string& where) {
    if (!value.is_array())
        throw source_error{where + " is not an array of events"};
    tdl_value_t::array_t list;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = where + " event " + std::to_string(i);
        const json& event = value[i];
        // Kind and time are required, so the reads of event[0] and event[1] below stay inside the
        // array.
        if (!event.is_array() || event.size() < 2)
            throw source_error{at + " is not [kind, time, arguments...]"};
        // Must come before the loop, which reads the kind as a whole number to find the colour.
        content::json_source::integer_in(event[0], std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), at + ": kind");
        tdl_value_t::array_t items;
        items.push_back(scalar(event[0], at));
        items.push_back(number(event[1], at + ": time"));
        for (std::size_t k = 2; k < event.size(); ++k) {
            const std::string element = at + " element " + std::to_string(k);
            // A trail's colour may be written as a hexadecimal word.
            const bool colour = event[0].get<std::int64_t>() == 7 && k == 4;
            // Only element 4 of an event of kind 7 is read as a word: [7, 0.5, 1, 2, "0xFF8040"]
            // ends in 16744512.0. Anywhere else "0xFF8040" would stay a text.
            items.push_back(colour ? word(event[k], element + ": colour")
                                   : scalar(event[k], element));
        }
        list.push_back(tdl_value_t::array(std::move(items)));
    }
    return tdl_value_t::array(std::move(list));
}

tdl_value_t animation(const json& value, const std::string& where) {
    // The short form: an animation that is not an object is taken as its list of parts, without
    // the other keys. It is not rewritten as an object with ".A", so the two forms stay different
    // in the tree.
    if (!value.is_object())
        return parts(value, where);
    tdl_value_t::object_t keys;
    // The ordered JSON type keeps the keys in the order of the source, and appending them here
    // carries that order into the tree.
    for (const auto& [key, member] : value.items()) {
        const std::string at = where + " " + key;
        if (key == ".A")
            keys.emplace_back(key, parts(member, at));
        else if (key == ".L" || key == ".H" || key == ".D" || key == ".P")
            keys.emplace_back(key, number(member, at));
        else if (key == ".E")
            keys.emplace_back(key, events(member, at));
        else
            throw source_error{where + ": unknown animation key \"" + excerpt(key) + "\""};
    }
    return tdl_value_t::object(std::move(keys));
}

// Puppet keys and animations share one object. A key with a reader of its own goes to it; what is
// left over is an animation's name.
tdl_value_t definition(const json& value, const std::string& where) {
    if (!value.is_object())
        throw source_error{where + " is not an object of keys and animations"};
    tdl_value_t::object_t keys;
    for (const auto& [key, member] : value.items()) {
        const std::string at = where + " " + key;
        if (key == ".l")
            keys.emplace_back(key, one_or_list(member, at, text));
        else if (key == ".a" || key == ".s")
            keys.emplace_back(key, one_or_list(member, at, index_or_none));
        else if (key == ".r")
            keys.emplace_back(key, scalars(member, at, 5));
        else if (key == ".f")
            keys.emplace_back(key, faces(member, at));
        else if (key.size() == 2 && key[0] == '.')
            throw source_error{where + ": unknown definition key \"" + excerpt(key) + "\""};
        else
            keys.emplace_back(key, animation(member, where + " animation \"" + key + "\""));
    }
    return tdl_value_t::object(std::move(keys));
}

}  // namespace

}  // namespace puppet_source_reading

// Three levels deep: kind letter, puppet name, definition. The two outer ones may be empty objects
// and then give empty objects in the tree.
tdl_value_t puppet_source_tree(const nlohmann::ordered_json& source) {
    using namespace puppet_source_reading;
    using content::json_source::excerpt;
    using content::json_source::source_error;
    if (!source.is_object())
        throw source_error{"the source is not an object of kind letters"};
    tdl_value_t::object_t letters;
    for (const auto& [letter, puppets] : source.items()) {
        // The size is counted in bytes, so a letter outside ASCII, which takes several bytes in
        // UTF-8, is refused as well.
        if (letter.size() != 1)
            throw source_error{"kind letter \"" + excerpt(letter) + "\" is not one character"};
        if (!puppets.is_object())
            throw source_error{"kind " + letter + " is not an object of puppets"};
        tdl_value_t::object_t names;
        for (const auto& [name, keys] : puppets.items())
            names.emplace_back(name,
                               definition(keys, "puppet " + letter + " \"" + excerpt(name) + "\""));
        letters.emplace_back(letter, tdl_value_t::object(std::move(names)));
    }
    return tdl_value_t::object(std::move(letters));
}

std::vector<std::uint8_t> build_puppet_document(std::string_view text) {
    // The last two arguments turn on exceptions and allow comments in the source. Text that is not
    // JSON thus throws the JSON library's parse error, while a wrong form throws source_error from
    // the readers, so a caller has to expect both.
    const nlohmann::ordered_json source = nlohmann::ordered_json::parse(text, nullptr, true, true);
    return puppet_document(puppet_source_tree(source));
}

}  // namespace screen_kit
