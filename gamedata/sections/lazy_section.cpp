/*
 * Checks the bytes of a value-format document before they are parsed, and holds the non-template
 * helpers of the lazy sections. check_document walks the bytes once with an explicit stack of open
 * containers and throws at the first fault. parse_root does no checking of its own, so
 * read_document runs the check first and logs a failure through log_bad_document.
 */
#include "gamedata/sections/lazy_section.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tlib/tdl_document.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_reader.h"

namespace tavrin::data {
namespace {

[[noreturn]] void fault(const char* what, std::size_t offset) {
    throw std::runtime_error(std::string(what) + " at byte " + std::to_string(offset));
}

// One open container of the check.
struct open_t {
    bool object = false;
    bool expect_value = false;  // an object whose key was read
};

}  // namespace

void check_document(const std::uint8_t* first, const std::uint8_t* last) {
    if (first == nullptr || first >= last) {
        return;
    }
    const std::uint8_t* cursor = first;
    const auto offset = [&] { return static_cast<std::size_t>(cursor - first); };

    std::size_t table_size = 0;
    bool has_table = false;
    if (*cursor == tdl::table_marker) {
        has_table = true;
        ++cursor;
        // The table is a run of length-prefixed entries ended by a zero length. Only the number of
        // entries is kept, for the range check of references.
        while (cursor < last) {
            const std::uint8_t length = *cursor++;
            if (length == 0) {
                break;
            }
            if (length > static_cast<std::size_t>(last - cursor)) {
                fault("string table entry cut off", offset());
            }
            cursor += length;
            ++table_size;
        }
    }

    std::vector<open_t> open;
    while (cursor < last) {
        const std::uint8_t b = *cursor;
        // After a key the close bit is not taken as a close, so an object can end only where a key
        // could stand, not between a key and its value.
        const bool member_value = !open.empty() && open.back().object && open.back().expect_value;
        if (tdl::has_close(b) && !member_value) {
            if (open.empty()) {
                fault("close without an open container", offset());
            }
            open.pop_back();
            if (open.empty()) {
                return;  // the root closed; what follows is not read
            }
            // The close bit sits on the byte after the container's last element. A byte without a
            // type is only a close; a byte with a type closes one container and is also the next
            // value of the enclosing one.
            if (tdl::type_of(b) == tdl::type_t::unknown) {
                if (tdl::class_of(b) != 0) {
                    fault("close with a size class", offset());
                }
                ++cursor;
                continue;
            }
            // Otherwise b is the next value of the enclosing container.
        }
        const tdl::type_t type = tdl::type_of(b);
        const unsigned size_class = tdl::class_of(b);
        const auto code = static_cast<unsigned>(type);
        if (code == 0 || code > static_cast<unsigned>(tdl::type_t::table_ref)) {
            fault("unknown type", offset());
        }
        if (size_class > tdl::max_valid_class ||
            (type == tdl::type_t::floating && (size_class == 1 || size_class == 2)) ||
            (type == tdl::type_t::table_ref && size_class == 4)) {
            fault("invalid size class", offset());
        }
        const bool container = type == tdl::type_t::array || type == tdl::type_t::object;
        if (!open.empty() && open.back().object && !open.back().expect_value && container) {
            fault("container as an object key", offset());
        }
        // Keys and values alternate in an object. The flip comes before the push below, so when a
        // nested container closes, its parent already waits for the next key.
        if (!open.empty() && open.back().object) {
            open.back().expect_value = !open.back().expect_value;
        }
        if (container) {
            open.push_back({type == tdl::type_t::object, false});
            ++cursor;
            continue;
        }

        const std::size_t remaining = static_cast<std::size_t>(last - cursor);
        const std::size_t field = tdl::field_size(size_class);
        // This test also keeps the subtraction in the payload test from wrapping below zero. With
        // size class 3, which has a 4-byte field, a binary of 10 bytes takes 1 + 4 + 10 = 15
        // bytes.
        if (1 + field > remaining) {
            fault("value cut off", offset());
        }
        const std::uint64_t value = field != 0 ? tdl::read_field(cursor + 1, field) : 0;
        std::uint64_t payload = 0;
        if (type == tdl::type_t::string || type == tdl::type_t::binary) {
            payload = value;
            if (payload > remaining - 1 - field) {
                fault("payload cut off", offset());
            }
        }
        // References count from 0: with 3 entries, 2 is the last valid one.
        if (type == tdl::type_t::table_ref && (!has_table || value >= table_size)) {
            fault("string table reference out of range", offset());
        }
        cursor += 1 + field + static_cast<std::size_t>(payload);
        if (open.empty()) {
            return;  // a scalar root: the reader reads no tree from it
        }
    }
    if (!open.empty()) {
        fault("container not closed", offset());
    }
}

namespace section_detail {

tdl::node_t parse_root(std::span<const std::uint8_t> blob) {
    // The parser is not called for an empty blob, whose data pointer may be null.
    if (blob.empty()) {
        return {};
    }
    const std::uint8_t* cursor = blob.data();
    return tdl::parse_tree(cursor, blob.data() + blob.size(), false);
}

void log_bad_document(std::u16string_view key, const std::exception& caught) {
    LogDeserializeError(key, caught);
}

}  // namespace section_detail

}  // namespace tavrin::data
