// The text dump of a value tree: one line in a JSON-like notation, for logs
// and the developer tool. Strings are not escaped.

#include <charconv>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/logstream.h"
#include "base/string_cast.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_format.h"
#include "tlib/tdl_node.h"
#include "tlib/tdl_text.h"

namespace tavrin::tdl {
namespace {

// ASCII text, widened unit by unit.
void put(std::u16string& out, std::string_view ascii) {
    // Each unit becomes one UTF-16 unit with no decoding, so callers may pass only literals and
    // digits; a multi-byte UTF-8 sequence would come out as several wrong units.
    out.append(ascii.begin(), ascii.end());
}

void put(std::u16string& out, std::u8string_view ascii) {
    out.append(ascii.begin(), ascii.end());
}

template <class T>
void put_number(std::u16string& out, T v) {
    // to_chars ignores the locale and writes no terminating null, so the length comes from the end
    // pointer it returns: -42 gives a length of 3.
    char scratch[detail::text_scratch_size];
    const auto r = std::to_chars(scratch, scratch + sizeof scratch, v);
    put(out, std::string_view(scratch, static_cast<std::size_t>(r.ptr - scratch)));
}

// Expects a scalar node, since it reads the type byte at once. The numeric cases write the
// converted value without looking at its ok flag.
void dump_scalar(std::u16string& out, const node_t& node) {
    const std::uint8_t* const v = node.value();
    const std::uint8_t* const end = node.end();
    const string_table_t* const table = node.table().get();
    switch (type_of(*v)) {
        case type_t::unknown:
            put(out, "(unknown)");
            break;
        case type_t::null:
            put(out, "null");
            break;
        case type_t::false_value:
            put(out, "false");
            break;
        case type_t::true_value:
            put(out, "true");
            break;
        case type_t::signed_int:
            put_number(out, to_int64(v, end, table).value);
            break;
        case type_t::unsigned_int:
            put_number(out, to_uint64(v, end, table).value);
            break;
        case type_t::floating: {
            char8_t scratch[detail::text_scratch_size];
            const std::size_t n =
                detail::format_double(to_double(v, end, table).value, scratch, sizeof scratch);
            put(out, std::u8string_view(scratch, n));
            break;
        }
        // Goes straight from UTF-8 to UTF-16, without the detour through the ANSI code page that
        // table entries and keys take.
        case type_t::string:
            put(out, "\"");
            out += node.to_wide().view();
            put(out, "\"");
            break;
        case type_t::table_ref:
            // Table entries go through the ANSI code page, as keys do.
            put(out, "\"");
            out += string_cast<char16_t>(node.to_ansi()).view();
            put(out, "\"");
            break;
        // Codes 8 and 9 get here only when a scalar node points at such a type byte; the elements
        // behind it are not walked. Containers that were read as nodes are written by dump_into.
        case type_t::array:
            put(out, "(array?)");
            break;
        case type_t::object:
            put(out, "(object?)");
            break;
        // Only a number goes into the dump, never the payload bytes.
        case type_t::binary:
            put(out, "(binary:");
            put_number(out, to_uint32(v, end, table, true).value);
            put(out, ")");
            break;
        // type_of keeps four bits, so what remains here is 12 to 15.
        default:
            put(out, "(error)");
            break;
    }
}

}  // namespace

// Walks depth first with an explicit stack. For [1,[2]] the root writes "[" and is pushed; index 0
// writes 1; index 1 writes "," and pushes the inner array, which writes "[", 2 and "]" over its
// own two turns; the root then finds index 2 equal to its size, writes "]" and is popped, which
// ends the loop.
void node_t::dump_into(std::u16string& out) const {
    // The open containers with the position of their next child.
    struct frame_t {
        // Points into the tree, which the dump does not change, so the address holds while the
        // frame is open.
        const node_t* node;
        std::size_t next;
    };
    std::vector<frame_t> open;
    // Writes a scalar or empty node whole, a container's opening.
    const auto start = [&](const node_t& node) {
        switch (node.kind()) {
            case kind_t::empty:
                put(out, "(empty)");
                return;
            case kind_t::array:
                // The loop below dereferences the container of every open frame, so a null one is
                // written whole and not pushed.
                if (node.array_ == nullptr) {
                    put(out, "[array?]");
                    return;
                }
                put(out, "[");
                open.push_back({&node, 0});
                return;
            case kind_t::object:
                if (node.object_ == nullptr) {
                    put(out, "{object?}");
                    return;
                }
                put(out, "{");
                open.push_back({&node, 0});
                return;
            case kind_t::scalar:
                dump_scalar(out, node);
                return;
        }
    };
    // A scalar or empty root leaves the stack empty, and the loop is skipped.
    start(*this);
    while (!open.empty()) {
        // Refers to the node, not to the frame: start may push and reallocate the stack, which
        // would leave a frame reference dangling. For the same reason the index is advanced before
        // start is called.
        const node_t& node = *open.back().node;
        const std::size_t i = open.back().next++;
        if (node.is_array()) {
            // Tested before the comma is written, so an empty array gives [] and no comma follows
            // the last child.
            if (i == node.array_->size()) {
                put(out, "]");
                open.pop_back();
                continue;
            }
            if (i > 0) {
                put(out, ",");
            }
            start((*node.array_)[i]);
            continue;
        }
        // Only arrays and objects are pushed, so a node that is not an array is an object here.
        if (i == node.object_->size()) {
            put(out, "}");
            open.pop_back();
            continue;
        }
        if (i > 0) {
            put(out, ",");
        }
        // Members lie in one block, so the i-th is reached directly, in insertion order.
        const auto& [key, member] = *(node.object_->begin() + i);
        put(out, "\"");
        out += string_cast<char16_t>(key).view();
        put(out, "\":");
        start(member);
    }
}

// The whole text is built first and written with its length, so null units inside strings do not
// cut it short and the stream's field width plays no part.
void node_t::dump(std::basic_ostream<char16_t>& out) const {
    std::u16string text;
    dump_into(text);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void node_t::dump(LOG::logstream& out) const {
    std::u16string text;
    dump_into(text);
    out << std::u16string_view(text);
}

}  // namespace tavrin::tdl
