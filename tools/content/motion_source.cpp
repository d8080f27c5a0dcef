/*
 * Turns a JSON tree of motions into document bytes, either unchecked or after a full check. The
 * checked path first builds a second tree, in which each flags word has become a signed 32-bit
 * integer, and then hands that tree to the unchecked writer. Faults are thrown while the second
 * tree is being built, so a refused source yields no bytes at all. Members keep the source's
 * order, because ordered_json does.
 */
#include "tools/content/motion_source.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "tlib/tdl_writer.h"
#include "tools/content/json_source.h"

namespace content::motion_source {

namespace {

using json = nlohmann::ordered_json;
using json_source::source_error;

// Recurses through the tree, with one writer scope for each object or array; the scope variable
// lives until its case block ends, so the children are written inside it.
void write_motion_value(tavrin::tdl::writer_t& w, const json& value) {
    switch (value.type()) {
        case json::value_t::object: {
            auto scope = w.begin_object();
            for (const auto& [key, member] : value.items()) {
                w.put_string(key.c_str(), static_cast<int>(key.size()));
                write_motion_value(w, member);
            }
            break;
        }
        case json::value_t::array: {
            auto scope = w.begin_array();
            for (const json& element : value)
                write_motion_value(w, element);
            break;
        }
        case json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            w.put_string(text.c_str(), static_cast<int>(text.size()));
            break;
        }
        case json::value_t::boolean:
            w.put_bool(value.get<bool>());
            break;
        // The JSON parser stores whole numbers without a minus sign as unsigned, so a parsed 5
        // takes the unsigned case below, while a flags word built from an int32 takes this one.
        case json::value_t::number_integer:
            w.put_int64(value.get<std::int64_t>());
            break;
        case json::value_t::number_unsigned:
            w.put_uint64(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float:
            w.put_double(value.get<double>());
            break;
        default:
            w.put_null();
            break;
    }
}

// Accepts an optional minus and 1 to 10 digits, so "-5" and "007" pass while "", "-" and "+5" do
// not.
bool decimal_key(const std::string& key) {
    std::size_t i = key.size() > 0 && key[0] == '-' ? 1 : 0;
    // Ten digits are enough for 2147483648, the largest magnitude in range, and the cap keeps the
    // later conversion from overflowing a long long.
    if (i >= key.size() || key.size() - i > 10)
        return false;
    for (; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9')
            return false;
    }
    // Ten digits can still exceed 32 bits: "2147483648" passes the digit test and is refused here,
    // while "-2147483648" is accepted.
    const long long value = std::strtoll(key.c_str(), nullptr, 10);
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The flags word: a whole number of 32 bits (signed or not) or "0x" and up
// to eight hexadecimal digits.
json flags_word(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.size() < 3 || text.size() > 10 || text[0] != '0' ||
            (text[1] != 'x' && text[1] != 'X'))
            throw source_error{where + ": flags text \"" + json_source::excerpt(text) +
                               "\" is not \"0x\" and 1 to 8 hexadecimal digits"};
        for (std::size_t i = 2; i < text.size(); ++i) {
            if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
                throw source_error{where + ": flags text \"" + json_source::excerpt(text) +
                                   "\" is not hexadecimal"};
        }
        // The digits are read as unsigned and then reinterpreted as signed, so "0xFFFFFFFF"
        // becomes -1 and "0x10" becomes 16.
        return json(static_cast<std::int32_t>(std::strtoul(text.c_str() + 2, nullptr, 16)));
    }
    json_source::integer_in(value, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::uint32_t>::max(), where + ": flags word");
    // The signed and unsigned spellings of one bit pattern meet here: 4294967295 and -1 both come
    // out as -1.
    return json(static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>())));
}

// Returns a checked copy in which only the flags words may change: [3, "jump", ["0x10", 1.5]]
// becomes [3, "jump", [16, 1.5]]. A motion with options or a name but no entries is accepted.
json checked_motion(const json& motion, const std::string& where) {
    if (!motion.is_array() || motion.empty())
        throw source_error{where + " is not a non-empty array"};
    json out = json::array();
    std::size_t i = 0;
    // Testing for any number, not just a whole one, makes a leading 1.5 fail as bad options
    // instead of being taken for a name.
    if (motion[0].is_number()) {
        json_source::integer_in(motion[0], std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max(), where + ": options");
        out.push_back(motion[0]);
        ++i;
    }
    // Whatever stands before the first entry and is not an array must be the name, so a second
    // number or a truth value is refused here.
    if (i < motion.size() && !motion[i].is_array()) {
        if (!motion[i].is_string() && !motion[i].is_null())
            throw source_error{where + ": the name is not a text or null"};
        out.push_back(motion[i]);
        ++i;
    }
    for (; i < motion.size(); ++i) {
        // The index counts from the start of the motion, so with options and a name present the
        // first entry is reported as entry 2.
        const std::string at = where + " entry " + std::to_string(i);
        const json& entry = motion[i];
        if (!entry.is_array() || entry.empty())
            throw source_error{at + " is not a non-empty array"};
        json written = json::array();
        written.push_back(flags_word(entry[0], at));
        for (std::size_t k = 1; k < entry.size(); ++k) {
            if (entry[k].is_structured())
                throw source_error{at + ": argument " + std::to_string(k) +
                                   " is not a number, text, truth value or null"};
            written.push_back(entry[k]);
        }
        out.push_back(std::move(written));
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> write_motion_document(const json& source) {
    auto w = source.is_array() ? tavrin::tdl::writer_t::open_array()
                               : tavrin::tdl::writer_t::open_object();
    if (source.is_structured()) {
        for (const auto& [key, member] : source.items()) {
            // items() gives an array's elements their indices as keys, so a key is written only
            // for an object. A source that is a plain value skips this loop and yields an empty
            // object.
            if (source.is_object())
                w.put_string(key.c_str(), static_cast<int>(key.size()));
            write_motion_value(w, member);
        }
    }
    return w.finish();
}

std::vector<std::uint8_t> build_motion_document(const json& source) {
    if (!source.is_object())
        throw source_error{"the source is not an object of motion ids"};
    json checked = json::object();
    for (const auto& [id, variants] : source.items()) {
        if (!decimal_key(id))
            throw source_error{"motion id \"" + json_source::excerpt(id) +
                               "\" is not a decimal 32-bit integer"};
        if (!variants.is_object())
            throw source_error{"motion " + id + " is not an object of variants"};
        // ordered_json keeps its members in a vector, so adding the next id may move them; this
        // reference must not be used beyond the current pass.
        json& out = checked[id] = json::object();
        for (const auto& [variant, motion] : variants.items()) {
            if (!decimal_key(variant))
                throw source_error{"motion " + id + ": variant \"" + json_source::excerpt(variant) +
                                   "\" is not a decimal 32-bit integer"};
            out[variant] = checked_motion(motion, "motion " + id + " variant " + variant);
        }
    }
    return write_motion_document(checked);
}

}  // namespace content::motion_source
